/*
 * Works out what the send tab shows from the values passed in and keeps no state. buildSendTabVm()
 * puts each nearby device into the visible or the hidden list, and putFavoritesFirst() then orders
 * both.
 */
#include "core/state/send_tab_vm.h"

#include "core/state/settings_notifier.h"

namespace quendrel {

namespace {

const FavoriteDevice* pairedEntry(const QList<FavoriteDevice>& favorites,
                                  const QString& fingerprint) {
    for (const FavoriteDevice& f : favorites) {
        if (f.fingerprint == fingerprint) return &f;
    }
    return nullptr;
}

}  // namespace

void putFavoritesFirst(QList<Device>& devices, const QList<FavoriteDevice>& favorites) {
    qsizetype position = 0;
    for (const FavoriteDevice& favorite : favorites) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < devices.size(); ++i) {
            if (devices[i].fingerprint == favorite.fingerprint) {
                found = i;
                break;
            }
        }
        if (found < 0) continue;
        // With devices A, B, C and favorites C, A, the device C moves from 2 to 0, giving C, A, B;
        // A is then at 1 already and stays. The other devices keep their order.
        if (found > position) devices.move(found, position);
        ++position;
    }
}

SendTabVm buildSendTabVm(const QList<CrossFile>& selectedFiles, const NearbyDevicesState& nearby,
                         const QList<FavoriteDevice>& favorites, const SendTabSettings& settings) {
    SendTabVm vm{.selectedFiles = selectedFiles,
                 .favorites = favorites,
                 .scanning = nearby.scanningNow,
                 .filePreviews = settings.filePreviews,
                 .hiddenDeviceTypes = deviceTypesOfBits(settings.hideDeviceTypes)};
    for (const auto& [ip, device] : nearby.devices) {
        const FavoriteDevice* paired = pairedEntry(favorites, device.fingerprint);
        // A hidden type wins even over a pairing. Otherwise a paired device follows its own
        // hideDevice, and hideUnpaired counts only for devices without a favorite.
        const bool hidden = vm.hiddenDeviceTypes.contains(device.deviceType) ||
                            (paired ? paired->hideDevice : settings.hideUnpaired);
        (hidden ? vm.hiddenDevices : vm.visibleDevices).append(device);
    }
    putFavoritesFirst(vm.visibleDevices, favorites);
    putFavoritesFirst(vm.hiddenDevices, favorites);
    return vm;
}

}  // namespace quendrel
