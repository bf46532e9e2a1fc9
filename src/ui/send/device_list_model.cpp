/*
 * Feeds a flat list of send targets to Qt views and turns each new list into small row changes.
 * setRows matches old and new rows by address, first removing, then placing and updating, and
 * data() serves the result role by role. An insert, removal or move must sit between its begin and
 * end call, or attached views lose track of the rows.
 */
#include "ui/send/device_list_model.h"

#include <QSet>

namespace quendrel {

int DeviceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const SendTargetRow& row = m_rows[index.row()];
    switch (role) {
        case IpRole:
            return row.ip;
        case TitleRole:
            return row.title;
        case PairedRole:
            return row.paired;
        case ModelTextRole:
            return row.modelText;
        case IconNameRole:
            return row.iconName;
        case HasProgressRole:
            // Tells a transfer standing at 0.0 apart from no transfer, since ProgressRole gives
            // 0.0 for both.
            return row.progress.has_value();
        case ProgressRole:
            return row.progress.value_or(0.0);
        default:
            return {};
    }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const {
    return {{IpRole, "ip"},
            {TitleRole, "title"},
            {PairedRole, "paired"},
            {ModelTextRole, "modelText"},
            {IconNameRole, "iconName"},
            {HasProgressRole, "hasProgress"},
            {ProgressRole, "progress"}};
}

void DeviceListModel::setRows(const QList<SendTargetRow>& rows) {
    const qsizetype countBefore = m_rows.size();
    QSet<QString> wanted;
    for (const SendTargetRow& r : rows) wanted.insert(r.ip);
    // Runs from the back so that a removal does not shift the indexes still to be visited.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (wanted.contains(m_rows[i].ip)) continue;
        beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
        m_rows.removeAt(i);
        endRemoveRows();
    }
    // Positions before i are already final, so the search starts at i. From A, B, C to C, A, D: B
    // is removed above, C moves from 1 to 0, A stays at 1 and D is inserted at 2.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const SendTargetRow& next = rows[i];
        qsizetype at = -1;
        for (qsizetype j = i; j < m_rows.size(); ++j) {
            if (m_rows[j].ip == next.ip) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, static_cast<int>(i), static_cast<int>(i));
            m_rows.insert(i, next);
            endInsertRows();
            continue;
        }
        if (at != i) {
            // The row only ever moves up (at > i), so i is the right destination; Qt counts a
            // downward move differently.
            beginMoveRows({}, static_cast<int>(at), static_cast<int>(at), {}, static_cast<int>(i));
            m_rows.move(at, i);
            endMoveRows();
        }
        if (!(m_rows[i] == next)) {
            m_rows[i] = next;
            const QModelIndex changed = index(static_cast<int>(i));
            emit dataChanged(changed, changed);
        }
    }
    if (m_rows.size() != countBefore) emit countChanged();
}

}  // namespace quendrel
