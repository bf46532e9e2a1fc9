/*
 * Logs the exception that ended a pool task, rethrowing it to learn its type: a std::exception
 * adds its message, anything else gives the bare line.
 */
#include "net/discovery/bounded_task_pool.h"

#include "core/log/logger.h"

namespace quendrel::detail {

void logPoolTaskFailure(std::exception_ptr error) {
    const Logger log{QStringLiteral("BoundedTaskPool")};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        log.warning(QStringLiteral("A task failed"), QString::fromUtf8(e.what()));
    } catch (...) {
        log.warning(QStringLiteral("A task failed"));
    }
}

}  // namespace quendrel::detail
