#include "net/discovery/late_loop_watch.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/event_loop.h"

using namespace quendrel;
using quendrel::testing::spin;
using quendrel::testing::waitUntil;

namespace {

// The watch over a clock the test moves: between ticks it stands still, so a tick is late only
// when the test says so.
struct Watched {
    qint64 now = 1'000'000;
    std::vector<qint64> comebacks;
    int ticks = 0;
    LateLoopWatch watch{
        LateLoopWatch::Options{.tickMs = 10, .lateMs = 4000, .quietMs = 30000, .clock = [this] {
                                   ++ticks;
                                   return now;
                               }}};
    Watched() {
        QObject::connect(&watch, &LateLoopWatch::cameBack,
                         [this](qint64 late) { comebacks.push_back(late); });
        watch.start();
    }
    // Lets `n` more ticks pass.
    void ticksPass(int n) {
        const int until = ticks + n;
        ASSERT_TRUE(waitUntil([&] { return ticks >= until; }));
    }
};

TEST(LateLoopWatch, TellsOnceWhenTheLoopCameBackSecondsLate) {
    Watched w;
    w.ticksPass(5);
    EXPECT_TRUE(w.comebacks.empty()) << "ticks on time";

    w.now += 3000;  // late, but not by seconds enough
    w.ticksPass(3);
    EXPECT_TRUE(w.comebacks.empty());

    w.now += 60'000;  // a minute away: asleep, or stopped
    w.ticksPass(3);
    ASSERT_EQ(w.comebacks.size(), 1u);
    EXPECT_EQ(w.comebacks.front(), 60'000 - 10);

    w.now += 10'000;  // away again soon after: told once in the quiet time
    w.ticksPass(3);
    EXPECT_EQ(w.comebacks.size(), 1u);
    w.now += 30'000;
    w.ticksPass(3);
    EXPECT_EQ(w.comebacks.size(), 2u);
}

TEST(LateLoopWatch, StoppedItLooksAtNoClock) {
    Watched w;
    w.ticksPass(2);
    w.watch.stop();
    EXPECT_FALSE(w.watch.running());
    const int ticks = w.ticks;
    w.now += 60'000;
    spin(50);
    EXPECT_EQ(w.ticks, ticks);
    EXPECT_TRUE(w.comebacks.empty());
}

}  // namespace
