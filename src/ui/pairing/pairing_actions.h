#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "records/favorite_device.h"

namespace quendrel {

class StateContainer;

// What the pairing request page does with the person's answer: store the approved device among
// the paired ones, and hand the answer to the waiting request.
struct PairingActions {
    // Completes once the device is stored; throws when it could not be.
    std::function<QCoro::Task<>(FavoriteDevice)> store;
    std::function<void(bool accepted)> respond;

    // Storing through the paired devices' holder, answering through the server's.
    static PairingActions of(StateContainer& container);
};

}  // namespace quendrel
