#pragma once

#include <functional>

#include <QList>

#include <qcoro/qcorotask.h>

#include "core/records/cross_file.h"
#include "core/records/device.h"
#include "core/records/favorite_device.h"
#include "core/records/nearby_devices_state.h"
#include "core/records/record.h"

namespace quendrel {

// The three settings the Send tab depends on; other settings do not touch it.
struct SendTabSettings {
    bool filePreviews = true;
    bool hideUnpaired = false;
    int hideDeviceTypes = 0;

    static constexpr const char* recordName = "SendTabSettings";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("filePreviews", &SendTabSettings::filePreviews),
            field("hideUnpaired", &SendTabSettings::hideUnpaired),
            field("hideDeviceTypes", &SendTabSettings::hideDeviceTypes),
        };
        return f;
    }
};

// Everything the Send tab shows.
struct SendTabVm {
    QList<CrossFile> selectedFiles;
    QList<Device> visibleDevices;
    QList<Device> hiddenDevices;
    QList<FavoriteDevice> favorites;
    bool scanning = false;
    bool filePreviews = true;
    QList<DeviceType> hiddenDeviceTypes;
    // Sends the selected files to a device; not part of the value's identity.
    std::function<QCoro::Task<>(Device)> onSend;

    static constexpr const char* recordName = "SendTabVm";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("selectedFiles", &SendTabVm::selectedFiles),
            field("visibleDevices", &SendTabVm::visibleDevices),
            field("hiddenDevices", &SendTabVm::hiddenDevices),
            field("favorites", &SendTabVm::favorites),
            field("scanning", &SendTabVm::scanning),
            field("filePreviews", &SendTabVm::filePreviews),
            field("hiddenDeviceTypes", &SendTabVm::hiddenDeviceTypes),
        };
        return f;
    }
};

// The view without its action: splits the nearby devices into visible and
// hidden ones and puts the paired devices first, in the user's order.
SendTabVm buildSendTabVm(const QList<CrossFile>& selectedFiles, const NearbyDevicesState& nearby,
                         const QList<FavoriteDevice>& favorites, const SendTabSettings& settings);

// Moves the paired devices to the front of `devices`, in the order of `favorites`.
void putFavoritesFirst(QList<Device>& devices, const QList<FavoriteDevice>& favorites);

}  // namespace quendrel
