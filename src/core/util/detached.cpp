/*
 * Awaits the given task inside a wrapper coroutine that turns an exception from it into one logged
 * warning, with the exception's text when it is a std::exception.
 */
#include "core/util/detached.h"

#include <QPointer>

#include "core/log/logger.h"

namespace quendrel {

namespace {

// Parameters are taken by value because the frame outlives the caller's arguments. hadContext
// tells a context that was destroyed from one never given, since both leave the QPointer null.
QCoro::Task<> guarded(QPointer<const QObject> context, bool hadContext, QCoro::Task<> task,
                      QString loggerName, QString what) {
    QString failed = what + QStringLiteral(" failed");
    try {
        co_await std::move(task);
        co_return;
    } catch (const std::exception& e) {
        if (hadContext && !context) failed += QStringLiteral(" after its object went");
        Logger(loggerName).warning(failed, QString::fromUtf8(e.what()));
    } catch (...) {
        if (hadContext && !context) failed += QStringLiteral(" after its object went");
        Logger(loggerName).warning(failed);
    }
}

}  // namespace

void startDetached(const QObject* context, QCoro::Task<> task, QString loggerName, QString what) {
    // The returned task may be dropped: a running coroutine outlives it.
    guarded(QPointer<const QObject>(context), context != nullptr, std::move(task),
            std::move(loggerName), std::move(what));
}

}  // namespace quendrel
