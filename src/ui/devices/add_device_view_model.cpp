/*
 * Filters the devices found nearby down to those that may be paired and holds the user's choice
 * until the opener reads it. A change in the nearby or favorites holder runs follow(), which
 * rebuilds m_shown and the row model together, so that pick() can turn a row number back into a
 * Device. Picking a row and choosing the lookup replace each other.
 */
#include "ui/devices/add_device_view_model.h"

#include "core/state/favorites_notifier.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/transfer_hooks.h"
#include "core/util/detached.h"
#include "i18n/locale_settings.h"
#include "translations.h"
#include "ui/common/formatting.h"
#include "ui/devices/device_rules.h"

namespace quendrel {

AddDeviceViewModel::AddDeviceViewModel(Services services, bool desktop, QObject* parent)
    : QObject(parent), m_services(services), m_desktop(desktop) {
    connect(&services.nearby, &HolderBase::changed, this, &AddDeviceViewModel::follow);
    connect(&services.favorites, &HolderBase::changed, this, &AddDeviceViewModel::follow);
    connect(&LocaleSettings::instance().state(), &LocaleState::changed, this,
            &AddDeviceViewModel::textsChanged);
    // Fills the list at once, as the signals only report later changes.
    follow();
}

void AddDeviceViewModel::follow() {
    const QList<FavoriteDevice>& paired = m_services.favorites.value();
    m_shown.clear();
    QList<DeviceRowsModel::Row> rows;
    // Both lists grow in the same pass, so an index means the same device in each; sorting only
    // one would make pick() return another device.
    for (const auto& [ip, device] : m_services.nearby.value().devices) {
        if (!isPairableNearby(device, paired, m_desktop)) continue;
        m_shown.append(device);
        rows.append({ip, device.alias, deviceTypeIcon(device.deviceType)});
    }
    m_rows.setRows(rows);
    // Sent even if the rows stay the same, because `scanning` is read straight from the holder and
    // shares this signal.
    emit changed();
}

bool AddDeviceViewModel::scanning() const {
    return m_services.nearby.value().scanningNow;
}

QString AddDeviceViewModel::title() const {
    return currentTranslations().addDevice().addDevice();
}

QString AddDeviceViewModel::emptyText() const {
    return currentTranslations().devices().noUnpairedDevices();
}

QString AddDeviceViewModel::lookUpText() const {
    return currentTranslations().systemInfo().lookupIpAddress();
}

QString AddDeviceViewModel::cancelLabel() const {
    return currentTranslations().answers().cancel();
}

void AddDeviceViewModel::scanOnDialogOpen() {
    startDetached(this, m_services.transfer.scanNetwork(false), QStringLiteral("Devices"),
                  QStringLiteral("Scanning for devices to add"));
}

void AddDeviceViewModel::rescan() {
    m_services.nearby.clearNearbyDevices();
    scanOnDialogOpen();
}

void AddDeviceViewModel::pick(int row) {
    if (row < 0 || row >= m_shown.size()) return;
    // A copy, so a later follow() can rebuild m_shown without touching the choice.
    m_picked = m_shown.at(row);
    m_lookUp = false;
}

void AddDeviceViewModel::chooseLookUp() {
    m_picked.reset();
    m_lookUp = true;
}

}  // namespace quendrel
