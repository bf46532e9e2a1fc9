/*
 * Tests the theme's reaction to settings, and the window controller from restoring a window
 * through dragging it to closing and quitting. The drag and quit tests share ControllerFixture,
 * which wires a real controller to a store, a tray helper and a QWindow and counts quit calls.
 * Events are sent straight to the window, and the store's commit count shows when the controller
 * writes. Delayed writes need the event loop to run, whereas the writes made on closing are
 * expected as soon as the close event returns.
 */
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "core/util/detached.h"
#include "support/state_fixture.h"
#include "ui/theme/theme_controller.h"
#include "ui/tray/tray_helper.h"
#include "ui/window/window_controller.h"
#include "ui/window/window_geometry_service.h"

namespace quendrel {
namespace {

TEST(Theme, TheAccentColourWinsOverTheSystemsColours) {
    const DynamicColors system{QColor(0xFF00AA00), QColor(0xFF0000AA)};
    const QColor accent(0xFFAA0000);
    EXPECT_EQ(ThemeController::selectSeed(accent, system, false), accent);
    EXPECT_EQ(ThemeController::selectSeed(accent, system, true), accent);
    EXPECT_EQ(ThemeController::selectSeed(std::nullopt, system, false), system.light);
    EXPECT_EQ(ThemeController::selectSeed(std::nullopt, system, true), system.dark);
    // The fallback seed, used when there is neither an accent nor a system colour.
    EXPECT_EQ(ThemeController::selectSeed(std::nullopt, std::nullopt, true).rgba(), 0xFF2196F3u);
    EXPECT_TRUE(ThemeController::isDark(ThemeMode::dark, false));
    EXPECT_FALSE(ThemeController::isDark(ThemeMode::light, true));
    EXPECT_TRUE(ThemeController::isDark(ThemeMode::system, true));
}

TEST(Theme, FollowsTheSettings) {
    testing::ContainerFixture fx;
    ThemeController theme(fx.container->settingsProvider(), std::nullopt);
    theme.setSystemDark(false);
    // Taken in the light state, to prove at the end that switching to dark and back restores the
    // same colour.
    const QColor lightPrimary = theme.primary();
    int changes = 0;
    // Connected after setSystemDark, so that only changes caused by the settings are counted.
    QObject::connect(&theme, &ThemeController::changed, [&] { ++changes; });
    blockingWait(fx.container->settingsProvider().set(setting::themeMode, ThemeMode::dark));
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(theme.scheme().primary, schemeFromSeed(QColor(0xFF2196F3), true).primary);
    blockingWait(
        fx.container->settingsProvider().set(setting::alias, "Other"));  // no colour change
    EXPECT_EQ(changes, 1);
    blockingWait(fx.container->settingsProvider().set(setting::themeMode, ThemeMode::light));
    EXPECT_EQ(theme.primary(), lightPrimary);
}

TEST(WindowController, OpensWhereItWasAndNeverHidesWithoutATray) {
    testing::ContainerFixture fx;
    blockingWait(fx.persistence->store(setting::windowWidth, 700));
    blockingWait(fx.persistence->store(setting::windowHeight, 650));
    blockingWait(fx.persistence->store(setting::windowX, 40));
    blockingWait(fx.persistence->store(setting::windowY, 30));
    WindowGeometryService geometry(*fx.persistence, [] { return QList<QSizeF>{{1920, 1080}}; });
    TrayHelper tray;
    // Binds a reference to the fixture's device service; the fixture is declared first and so
    // outlives the controller that keeps this callback.
    WindowController controller(geometry, fx.container->settingsProvider(), tray,
                                [&nearby = fx.nearbyDevices()] { return nearby.announceExit(); });
    QWindow window;
    controller.setupWindow(&window);
    EXPECT_EQ(window.size(), QSize(700, 650));
    EXPECT_EQ(window.position(), QPoint(40, 30));
    EXPECT_EQ(window.minimumSize(), QSize(400, 500));

    // Closing to the tray is on, but there is no tray to come back from.
    ASSERT_TRUE(fx.container->settingsProvider().value().closeToTray);
    EXPECT_FALSE(tray.available() && tray.shown());
    EXPECT_FALSE(controller.closeHidesWindow());
}

// Moves and resizes as the window system reports them: the window is where the event says.
void moveAndResize(QWindow& window, QPoint position, QSize size) {
    // The old values must be read before the setters below overwrite them, since both events carry
    // old and new geometry.
    const QPoint oldPosition = window.position();
    const QSize oldSize = window.size();
    window.setPosition(position);
    window.resize(size);
    QMoveEvent move(position, oldPosition);
    QCoreApplication::sendEvent(&window, &move);
    QResizeEvent resize(size, oldSize);
    QCoreApplication::sendEvent(&window, &resize);
}

// Member order matters. The controller is built from geometry, settings and tray, so these come
// before it, and the window comes last and is destroyed first. The quit callback captures `this`,
// so the fixture has to stay at one address.
struct ControllerFixture {
    testing::ContainerFixture fx;
    WindowGeometryService geometry{*fx.persistence, [] { return QList<QSizeF>{{1920, 1080}}; }};
    TrayHelper tray;
    int quits = 0;
    // Held by pointer so that a test can destroy the controller while the rest of the fixture
    // lives on.
    std::unique_ptr<WindowController> controller = std::make_unique<WindowController>(
        geometry, fx.container->settingsProvider(), tray,
        [&nearby = fx.nearbyDevices()] { return nearby.announceExit(); }, [this] { ++quits; });
    QWindow window;

    ControllerFixture() { controller->setupWindow(&window); }
    // Tests compare this count before and after an action, so writes made during setup do not
    // matter.
    qint64 commits() const { return fx.persistence->store().commitCount(); }
};

TEST(WindowController, ADragWritesTheLastGeometryOnceAndClosingWritesAtOnce) {
    ControllerFixture f;
    const qint64 before = f.commits();
    // The last step, i = 60, leaves the window at (160, 110) with size 660 x 610, the values
    // expected in the store below.
    for (int i = 1; i <= 60; ++i) moveAndResize(f.window, {100 + i, 50 + i}, {600 + i, 550 + i});
    // The loop above never returns to the event loop, so a delayed write has had no chance to run
    // yet.
    EXPECT_EQ(f.commits(), before);  // nothing while the moves keep coming
    ASSERT_TRUE(testing::waitUntil([&] { return f.commits() > before; }));
    // Writing at each of the 60 steps would give far more commits than this.
    EXPECT_LE(f.commits() - before, 4);  // x, y, width and height, once each
    WindowGeometry stored = f.fx.persistence->getWindowGeometry();
    EXPECT_EQ(stored.position, QPointF(160, 110));
    EXPECT_EQ(stored.size, QSizeF(660, 610));

    // No tray to hide into: closing quits, and writes where the window is first.
    moveAndResize(f.window, {300, 200}, {700, 650});
    // sendEvent returns only after the handlers have run, so the store can be read next without
    // waiting.
    QCloseEvent close;
    QCoreApplication::sendEvent(&f.window, &close);
    stored = f.fx.persistence->getWindowGeometry();
    EXPECT_EQ(stored.position, QPointF(300, 200));
    EXPECT_EQ(stored.size, QSizeF(700, 650));
    EXPECT_EQ(f.quits, 1);
    // A timer still running here would mean that a delayed write was left pending after the close.
    for (const QTimer* timer : f.controller->findChildren<QTimer*>()) {
        EXPECT_FALSE(timer->isActive());  // nothing left to write later
    }
}

TEST(WindowController, GoneWhileTheExitIsAnnouncedEndsNothing) {
    ControllerFixture f;
    testing::Gate announced;
    // Holds the exit announcement at the gate, which leaves quitApp suspended halfway.
    f.fx.nearbyDevices().slowExit = &announced;
    startDetached(f.controller.get(), f.controller->quitApp(), QStringLiteral("Test"),
                  QStringLiteral("Quitting"));
    // Proves that quitApp has already reached the announcement; otherwise the reset below would
    // not test a quit in progress.
    ASSERT_EQ(f.fx.nearbyDevices().exitAnnouncements, 1);
    // Destroyed while its own coroutine is still waiting. Opening the gate afterwards must not
    // reach the quit callback.
    f.controller.reset();
    announced.open();
    EXPECT_EQ(f.quits, 0);
}

}  // namespace
}  // namespace quendrel
