#include "util/detached.h"

#include "log/logger.h"

namespace quendrel {

namespace {

QCoro::Task<> guarded(QCoro::Task<> task, QString loggerName, QString what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        Logger(loggerName).warning(what + QStringLiteral(" failed"), QString::fromUtf8(e.what()));
    } catch (...) {
        Logger(loggerName).warning(what + QStringLiteral(" failed"));
    }
}

}  // namespace

void startDetached(QCoro::Task<> task, QString loggerName, QString what) {
    // The returned task may be dropped: a running coroutine outlives it.
    guarded(std::move(task), std::move(loggerName), std::move(what));
}

}  // namespace quendrel
