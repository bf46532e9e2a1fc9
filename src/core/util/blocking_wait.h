#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <QEventLoop>

#include <qcoro/qcorotask.h>

namespace quendrel {

namespace detail {

template <class T>
struct BlockingWaitState {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
};

template <class T>
QCoro::Task<> runToEnd(QCoro::Task<T> task, BlockingWaitState<T>* state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            state->result.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

}  // namespace detail

// Runs a task to completion in a nested event loop and gives its result,
// rethrowing what it threw (QCoro's own waitFor drops exceptions and then
// waits forever). For start-up and tests; never inside a running task.
template <class T>
T blockingWait(QCoro::Task<T>&& task) {
    detail::BlockingWaitState<T> state;
    auto running = detail::runToEnd(std::move(task), &state);
    if (!state.done) state.loop.exec();
    if (state.error) std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>) return std::move(*state.result);
}

}  // namespace quendrel
