#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/stored_security_context.h"

namespace quendrel {

// Asks a program already running on this computer to show its window. True
// only when a server on `port` that presents this device's own certificate
// accepted `token`: any other listener on that port neither counts nor sees
// the token. Every failure means that no other instance runs.
QCoro::Task<bool> handOverToRunningInstance(StoredSecurityContext identity, int port,
                                            QString token);

}  // namespace quendrel
