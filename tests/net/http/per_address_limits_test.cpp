#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "net/http/hello_throttle.h"
#include "net/http/pin_attempts.h"
#include "support/case_name.h"

using namespace quendrel;

namespace {

// A limiter as its bound sees it: it holds an address back, or lets it go.
class Limiter {
public:
    virtual ~Limiter() = default;
    virtual void holdBack(const QString& address) = 0;
    virtual bool holdsBack(const QString& address) = 0;
};

class Pins : public Limiter {
public:
    explicit Pins(std::function<qint64()> clock) : m_attempts(std::move(clock)) {}
    void holdBack(const QString& address) override {
        for (int i = 0; i <= PinAttempts::freeFailures; ++i) m_attempts.failed(address);
    }
    bool holdsBack(const QString& address) override { return m_attempts.lockedFor(address) > 0; }

private:
    PinAttempts m_attempts;
};

class Hellos : public Limiter {
public:
    explicit Hellos(std::function<qint64()> clock) : m_throttle(std::move(clock)) {}
    void holdBack(const QString& address) override {
        ASSERT_TRUE(m_throttle.tryStart(address)) << address.toStdString();
        m_throttle.finished(address);
    }
    bool holdsBack(const QString& address) override {
        if (!m_throttle.tryStart(address)) return true;
        m_throttle.finished(address);
        return false;
    }

private:
    HelloThrottle m_throttle;
};

struct BoundCase {
    const char* name;
    qsizetype bound;
    // The shortest time a limiter of this kind holds an address back.
    qint64 shortestHoldMs;
    std::function<std::unique_ptr<Limiter>(std::function<qint64()>)> make;
};

void PrintTo(const BoundCase& c, std::ostream* os) {
    *os << c.name;
}

class PerAddressLimiters : public ::testing::TestWithParam<BoundCase> {};

QString address(qsizetype i) {
    return QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255);
}

// A stranger can send in as many addresses' names as it likes: each limiter
// remembers a bounded number, and the one it forgets for a newcomer is the
// address it would have let go first, never one it just held back.
TEST_P(PerAddressLimiters, ForgetTheAddressHeldBackShortestWhenFull) {
    const BoundCase& c = GetParam();
    qint64 now = 0;
    const std::unique_ptr<Limiter> limiter = c.make([&] { return now; });
    // The first address alone is held back at 0; the others later, all
    // before the first may go again.
    const qint64 spread = c.shortestHoldMs - 2;
    for (qsizetype i = 0; i < c.bound; ++i) {
        now = i == 0 ? 0 : 1 + (i - 1) * spread / c.bound;
        limiter->holdBack(address(i));
    }
    now = c.shortestHoldMs - 1;
    limiter->holdBack(address(c.bound));

    EXPECT_TRUE(limiter->holdsBack(address(c.bound)));
    EXPECT_TRUE(limiter->holdsBack(address(c.bound - 1)));
    EXPECT_TRUE(limiter->holdsBack(address(1)));
    EXPECT_FALSE(limiter->holdsBack(address(0)));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PerAddressLimiters,
    ::testing::Values(BoundCase{"wrong_pins", PinAttempts::maxSenders, PinAttempts::firstLockoutMs,
                                [](std::function<qint64()> clock) -> std::unique_ptr<Limiter> {
                                    return std::make_unique<Pins>(std::move(clock));
                                }},
                      BoundCase{"hellos", HelloThrottle::maxRemembered,
                                HelloThrottle::minIntervalMs,
                                [](std::function<qint64()> clock) -> std::unique_ptr<Limiter> {
                                    return std::make_unique<Hellos>(std::move(clock));
                                }}),
    quendrel::testing::ByCaseName{});

}  // namespace
