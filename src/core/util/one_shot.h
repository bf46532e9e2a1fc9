#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include <QTimer>

namespace quendrel {

// What the awaiting side of a OneShot gets when the settling side went without an answer.
class OneShotBroken : public std::runtime_error {
public:
    OneShotBroken() : std::runtime_error("The awaited answer will never come") {}
};

// One answer from one place to one waiting coroutine. The settling side (this object) gives
// the answer once; the awaiting side (its awaiter()) is co_awaited once. Either side may go
// first: they share a small state, so a settling side that goes unanswered breaks the wait
// (OneShotBroken) and an awaiting side that goes is simply never resumed.
//
// A waiting coroutine always goes on from the event loop, never inside settle(): whoever
// settles (a socket's signal, a QML handler) finishes its own work before the waiter runs,
// and may even be deleted by it. An answer given before the await is taken at once.
template <class T = void>
class OneShot {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        bool settled = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };

public:
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        // A copy (QCoro takes one of an awaiter awaited by name) has not waited yet.
        Awaiter(const Awaiter& other) : m_state(other.m_state) {}
        Awaiter& operator=(const Awaiter&) = delete;
        // A coroutine frame destroyed while it waits must not be resumed later.
        ~Awaiter() {
            if (m_state && m_handle && m_state->waiter == m_handle) m_state->waiter = {};
        }

        bool await_ready() const noexcept { return m_state->settled; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept {
            m_handle = waiter;
            m_state->waiter = waiter;
        }
        T await_resume() {
            m_handle = {};
            if (m_state->error) std::rethrow_exception(m_state->error);
            if constexpr (!std::is_void_v<T>) return std::move(*m_state->value);
        }

    private:
        std::shared_ptr<State> m_state;
        std::coroutine_handle<> m_handle;
    };

    OneShot() = default;
    OneShot(OneShot&&) noexcept = default;
    OneShot& operator=(OneShot&& other) noexcept {
        if (this != &other) {
            breakUnsettled();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    OneShot(const OneShot&) = delete;
    OneShot& operator=(const OneShot&) = delete;
    ~OneShot() { breakUnsettled(); }

    // The waiting side; take it once.
    Awaiter awaiter() const { return Awaiter{m_state}; }

    bool isSettled() const { return !m_state || m_state->settled; }

    // Each gives the answer and reports whether it was the first: later calls change nothing.
    bool settle(Stored value) requires(!std::is_void_v<T>) {
        if (isSettled()) return false;
        m_state->value.emplace(std::move(value));
        return finish();
    }
    bool settle() requires std::is_void_v<T> {
        if (isSettled()) return false;
        m_state->value.emplace();
        return finish();
    }
    bool fail(std::exception_ptr error) {
        if (isSettled()) return false;
        m_state->error = std::move(error);
        return finish();
    }

private:
    bool finish() {
        m_state->settled = true;
        if (m_state->waiter) {
            // The state, not this object, goes with the resume: the settling side may be gone
            // by then.
            QTimer::singleShot(0, [state = m_state] {
                if (const std::coroutine_handle<> waiter = std::exchange(state->waiter, {}))
                    waiter.resume();
            });
        }
        return true;
    }

    void breakUnsettled() {
        if (m_state && !m_state->settled) fail(std::make_exception_ptr(OneShotBroken()));
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace quendrel
