#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace quendrel {

// Starts work nobody waits for, on behalf of `context`: the object whose member the work is,
// or nullptr for work that owns everything it touches. An exception it throws is logged at
// WARNING on `loggerName` and goes no further: it must never reach the event loop.
//
// A started task cannot be stopped half way, so the context cannot keep the work from going
// on after a co_await: a member coroutine still checks a QPointer to itself before it touches
// its members again. What the context settles is the end: a failure that comes after the
// object went is reported as such, and nothing of the object is read then.
void startDetached(const QObject* context, QCoro::Task<> task, QString loggerName, QString what);

}  // namespace quendrel
