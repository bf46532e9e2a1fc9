/*
 * Turns sizes, device types, counts and pixel ratios into the texts, icon names and asset paths
 * the interface shows. The functions keep no state; only the device names depend on the current
 * locale.
 */
#include "ui/common/formatting.h"

#include <cmath>

#include "i18n/locale_settings.h"

namespace quendrel {

namespace {

// Rounds halves away from zero, then writes the decimals with a point.
QString fixed(double value, int decimals) {
    // With one decimal, 1.25 becomes 12.5, rounds to 13 and gives "1.3".
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    return QString::number(rounded, 'f', decimals);
}

}  // namespace

QString formatFileSize(qint64 bytes) {
    constexpr double kb = 1024.0;
    constexpr double mb = kb * 1024;
    constexpr double gb = mb * 1024;
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    // The unit is chosen before rounding, so 1048575 bytes read "1024 KB", not "1.0 MB".
    if (bytes < 1048576) return fixed(bytes / kb, 0) + QStringLiteral(" KB");
    if (bytes < 1073741824) return fixed(bytes / mb, 1) + QStringLiteral(" MB");
    // The largest unit, so 1024 GB and more stay in GB.
    return fixed(bytes / gb, 1) + QStringLiteral(" GB");
}

QString deviceTypeName(DeviceType type) {
    // Looked up by the enumerator's number, so the translated names must follow the enum's
    // numbering.
    return currentTranslations().deviceTypeNames().value(static_cast<int>(type));
}

QString deviceTypeIcon(DeviceType type) {
    switch (type) {
        case DeviceType::android:
            return QStringLiteral("phone_android");
        case DeviceType::ios:
            return QStringLiteral("phone_iphone");
        case DeviceType::mac:
            return QStringLiteral("laptop_mac");
        case DeviceType::windows:
            return QStringLiteral("desktop_windows");
        case DeviceType::linux:
            return QStringLiteral("computer");
        case DeviceType::thisDevice:
            return QStringLiteral("devices");
        case DeviceType::unknown:
            // Leaves the switch for the fallback below, which also serves a value outside the
            // enum.
            break;
    }
    return QStringLiteral("device_unknown");
}

QString countBadgeText(int count) {
    if (count <= 0) return QString();
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

QString appIconAsset(double devicePixelRatio) {
    // The next larger file is taken, so the icon is scaled down, not up: 1.25 needs 320 pixels and
    // gets the 512 file. Beyond a ratio of 4 the largest file has to do.
    const double pixels = 256 * devicePixelRatio;
    if (pixels <= 256) return QStringLiteral("assets/img/app_icon-256.png");
    if (pixels <= 512) return QStringLiteral("assets/img/app_icon-512.png");
    return QStringLiteral("assets/img/app_icon-1024..png");  // the file's name has two dots
}

bool isMobileLayout(double windowWidth) {
    return windowWidth < 700;
}

}  // namespace quendrel
