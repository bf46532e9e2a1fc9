/*
 * Checks what startDetached logs when its coroutine throws. A OneShot holds the coroutine at its
 * await, so the test can destroy the context object before the failure happens. Each case then
 * settles it and waits for the warning.
 */
#include <memory>
#include <stdexcept>

#include <QObject>

#include <gtest/gtest.h>

#include "core/util/detached.h"
#include "core/util/one_shot.h"
#include "support/event_loop.h"
#include "support/log_capture.h"

namespace quendrel {
namespace {

// The awaiter is taken by value, so it lives in the coroutine's own frame while the work is
// suspended.
QCoro::Task<> failWhenWoken(OneShot<>::Awaiter woken) {
    co_await woken;
    throw std::runtime_error("disk full");
}

// Detached work that throws is logged and stops there; the report says whether the object it
// belonged to was still there.
TEST(StartDetached, AFailureIsLoggedWithWhetherItsObjectWasStillThere) {
    struct Case {
        const char* name;
        bool withContext;
        bool contextGoesFirst;
        const char* logged;
    };
    const Case cases[] = {
        {"objectStillThere", true, false, "Saving failed"},
        {"objectGoneFirst", true, true, "Saving failed after its object went"},
        {"noObject", false, false, "Saving failed"},
    };
    for (const Case& c : cases) {
        testing::LogCapture log;
        auto context = std::make_unique<QObject>();
        OneShot<> wake;
        startDetached(c.withContext ? context.get() : nullptr, failWhenWoken(wake.awaiter()),
                      QStringLiteral("Test"), QStringLiteral("Saving"));
        // The order is the point of the case: the work has started but not failed yet when its
        // object goes.
        if (c.contextGoesFirst) context.reset();
        wake.settle();
        ASSERT_TRUE(testing::waitUntil([&] {
            return !log.of("Test", LogLevel::warning).isEmpty();
        })) << c.name;
        // Comparing the whole list also shows that the failure was logged only once.
        EXPECT_EQ(log.of("Test", LogLevel::warning), QStringList{QString::fromUtf8(c.logged)})
            << c.name;
    }
}

}  // namespace
}  // namespace quendrel
