#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace quendrel {

// Rows of devices keyed by `key`: a new list is applied as removals, moves, insertions and
// changed rows, so a view keeps each row's item (and a drag in progress) while others change.
class DeviceRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the device view models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row {
        QString key;
        QString name;
        QString icon;
        bool operator==(const Row&) const = default;
    };
    enum Role { KeyRole = Qt::UserRole + 1, NameRole, IconRole };

    explicit DeviceRowsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }
    void setRows(const QList<Row>& rows);
    void moveRow(int from, int to);

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};

}  // namespace quendrel
