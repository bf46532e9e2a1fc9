#pragma once

#include <qcoro/qcorotask.h>

#include "records/device.h"

namespace quendrel {

class StateContainer;

// Asks `device` to pair with this device and, once its user approves,
// stores it as a paired device. With `askFirst` the person is asked before
// anything is sent. Returns when the request has ended; throws only when
// the approved device cannot be stored.
QCoro::Task<> sendPairRequest(StateContainer& container, Device device, bool askFirst = true);

}  // namespace quendrel
