#pragma once

#include <QString>

#include "core/records/enums.h"

namespace quendrel {

// "0 B", "2 KB", "1.0 MB", "1.0 GB": for files and transfers.
QString formatFileSize(qint64 bytes);
// The translated name of a kind of device.
QString deviceTypeName(DeviceType type);
// The Material icon (its ligature, "phone_android") that stands for a kind of device.
QString deviceTypeIcon(DeviceType type);
// The text of an unread badge: none below 1, "99+" from 100 on.
QString countBadgeText(int count);
// The app icon file for a 256-pixel box at a device pixel ratio.
QString appIconAsset(double devicePixelRatio);
// The one breakpoint of the layout: narrower than 700 is the phone layout.
bool isMobileLayout(double windowWidth);

}  // namespace quendrel
