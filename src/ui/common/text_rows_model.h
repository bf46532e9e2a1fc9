#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QStringList>

namespace quendrel {

// Rows of texts for a list on a page, each text under a role of its own ("label", "value"), so
// that a delegate takes them as required properties.
class TextRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page models")

public:
    // One role per column, in the order the rows hold their texts.
    explicit TextRowsModel(QList<QByteArray> roles, QObject* parent = nullptr);

    // Replaces every row; rows equal to those shown change nothing.
    void setRows(QList<QStringList> rows);
    const QList<QStringList>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<QByteArray> m_roles;
    QList<QStringList> m_rows;
};

}  // namespace quendrel
