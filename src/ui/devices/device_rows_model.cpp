/*
 * Applies a whole new list as single-row steps, so that a view can keep the items of rows that
 * stay. setRows() drops the rows whose key is gone, then works down the new list, inserting,
 * moving or updating. Each structural change sits between its begin and end call, which Qt needs
 * to keep views in step. Rows are matched by key alone, so keys have to be unique.
 */
#include "ui/devices/device_rows_model.h"

#include <QSet>

namespace quendrel {

DeviceRowsModel::DeviceRowsModel(QObject* parent) : QAbstractListModel(parent) {}

int DeviceRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant DeviceRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
        case KeyRole:
            return row.key;
        case NameRole:
            return row.name;
        case IconRole:
            return row.icon;
        default:
            return {};
    }
}

QHash<int, QByteArray> DeviceRowsModel::roleNames() const {
    return {{KeyRole, "key"}, {NameRole, "name"}, {IconRole, "iconName"}};
}

void DeviceRowsModel::setRows(const QList<Row>& rows) {
    const int countBefore = count();
    QSet<QString> kept;
    for (const Row& row : rows) kept.insert(row.key);
    // Runs from the end, so a removal does not shift the indexes still to be visited.
    for (int i = count() - 1; i >= 0; --i) {
        if (kept.contains(m_rows.at(i).key)) continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
    // Row by row from the top: everything above `i` is already in its final place.
    for (int i = 0; i < rows.size(); ++i) {
        const Row& wanted = rows.at(i);
        int at = -1;
        // From A B C to C A: B is already removed, C is found at 1 and moved to 0, then A is in
        // place.
        for (int j = i; j < count(); ++j) {
            if (m_rows.at(j).key == wanted.key) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, wanted);
            endInsertRows();
            continue;
        }
        if (at != i) {
            // `at` is above `i` here, so the move goes up and the destination needs no adjustment.
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        if (m_rows.at(i) != wanted) {
            m_rows[i] = wanted;
            emit dataChanged(index(i), index(i));
        }
    }
    // One removal and one insertion cancel out and emit nothing.
    if (count() != countBefore) emit countChanged();
}

void DeviceRowsModel::moveRow(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count()) return;
    // The model's destination is the row the moved one is put before, as it stands now.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // QList takes the final index: moving row 0 to 2 passes 3 to the model but 2 here.
    m_rows.move(from, to);
    endMoveRows();
}

}  // namespace quendrel
