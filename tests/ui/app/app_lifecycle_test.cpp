/*
 * Checks what the program does around its window, its exit, a change of system locale, and sleep
 * or shutdown. The two fixtures connect the classes under test to the container's fakes, with a
 * RecordingInhibitor in place of a real hold on sleep. It writes its steps into a string list that
 * the tests compare as a whole, so order and repetition both count. In the power tests a gate
 * keeps the exit announcement unfinished until the test opens it, which makes the moments before
 * and after its end observable.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/view_model_services.h"
#include "core/state/send_notifier.h"
#include "core/util/detached.h"
#include "support/event_loop.h"
#include "support/gate.h"
#include "support/state_fixture.h"
#include "ui/app/app_lifecycle.h"
#include "ui/app/power_announcer.h"
#include "ui/app/power_events.h"
#include "ui/app/power_inhibitor.h"
#include "ui/window/window_geometry_service.h"

namespace quendrel {
namespace {

using testing::Gate;

// Writes what is done with the hold into the test's log.
struct RecordingInhibitor : PowerInhibitor {
    explicit RecordingInhibitor(QStringList& log) : log(log) {}
    ~RecordingInhibitor() override { log << "gone"; }
    void take() override { log << "take"; }
    void release() override { log << "release"; }
    // Not owned, and written to even by the destructor, so the list has to outlive the inhibitor.
    // Both fixtures declare their list ahead of the member that owns the inhibitor.
    QStringList& log;
};

// The order of the members matters: locale refers to localeState, geometry to the container's
// persistence, and lifecycle to both geometry and locale, so each must be built before its user
// and destroyed after it.
struct LifecycleFixture {
    testing::ContainerFixture fx;
    LocaleState localeState;
    LocaleSettings locale{localeState};
    WindowGeometryService geometry{*fx.persistence, [] { return QList<QSizeF>{{1920, 1080}}; }};
    QStringList holds;
    AppLifecycle lifecycle{lifecycleServices(*fx.container), geometry,
                           std::make_unique<RecordingInhibitor>(holds), locale};
};

TEST(AppLifecycle, WithoutATrayTheWindowShowsEvenWhenStartedHidden) {
    for (bool startHidden : {false, true}) {
        LifecycleFixture f;
        ASSERT_FALSE(f.lifecycle.tray().reachable());  // the offscreen platform has no tray
        QWindow window;
        // Without a tray there would be nothing to bring a hidden window back with, so the request
        // to start hidden gives way.
        f.lifecycle.attachWindow(&window, startHidden);
        EXPECT_TRUE(window.isVisible()) << startHidden;
    }
}

TEST(AppLifecycle, LeavingGivesUpEverySendBeforeTheExitIsAnnounced) {
    LifecycleFixture f;
    SendNotifier& sends = f.fx.container->sendSessionsProvider();
    const auto token = std::make_shared<CancelToken>();
    sends.putSession(SendSessionState{
        .sessionId = "s1", .status = SessionStatus::sending, .cancelToken = token});
    // Stays empty if the sessions are never cleared, which keeps that failure apart from a count
    // of 0.
    std::optional<int> announcementsWhenGivenUp;
    // Reads the count at the moment the last session goes. 0 means the sends were given up first;
    // 1 would mean the exit had already been announced.
    QObject::connect(&sends, &HolderBase::changed, [&] {
        if (sends.value().isEmpty())
            announcementsWhenGivenUp = f.fx.nearbyDevices().exitAnnouncements;
    });
    // What the quit runs before it leaves the event loop, which a test cannot do.
    startDetached(f.fx.container.get(),
                  leaveTheNetwork(sends, f.fx.container->nearbyDevicesProvider()),
                  QStringLiteral("Test"), QStringLiteral("Quitting"));
    ASSERT_TRUE(testing::waitUntil([&] { return f.fx.nearbyDevices().exitAnnouncements == 1; }));
    EXPECT_EQ(announcementsWhenGivenUp, std::optional<int>(0));
    // Removing the session from the list is not enough: its token has to be cancelled too, for
    // whoever still holds it.
    EXPECT_TRUE(token->isCancelled());
}

TEST(AppLifecycle, FollowsTheDevicesLocaleWhenTheSystemsChanges) {
    LifecycleFixture f;
    QString systemTag = QLocale::system().uiLanguages().value(0);
    systemTag.replace(QLatin1Char('_'), QLatin1Char('-'));
    const AppLocale system = LocaleState::localeForTag(systemTag);
    // Picked to differ from the system's locale, or the switch below could not be seen: German on
    // a Japanese system, Japanese on any other.
    const AppLocale device = system == AppLocale::ja ? AppLocale::de : AppLocale::ja;
    f.localeState.setDeviceLocaleSource([device] { return languageTag(device); });
    f.locale.useDeviceLocale();
    ASSERT_EQ(f.locale.currentLocale(), device);

    QEvent change(QEvent::LocaleChange);
    // sendEvent returns after the event has been handled, so the result can be checked at once.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    EXPECT_EQ(f.locale.currentLocale(), system);
    EXPECT_TRUE(f.locale.followsDeviceLocale());
}

struct PowerFixture {
    testing::ContainerFixture fx;
    // Holds back the exit announcement. Tests that don't care about the time in between open it at
    // the start.
    Gate announced;
    QStringList holds;
    PowerEvents events;
    // Held by pointer so that a test can destroy the announcer while an announcement is still
    // under way.
    std::unique_ptr<PowerAnnouncer> announcer = std::make_unique<PowerAnnouncer>(
        fx.transfer, fx.nearbyDevices(), std::make_unique<RecordingInhibitor>(holds));

    PowerFixture() {
        fx.nearbyDevices().slowExit = &announced;
        announcer->watch(events);
    }
};

TEST(PowerAnnouncer, HoldsSleepAndShutdownUntilTheExitAnnouncementHasGoneOut) {
    struct Case {
        const char* name;
        void (PowerEvents::*leaving)();
        bool announcementFails;
    };
    for (const Case& c : {Case{"sleep", &PowerEvents::sleepStarting, false},
                          Case{"shutdown", &PowerEvents::shutdownStarting, false},
                          Case{"failed announcement", &PowerEvents::sleepStarting, true}}) {
        PowerFixture f;
        // A failed announcement has to release the hold as well, or the computer's sleep would be
        // held up for nothing.
        f.fx.nearbyDevices().exitFails = c.announcementFails;
        EXPECT_EQ(f.holds, QStringList({"take"})) << c.name;  // held while the program runs

        emit(f.events.*c.leaving)();
        EXPECT_EQ(f.fx.nearbyDevices().exitAnnouncements, 1) << c.name;
        EXPECT_EQ(f.holds, QStringList({"take"})) << c.name;  // still held while announcing
        f.announced.open();
        EXPECT_EQ(f.holds, QStringList({"take", "release"})) << c.name;
    }
}

TEST(PowerAnnouncer, TakesTheHoldAgainAfterWakingUpOrACalledOffShutdown) {
    PowerFixture f;
    // With the gate open from the start, each announcement ends before its emit returns, so the
    // releases fall in a fixed order.
    f.announced.open();
    emit f.events.sleepStarting();
    emit f.events.wokeUp();
    EXPECT_EQ(f.fx.transfer.deviceAnnouncements, 1);
    emit f.events.shutdownStarting();
    emit f.events.shutdownCancelled();
    // The first take comes from starting up. Sleep and shutdown then each release the hold, and
    // waking up and the called-off shutdown each take it again.
    EXPECT_EQ(f.holds, QStringList({"take", "release", "take", "release", "take"}));
    EXPECT_EQ(f.fx.nearbyDevices().exitAnnouncements, 2);
}

TEST(PowerAnnouncer, AWakeUpBeforeTheAnnouncementEndsKeepsItsHold) {
    PowerFixture f;
    emit f.events.sleepStarting();
    emit f.events.wokeUp();
    f.announced.open();
    // Waking up takes the hold although it was not yet released, so take() must cope with being
    // called twice. The announcement that ends afterwards belongs to the sleep already over and
    // must not release it.
    EXPECT_EQ(f.holds, QStringList({"take", "take"}));
}

TEST(PowerAnnouncer, GoneWhileAnnouncingTouchesNothingAfterwards) {
    PowerFixture f;
    emit f.events.sleepStarting();
    f.announcer.reset();  // the hold goes with it
    EXPECT_EQ(f.holds, QStringList({"take", "gone"}));
    // The announcement now ends with its announcer gone. The unchanged log shows that nothing more
    // was asked of the inhibitor.
    f.announced.open();
    EXPECT_EQ(f.holds, QStringList({"take", "gone"}));
}

}  // namespace
}  // namespace quendrel
