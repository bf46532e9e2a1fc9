/*
 * Serves a table of texts to QML as a flat list model: a column's number plus Qt::UserRole is its
 * role, and roleNames() gives that role the name a delegate uses. setRows() swaps the whole table
 * inside one model reset.
 */
#include "ui/common/text_rows_model.h"

namespace quendrel {

TextRowsModel::TextRowsModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), m_roles(std::move(roles)) {}

void TextRowsModel::setRows(QList<QStringList> rows) {
    if (rows == m_rows) return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TextRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TextRowsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int column = role - Qt::UserRole;
    const QStringList& row = m_rows.at(index.row());
    // A row may hold fewer texts than there are roles. UserRole + 2 on a row of two texts gives an
    // empty QVariant, as do the built-in roles below UserRole.
    if (column < 0 || column >= row.size()) return {};
    return row.at(column);
}

QHash<int, QByteArray> TextRowsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i) names.insert(Qt::UserRole + i, m_roles.at(i));
    return names;
}

}  // namespace quendrel
