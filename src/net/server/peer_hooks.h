#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/device.h"
#include "core/records/ordered_map.h"
#include "core/records/session_records.h"

namespace quendrel {

// What the route handlers ask of the nearby-devices registry and of this
// device's send sessions. The server fills every hook left empty with the
// registry and send sessions attached to it; before they are, and for a hook
// still empty, it knows nothing and does nothing.
struct PeerHooks {
    // Whether a device is already known at this address.
    std::function<bool(const QString& ip)> isKnownAddress;
    // Asks back the device at ip:port that announced itself to this server,
    // and lists it when it answers (trying again for a while when nobody does).
    std::function<QCoro::Task<>(QString ip, int port)> askBack;
    std::function<void(const Device& device)> registerDevice;
    // This device's send sessions as they are now.
    std::function<const OrderedMap<SendSessionState>&()> sendSessions;
    // The receiver ended this device's send session with that id.
    std::function<void(const QString& sessionId)> cancelSessionByReceiver;
};

}  // namespace quendrel
