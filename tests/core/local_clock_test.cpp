/*
 * Checks that LocalClock and the log formatter follow the time zone in TZ once lookUpZone has been
 * called. The fixture saves the variable before each test and restores it afterwards, since it
 * belongs to the whole process.
 */
#include <ctime>

#include <QByteArray>
#include <QDateTime>

#include <gtest/gtest.h>

#include "core/log/local_clock.h"
#include "core/log/log_printer.h"

namespace quendrel {
namespace {

// Runs under a zone of its own and puts the one it found back.
class LocalClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept apart from the value, because qgetenv gives an empty array both for an unset
        // variable and for an empty one.
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        m_zone = qgetenv("TZ");
    }
    void TearDown() override {
        if (m_hadZone) {
            qputenv("TZ", m_zone);
        } else {
            qunsetenv("TZ");
        }
        // Without a new lookup the clock could stay in the test's zone.
        LocalClock::lookUpZone();
    }
    static void useZone(const char* zone) {
        qputenv("TZ", zone);
        LocalClock::lookUpZone();
    }

private:
    bool m_hadZone = false;
    QByteArray m_zone;
};

struct ZoneCase {
    const char* zone;
    int offsetSeconds;
};

TEST_F(LocalClockTest, GivesTheWallClockTimeOfTheZoneItLookedUp) {
    // POSIX zone strings count westwards, so JST-9 lies nine hours east of UTC, at +32400 seconds,
    // and 3:30 gives -12600. The angle brackets allow a sign and digits in the zone's name.
    for (const ZoneCase& c : {ZoneCase{"UTC0", 0}, ZoneCase{"JST-9", 9 * 3600},
                              ZoneCase{"<-0330>3:30", -(3 * 3600 + 1800)}}) {
        SCOPED_TRACE(c.zone);
        useZone(c.zone);
        // The two Qt readings enclose the clock's own, so the time can be checked without a fixed
        // value.
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = LocalClock::now();
        const QDateTime after = QDateTime::currentDateTime();
        EXPECT_EQ(now.offsetFromUtc(), c.offsetSeconds);
        EXPECT_EQ(before.offsetFromUtc(), c.offsetSeconds);
        EXPECT_LE(before, now);
        EXPECT_LE(now, after);
        // The same day and time of day as Qt's own local time shows.
        EXPECT_EQ(now.date(), before.date());
        EXPECT_LE(before.time().msecsTo(now.time()), 1000);
    }
}

TEST_F(LocalClockTest, LogLinesFollowAZoneOnceItIsLookedUp) {
    const auto moment = std::chrono::system_clock::from_time_t(0) + std::chrono::hours(12);
    useZone("UTC0");
    EXPECT_EQ(formatLogTime(moment), "1970-01-01 12:00:00.000");
    useZone("JST-9");
    // Noon UTC plus nine hours, still on the same day.
    EXPECT_EQ(formatLogTime(moment), "1970-01-01 21:00:00.000");
}

}  // namespace
}  // namespace quendrel
