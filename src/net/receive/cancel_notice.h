#pragma once

#include <functional>

#include <QString>

#include "records/device.h"

namespace quendrel {

class StateContainer;

// Tells the sender of a receive session that this device ended it: a
// "cancel" over the short client, pinned to the certificate the sender
// paired with, that nobody waits for and whose failure changes nothing.
std::function<void(const Device& sender, const QString& sessionId)> cancelNoticeOverShortClient(
    StateContainer& container);

}  // namespace quendrel
