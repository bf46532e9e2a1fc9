/*
 * Serves the add-device dialog from the holders in the state container: it lists pairable devices,
 * starts scans and remembers what was chosen. follow() runs on construction and whenever the
 * nearby devices or the favorites change, and refills m_shown and m_rows side by side. pick()
 * depends on that shared order, and its result stays readable after the list has changed.
 */
#include "devices/add_device_vm.h"

#include "common/formatting.h"
#include "devices/device_rules.h"
#include "locale_settings.h"
#include "state/favorites_notifier.h"
#include "state/nearby_devices_notifier.h"
#include "state/state_container.h"
#include "state/transfer_hooks.h"
#include "translations.h"
#include "util/detached.h"

namespace quendrel {

AddDeviceVm::AddDeviceVm(StateContainer& container, bool desktop, QObject* parent)
    : QObject(parent), m_container(container), m_desktop(desktop) {
    connect(&container.nearbyDevicesProvider(), &HolderBase::changed, this, &AddDeviceVm::follow);
    connect(&container.favoritesProvider(), &HolderBase::changed, this, &AddDeviceVm::follow);
    connect(&LocaleSettings::instance().state(), &LocaleState::changed, this,
            &AddDeviceVm::textsChanged);
    // Devices found before the dialog opened would otherwise be absent until the next change.
    follow();
}

void AddDeviceVm::follow() {
    const QList<FavoriteDevice>& paired = m_container.favoritesProvider().value();
    m_shown.clear();
    QList<DeviceRowsModel::Row> rows;
    for (const auto& [ip, device] : m_container.nearbyDevicesProvider().value().devices) {
        // Skipped devices reach neither list, which keeps row numbers and m_shown in step.
        if (!isPairableNearby(device, paired, m_desktop)) continue;
        m_shown.append(device);
        rows.append({ip, device.alias, deviceTypeIcon(device.deviceType)});
    }
    m_rows.setRows(rows);
    // Also tells QML to read `scanning` again, which can change while the rows do not.
    emit changed();
}

bool AddDeviceVm::scanning() const {
    return m_container.nearbyDevicesProvider().value().scanningNow;
}

QString AddDeviceVm::title() const {
    return currentTranslations().addDevice().addDevice();
}

QString AddDeviceVm::emptyText() const {
    return currentTranslations().devices().noUnpairedDevices();
}

QString AddDeviceVm::lookUpText() const {
    return currentTranslations().systemInfo().lookupIpAddress();
}

QString AddDeviceVm::cancelLabel() const {
    return currentTranslations().answers().cancel();
}

void AddDeviceVm::scanOnDialogOpen() {
    startDetached(this, m_container.transferHooks().scanNetwork(false), QStringLiteral("Devices"),
                  QStringLiteral("Scanning for devices to add"));
}

void AddDeviceVm::rescan() {
    m_container.nearbyDevicesProvider().clearNearbyDevices();
    scanOnDialogOpen();
}

void AddDeviceVm::pick(int row) {
    // A row outside the current list leaves the earlier choice as it was.
    if (row < 0 || row >= m_shown.size()) return;
    m_picked = m_shown.at(row);
    m_lookUp = false;
}

void AddDeviceVm::chooseLookUp() {
    // Drops an earlier pick, so that the opener never finds both a device and the lookup chosen.
    m_picked.reset();
    m_lookUp = true;
}

}  // namespace quendrel
