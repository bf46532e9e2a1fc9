#pragma once

#include <qcoro/qcorotask.h>

#include "core/records/device.h"
#include "core/records/stored_security_context.h"
#include "core/state/holder.h"
#include "core/state/view_holder.h"

namespace quendrel {

class SendPresentation;
class FavoritesNotifier;
class LogsNotifier;

// What a pairing request uses; everything outlives the request except the
// two notifiers, which it checks after each wait.
struct PairingServices {
    FavoritesNotifier& favorites;
    LogsNotifier& logs;
    const ValueHolder<StoredSecurityContext>& security;
    const ViewHolder<Device>& thisDevice;
    // Null: nothing is shown to the person, and nothing asked.
    SendPresentation* presentation;
};

// Asks `device` to pair with this device and, once its user approves,
// stores it as a paired device. With `askFirst` the person is asked before
// anything is sent. Returns when the request has ended; throws only when
// the approved device cannot be stored.
QCoro::Task<> sendPairRequest(PairingServices services, Device device, bool askFirst = true);

}  // namespace quendrel
