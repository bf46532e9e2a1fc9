#pragma once

#include <functional>

#include <QString>

#include "core/records/device.h"
#include "core/records/stored_security_context.h"
#include "core/state/holder.h"

namespace quendrel {

// Tells the sender of a receive session that this device ended it: a
// "cancel" over the short client, pinned to the certificate the sender
// paired with, that nobody waits for and whose failure changes nothing.
// This device's certificate is read from `security` at each notice.
std::function<void(const Device& sender, const QString& sessionId)> cancelNoticeOverShortClient(
    ValueHolder<StoredSecurityContext>& security);

}  // namespace quendrel
