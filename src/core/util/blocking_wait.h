#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <QEventLoop>

#include <qcoro/qcorotask.h>

namespace quendrel {

// Runs a task to completion in a nested event loop and gives its result,
// rethrowing what it threw (QCoro's own waitFor drops exceptions and then
// waits forever). For start-up and tests; never inside a running task.
template <class T>
T blockingWait(QCoro::Task<T>&& task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace quendrel
