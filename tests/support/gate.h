#pragma once

#include <coroutine>
#include <vector>

namespace quendrel::testing {

// An awaitable a test opens by hand: whatever awaits it stays suspended until then, as behind a
// slow peer or a person who has not answered yet. Awaiting an open gate goes straight through.
class Gate {
public:
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> waiter) { gate->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{this}; }

    // Resumes the waiters in the order they came.
    void open() {
        m_open = true;
        std::vector<std::coroutine_handle<>> waiters;
        waiters.swap(m_waiters);
        for (std::coroutine_handle<> waiter : waiters) waiter.resume();
    }
    int waiting() const { return static_cast<int>(m_waiters.size()); }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

}  // namespace quendrel::testing
