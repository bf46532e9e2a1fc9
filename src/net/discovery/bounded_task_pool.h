#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/util/detached.h"
#include "core/util/one_shot.h"

namespace quendrel {

namespace detail {
// Reports a task that threw instead of giving a result; the pool goes on without it.
void logPoolTaskFailure(std::exception_ptr error);
}  // namespace detail

// Runs a list of asynchronous tasks with a bound on how many are in flight and hands their
// results back one by one, in the order in which they finish. It knows nothing of networks:
// a task is any function that takes nothing and gives a QCoro task. A task function must not
// be a coroutine lambda with captures; a plain lambda that calls a coroutine function with
// its values copied into the arguments is the safe form.
//
// Everything lives on the one event loop; no threads. The workers share the pool's state, so
// destroying the pool while tasks are still running is safe: they finish and their results
// are dropped with the state once nobody reads them.
template <class T>
class BoundedTaskPool {
public:
    using TaskFunction = std::function<QCoro::Task<T>()>;

    static constexpr int defaultLimit = 50;

    explicit BoundedTaskPool(int limit = defaultLimit)
        : m_state(std::make_shared<State>(limit > 0 ? limit : 1)) {}

    BoundedTaskPool(const BoundedTaskPool&) = delete;
    BoundedTaskPool& operator=(const BoundedTaskPool&) = delete;

    // Queues the tasks in list order and starts up to the limit of workers, which share the
    // whole queue. An empty list closes the stream at once, so a reader never waits on it.
    void start(std::vector<TaskFunction> tasks) {
        State& s = *m_state;
        s.running = 0;
        s.stopped = false;
        s.closed = false;
        s.results.clear();
        s.queue.assign(std::make_move_iterator(tasks.begin()),
                       std::make_move_iterator(tasks.end()));
        if (s.queue.empty()) {
            s.close();
            return;
        }
        while (!s.queue.empty() && s.running < s.limit && !s.closed) {
            ++s.running;
            startDetached(nullptr, work(m_state), QStringLiteral("BoundedTaskPool"),
                          QStringLiteral("A pool worker"));
        }
    }

    // Tasks already taken and those still queued go on running, but the stream closes as soon
    // as the first worker finishes; what finishes after that is not delivered.
    void stop() { m_state->stopped = true; }

    // The next result in finishing order, or none once the stream has closed and every result
    // added before that has been read. One reader at a time; it may outlive the pool.
    QCoro::Task<std::optional<T>> next() { return nextOf(m_state); }

    // Workers now running, 0 to the limit.
    int running() const { return m_state->running; }
    bool closed() const { return m_state->closed; }

private:
    struct State {
        explicit State(int l) : limit(l) {}

        void add(T result) {
            if (closed) return;
            results.push_back(std::move(result));
            wakeReader();
        }
        void close() {
            closed = true;
            wakeReader();
        }
        void wakeReader() {
            if (!readerWake) return;
            // Taken first: the reader may wait for the next result as soon as it goes on.
            OneShot<> wake = std::move(*readerWake);
            readerWake.reset();
            wake.settle();
        }

        const int limit;
        std::deque<TaskFunction> queue;
        std::deque<T> results;
        int running = 0;
        bool stopped = false;
        bool closed = false;
        // The reader's wait while it waits.
        std::optional<OneShot<>> readerWake;
    };

    static QCoro::Task<std::optional<T>> nextOf(std::shared_ptr<State> state) {
        if (state->results.empty() && !state->closed) {
            state->readerWake.emplace();
            auto woken = state->readerWake->awaiter();
            co_await woken;
        }
        if (state->results.empty()) co_return std::nullopt;
        std::optional<T> result(std::move(state->results.front()));
        state->results.pop_front();
        co_return result;
    }

    static QCoro::Task<> work(std::shared_ptr<State> state) {
        while (!state->queue.empty()) {
            TaskFunction task = std::move(state->queue.front());
            state->queue.pop_front();
            std::optional<T> result;
            try {
                // Built before the co_await: a temporary inside that expression is not safe.
                QCoro::Task<T> pending = task();
                result.emplace(co_await std::move(pending));
            } catch (...) {
                detail::logPoolTaskFailure(std::current_exception());
            }
            if (result) state->add(std::move(*result));
        }
        --state->running;
        if (!state->closed && (state->stopped || state->running == 0)) state->close();
    }

    std::shared_ptr<State> m_state;
};

}  // namespace quendrel
