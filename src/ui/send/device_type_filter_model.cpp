/*
 * Offers a fixed set of device types as menu rows and keeps the list of those hidden. The row
 * number is the position in filterableDeviceTypes(), so data(), toggle() and the change signals
 * all rely on that one order. toggle() reports the new list through hiddenTypesChosen, while
 * setHiddenTypes() only refreshes the rows, so taking over a stored list does not store it again.
 */
#include "ui/send/device_type_filter_model.h"

#include "ui/common/formatting.h"

namespace quendrel {

const QList<DeviceType>& filterableDeviceTypes() {
    static const QList<DeviceType> types{DeviceType::android, DeviceType::ios, DeviceType::mac,
                                         DeviceType::windows};
    return types;
}

void toggleDeviceType(QList<DeviceType>& hidden, DeviceType type) {
    // removeOne returns false when the type was not in the list, which is the case for hiding it.
    if (!hidden.removeOne(type)) hidden.append(type);
}

int DeviceTypeFilterModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(filterableDeviceTypes().size());
}

QVariant DeviceTypeFilterModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= filterableDeviceTypes().size()) return {};
    const DeviceType type = filterableDeviceTypes()[index.row()];
    switch (role) {
        case TypeNameRole:
            return deviceTypeName(type);
        case IconNameRole:
            return deviceTypeIcon(type);
        case ShownRole:
            return !m_hidden.contains(type);
        default:
            return {};
    }
}

QHash<int, QByteArray> DeviceTypeFilterModel::roleNames() const {
    return {{TypeNameRole, "typeName"}, {IconNameRole, "iconName"}, {ShownRole, "shown"}};
}

void DeviceTypeFilterModel::setHiddenTypes(const QList<DeviceType>& hidden) {
    const QList<DeviceType> before = m_hidden;
    // Set before the signals, because views read ShownRole back from m_hidden while handling them.
    m_hidden = hidden;
    const QList<DeviceType>& types = filterableDeviceTypes();
    for (qsizetype i = 0; i < types.size(); ++i) {
        // Going from android to android and mac signals row 2 alone; a mere change of order
        // signals nothing.
        if (before.contains(types[i]) == hidden.contains(types[i])) continue;
        const QModelIndex changed = index(static_cast<int>(i));
        emit dataChanged(changed, changed, {ShownRole});
    }
}

void DeviceTypeFilterModel::retranslate() {
    emit dataChanged(index(0), index(rowCount() - 1), {TypeNameRole});
}

void DeviceTypeFilterModel::toggle(int row) {
    // The row comes from QML, so it is checked before it is used as an index.
    if (row < 0 || row >= filterableDeviceTypes().size()) return;
    toggleDeviceType(m_hidden, filterableDeviceTypes()[row]);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {ShownRole});
    emit hiddenTypesChosen(m_hidden);
}

}  // namespace quendrel
