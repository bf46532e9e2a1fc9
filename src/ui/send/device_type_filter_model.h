#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>

#include "core/records/enums.h"

namespace quendrel {

// The kinds of device the Send tab's filter offers, in the menu's order. Linux, unknown
// devices and this device itself cannot be filtered out.
const QList<DeviceType>& filterableDeviceTypes();

// Shows `type` again when it is hidden, else hides it after the others.
void toggleDeviceType(QList<DeviceType>& hidden, DeviceType type);

// The rows of the device-type filter menu, each ticked while its kind is shown. A tap flips the
// row at once and hands over the whole hidden list to be stored; the list read back from the
// settings replaces it afterwards.
class DeviceTypeFilterModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the receivers view model")

public:
    enum Role { TypeNameRole = Qt::UserRole + 1, IconNameRole, ShownRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<DeviceType>& hiddenTypes() const { return m_hidden; }
    void setHiddenTypes(const QList<DeviceType>& hidden);
    // The names follow the locale.
    void retranslate();

    Q_INVOKABLE void toggle(int row);

signals:
    void hiddenTypesChosen(QList<DeviceType> hidden);

private:
    QList<DeviceType> m_hidden;
};

}  // namespace quendrel
