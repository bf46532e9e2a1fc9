#pragma once

#include <qcoro/qcorotask.h>

#include "records/session_records.h"

namespace quendrel {

class StateContainer;

// Tells the receiver of `session` that this device stopped sending it, so
// that it stops waiting for files that will not come: "cancel" with the
// receiver's session id, when it gave one. The outcome is ignored; the task
// ends once the request has.
QCoro::Task<> cancelAtReceiver(StateContainer& container, SendSessionState session);

// The same, with nobody waiting for it.
void tellReceiverOfCancel(StateContainer& container, const SendSessionState& session);

}  // namespace quendrel
