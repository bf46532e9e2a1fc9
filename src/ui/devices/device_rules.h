#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "core/records/device.h"
#include "core/records/favorite_device.h"

namespace quendrel {

// Where a dragged row ends up when it is dropped at `gap`, the gap between rows counted before
// the row was taken out of the list.
int droppedRowIndex(int oldIndex, int gap);

// Neither a phone nor a tablet.
bool isNotMobileType(DeviceType type);

// Whether the add-device dialog lists a device found nearby: phones and tablets offer only
// computers, and a device already paired is not offered again.
bool isPairableNearby(const Device& device, const QList<FavoriteDevice>& paired, bool desktop);

struct TypedAddress {
    QString ip;
    int port = 0;
    bool operator==(const TypedAddress&) const = default;
};

// The address typed as IP[:port]; the port setting unless a number follows the first colon.
// Nothing for an empty text. The port is not range-checked: a wrong one fails the lookup.
std::optional<TypedAddress> parseTypedAddress(const QString& text, int portSetting);

}  // namespace quendrel
