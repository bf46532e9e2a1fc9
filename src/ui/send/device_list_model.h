#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>

#include "ui/send/send_target.h"

namespace quendrel {

// The device tiles of one list of the Send tab. A new list changes only the rows that differ
// (inserted, removed, moved or updated by address), so tiles keep their state and animations.
class DeviceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the receivers view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IpRole = Qt::UserRole + 1,
        TitleRole,
        PairedRole,
        ModelTextRole,
        IconNameRole,
        HasProgressRole,
        ProgressRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_rows.size()); }
    const QList<SendTargetRow>& rows() const { return m_rows; }
    void setRows(const QList<SendTargetRow>& rows);

signals:
    void countChanged();

private:
    QList<SendTargetRow> m_rows;
};

}  // namespace quendrel
