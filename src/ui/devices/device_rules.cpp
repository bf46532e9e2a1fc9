/*
 * Stateless rules for the device list and its dialogs: where a dropped row lands, which devices
 * may be paired and how a typed address is split.
 */
#include "ui/devices/device_rules.h"

#include <algorithm>

namespace quendrel {

// Row 1 dropped at gap 3 ends at 2; gaps 1 and 2 both leave it at 1.
int droppedRowIndex(int oldIndex, int gap) {
    // The row itself leaves a hole above every gap below it.
    return oldIndex < gap ? gap - 1 : gap;
}

bool isNotMobileType(DeviceType type) {
    return type != DeviceType::android && type != DeviceType::ios;
}

bool isPairableNearby(const Device& device, const QList<FavoriteDevice>& paired, bool desktop) {
    if (!desktop && !isNotMobileType(device.deviceType)) return false;
    // Compares fingerprints, so a paired device is recognised under another IP too.
    return std::none_of(paired.cbegin(), paired.cend(), [&](const FavoriteDevice& favorite) {
        return favorite.fingerprint == device.fingerprint;
    });
}

std::optional<TypedAddress> parseTypedAddress(const QString& text, int portSetting) {
    if (text.isEmpty()) return std::nullopt;
    const QStringList parts = text.split(QLatin1Char(':'));
    TypedAddress address{.ip = parts.first(), .port = portSetting};
    if (parts.size() >= 2) {
        bool isNumber = false;
        const int typed = parts.at(1).trimmed().toInt(&isNumber);
        // An empty or non-numeric part keeps the port setting.
        if (isNumber) address.port = typed;
    }
    return address;
}

}  // namespace quendrel
