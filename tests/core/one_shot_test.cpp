/*
 * Tests OneShot, which hands a single answer, value or exception, to a coroutine waiting on its
 * awaiter. The tests start small coroutines that write what they saw into a Seen, then settle,
 * fail or destroy the OneShot, or destroy the coroutine, in various orders. A coroutine that is
 * already waiting may go on only when the event loop runs, so the tests check that it is still
 * waiting right after settle and again after spinning the loop. An answer or a break that came
 * before the await is taken without waiting.
 */
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/one_shot.h"
#include "support/event_loop.h"

namespace quendrel {
namespace {

// A coroutine the test owns outright, so that it can destroy one while it waits (a QCoro task
// cannot be dropped half way).
class Waiter {
public:
    struct promise_type {
        Waiter get_return_object() {
            return Waiter(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // The body runs inside the call that creates the coroutine, up to its first real wait.
        // That is why the tests can look at Seen straight after the call.
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Stopping at the end keeps the frame alive until Waiter destroys it. Without this the
        // frame would free itself and m_handle would be left pointing at nothing.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    explicit Waiter(std::coroutine_handle<promise_type> handle) : m_handle(handle) {}
    // The source is left with a null handle, so one Waiter alone destroys the frame.
    Waiter(Waiter&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Waiter(const Waiter&) = delete;
    ~Waiter() { destroy(); }
    void destroy() {
        // The member is cleared before the frame goes, so a second call, such as the one from the
        // destructor, does nothing.
        if (m_handle) std::exchange(m_handle, {}).destroy();
    }

private:
    std::coroutine_handle<promise_type> m_handle;
};

// Lives in the test, not in the coroutine frame, so it can still be read after the frame is
// destroyed. It must outlive the coroutine that writes to it.
struct Seen {
    bool resumed = false;
    std::optional<int> value;
    bool broken = false;
    std::string error;
};

// The awaiter is taken by value and so lives in the coroutine frame: destroying a waiting
// coroutine destroys its awaiter too.
Waiter awaitAnswer(OneShot<int>::Awaiter awaiter, Seen* seen) {
    try {
        seen->value = co_await awaiter;
    } catch (const OneShotBroken&) {
        seen->broken = true;
    } catch (const std::exception& e) {
        seen->error = e.what();
    }
    // Reached after a value and after a caught exception alike, so it tells only that the wait is
    // over.
    seen->resumed = true;
}

Waiter awaitSignal(OneShot<>::Awaiter awaiter, Seen* seen) {
    co_await awaiter;
    seen->resumed = true;
}

TEST(OneShot, TheWaiterGoesOnFromTheEventLoopNeverInsideSettle) {
    OneShot<int> shot;
    Seen seen;
    Waiter waiter = awaitAnswer(shot.awaiter(), &seen);
    EXPECT_FALSE(seen.resumed);

    EXPECT_TRUE(shot.settle(7));
    EXPECT_FALSE(seen.resumed) << "resumed inside the caller of settle";
    EXPECT_TRUE(testing::waitUntil([&] { return seen.resumed; }));
    EXPECT_EQ(seen.value, 7);

    OneShot<> signal;
    Seen signalled;
    Waiter other = awaitSignal(signal.awaiter(), &signalled);
    EXPECT_TRUE(signal.settle());
    EXPECT_FALSE(signalled.resumed);
    EXPECT_TRUE(testing::waitUntil([&] { return signalled.resumed; }));
}

TEST(OneShot, AnAnswerGivenBeforeTheAwaitIsTakenAtOnce) {
    OneShot<int> shot;
    shot.settle(3);
    Seen seen;
    Waiter waiter = awaitAnswer(shot.awaiter(), &seen);
    EXPECT_TRUE(seen.resumed);
    EXPECT_EQ(seen.value, 3);
}

TEST(OneShot, OnlyTheFirstAnswerCounts) {
    OneShot<int> shot;
    Seen seen;
    Waiter waiter = awaitAnswer(shot.awaiter(), &seen);
    EXPECT_TRUE(shot.settle(1));
    EXPECT_FALSE(shot.settle(2));
    EXPECT_FALSE(shot.fail(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_TRUE(testing::waitUntil([&] { return seen.resumed; }));
    // Gives the two refused answers time to show up, should either have been queued after all.
    testing::spin(10);
    EXPECT_EQ(seen.value, 1);
    EXPECT_EQ(seen.error, "");

    OneShot<int> failing;
    Seen failed;
    Waiter second = awaitAnswer(failing.awaiter(), &failed);
    // A failure counts as the first answer too, so the settle that follows is refused.
    EXPECT_TRUE(failing.fail(std::make_exception_ptr(std::runtime_error("refused"))));
    EXPECT_FALSE(failing.settle(5));
    EXPECT_TRUE(testing::waitUntil([&] { return failed.resumed; }));
    EXPECT_EQ(failed.error, "refused");
    EXPECT_EQ(failed.value, std::nullopt);
}

// Either side may go first, at any point; what the waiting coroutine sees then.
enum class Step { settle, dropSettler, dropWaiter, runLoop };
enum class Outcome { waiting, answered, broken, dropped };

struct SidesCase {
    const char* name;
    std::vector<Step> steps;  // after the coroutine began to wait
    Outcome outcome;
};

class OneShotSides : public ::testing::TestWithParam<SidesCase> {};

TEST_P(OneShotSides, EitherSideMayGoFirst) {
    const SidesCase& c = GetParam();
    auto shot = std::make_unique<OneShot<int>>();
    Seen seen;
    // Both sides sit behind a unique_ptr so that a step can destroy either one with reset. Seen is
    // declared before the waiter and therefore outlives it.
    auto waiter = std::make_unique<Waiter>(awaitAnswer(shot->awaiter(), &seen));
    bool waiterDropped = false;
    for (const Step step : c.steps) {
        switch (step) {
            case Step::settle:
                shot->settle(9);
                break;
            case Step::dropSettler:
                shot.reset();
                break;
            case Step::dropWaiter:
                waiter.reset();
                waiterDropped = true;
                break;
            case Step::runLoop:
                testing::spin(10);
                break;
        }
        // Settling or dropping a side may queue a resume but must not run it on the spot.
        if (step != Step::runLoop) {
            EXPECT_FALSE(seen.resumed) << "resumed inline";
        }
    }
    // Cases without a runLoop step get their queued resume here, such as the broken outcome after
    // the settler goes.
    testing::spin(10);
    switch (c.outcome) {
        case Outcome::waiting:
            EXPECT_FALSE(seen.resumed);
            break;
        case Outcome::answered:
            EXPECT_TRUE(seen.resumed);
            EXPECT_EQ(seen.value, 9);
            break;
        case Outcome::broken:
            EXPECT_TRUE(seen.resumed);
            EXPECT_TRUE(seen.broken);
            break;
        case Outcome::dropped:
            EXPECT_TRUE(waiterDropped);
            EXPECT_FALSE(seen.resumed);
            break;
    }
}

// In the two "QueuedResume" cases settle has already queued the resume when the frame is
// destroyed, so the loop must not touch the dead coroutine. The name becomes part of the test's
// name, for which GoogleTest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, OneShotSides,
    ::testing::Values(
        SidesCase{"Unsettled", {Step::runLoop}, Outcome::waiting},
        SidesCase{"SettledThenSettlerGone", {Step::settle, Step::dropSettler}, Outcome::answered},
        SidesCase{"SettlerGoneUnsettled", {Step::dropSettler}, Outcome::broken},
        SidesCase{"WaiterGoneThenSettled", {Step::dropWaiter, Step::settle}, Outcome::dropped},
        SidesCase{"WaiterGoneBeforeTheQueuedResume",
                  {Step::settle, Step::dropWaiter, Step::runLoop},
                  Outcome::dropped},
        SidesCase{"BothGoneBeforeTheQueuedResume",
                  {Step::settle, Step::dropSettler, Step::dropWaiter},
                  Outcome::dropped},
        SidesCase{
            "WaiterGoneThenSettlerGone", {Step::dropWaiter, Step::dropSettler}, Outcome::dropped}),
    [](const ::testing::TestParamInfo<SidesCase>& info) { return std::string(info.param.name); });

TEST(OneShot, ASettlerGoneBeforeTheAwaitBreaksItAtOnce) {
    // The optional lets the awaiter outlive the OneShot, which ends with the inner block before
    // anything waits on it.
    std::optional<OneShot<int>::Awaiter> awaiter;
    {
        OneShot<int> shot;
        awaiter.emplace(shot.awaiter());
    }
    Seen seen;
    Waiter waiter = awaitAnswer(std::move(*awaiter), &seen);
    EXPECT_TRUE(seen.resumed);
    EXPECT_TRUE(seen.broken);
}

}  // namespace
}  // namespace quendrel
