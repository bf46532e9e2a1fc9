#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "core/records/favorite_device.h"

namespace quendrel {

class FavoritesNotifier;
class ServerNotifier;

// What the pairing request page does with the person's answer: store the approved device among
// the paired ones, and hand the answer to the waiting request.
struct PairingActions {
    // Completes once the device is stored; throws when it could not be.
    std::function<QCoro::Task<>(FavoriteDevice)> store;
    std::function<void(bool accepted)> respond;
    // What answers the request waiting at the time of the call, and no later one; unset,
    // `respond` is used as it is.
    std::function<std::function<void(bool accepted)>()> bindRespond;

    // Storing through the paired devices' holder, answering through the server's.
    static PairingActions of(FavoritesNotifier& favorites, ServerNotifier& server);
    // These actions with `respond` bound to the request waiting now: a page that closes after a
    // second request arrived (its closing declines) must not answer that one.
    PairingActions forWaitingRequest() const;
};

}  // namespace quendrel
