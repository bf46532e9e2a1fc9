#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace quendrel {

// Starts work nobody waits for. An exception it throws is logged at WARNING
// on `loggerName` and goes no further: it must never reach the event loop.
void startDetached(QCoro::Task<> task, QString loggerName, QString what);

}  // namespace quendrel
