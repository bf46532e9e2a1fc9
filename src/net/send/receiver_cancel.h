#pragma once

#include <qcoro/qcorotask.h>

#include "core/records/session_records.h"
#include "core/records/stored_security_context.h"
#include "core/state/holder.h"

namespace quendrel {

class LogsNotifier;

// Tells the receiver of `session` that this device stopped sending it, so
// that it stops waiting for files that will not come: "cancel" with the
// receiver's session id, when it gave one. The outcome is ignored; the task
// ends once the request has. `logs` and `security` are read only before the
// request goes out.
QCoro::Task<> cancelAtReceiver(LogsNotifier& logs,
                               const ValueHolder<StoredSecurityContext>& security,
                               SendSessionState session);

// The same, with nobody waiting for it.
void tellReceiverOfCancel(LogsNotifier& logs, const ValueHolder<StoredSecurityContext>& security,
                          const SendSessionState& session);

}  // namespace quendrel
