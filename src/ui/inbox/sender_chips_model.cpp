/*
 * Offers a flat list of chips to QML, one role per field. The owner hands over a complete list
 * through setChips(), which works out the smallest signal that fits.
 */
#include "ui/inbox/sender_chips_model.h"

#include "ui/common/formatting.h"

namespace quendrel {

SenderChipsModel::SenderChipsModel(QObject* parent) : QAbstractListModel(parent) {}

int SenderChipsModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no rows below a valid parent.
    return parent.isValid() ? 0 : count();
}

QVariant SenderChipsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Chip& chip = m_chips.at(index.row());
    switch (role) {
        case labelRole:
            return chip.label;
        case iconRole:
            return chip.icon;
        case selectedRole:
            return chip.selected;
        case badgeRole:
            return countBadgeText(chip.count);
        case groupIndexRole:
            return chip.groupIndex;
        default:
            return {};
    }
}

QHash<int, QByteArray> SenderChipsModel::roleNames() const {
    return {{labelRole, "label"},
            {iconRole, "iconName"},
            {selectedRole, "selected"},
            {badgeRole, "badge"},
            {groupIndexRole, "groupIndex"}};
}

void SenderChipsModel::setChips(const QList<Chip>& chips) {
    if (chips == m_chips) return;
    // A handful of chips: the same number changes in place, another number is a new row.
    if (chips.size() != m_chips.size()) {
        // The list must change between these two calls, so that views never see a mix of old and
        // new rows.
        beginResetModel();
        m_chips = chips;
        endResetModel();
        emit countChanged();
        return;
    }
    // Moving the selection from one chip to another changes two rows, so two dataChanged signals
    // go out.
    for (int i = 0; i < chips.size(); ++i) {
        if (chips.at(i) == m_chips.at(i)) continue;
        m_chips[i] = chips.at(i);
        emit dataChanged(index(i), index(i));
    }
}

}  // namespace quendrel
