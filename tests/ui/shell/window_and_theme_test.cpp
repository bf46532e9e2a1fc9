/*
 * Checks which seed colour a theme starts from, how a live theme follows the settings, and how a
 * stored window geometry is restored. The first test calls only static functions; the other two
 * build a ContainerFixture and hand its settings provider or persistence to the objects under
 * test. Each write goes through blockingWait, so it has finished before the next expectation reads
 * its effect.
 */
#include <QWindow>

#include <gtest/gtest.h>

#include "support/state_fixture.h"
#include "state/settings_notifier.h"
#include "theme/theme_controller.h"
#include "tray/tray_helper.h"
#include "util/blocking_wait.h"
#include "window/window_controller.h"
#include "window/window_geometry_service.h"

namespace quendrel {
namespace {

TEST(Theme, TheAccentColourWinsOverTheSystemsColours) {
    const DynamicColors system{QColor(0xFF00AA00), QColor(0xFF0000AA)};
    const QColor accent(0xFFAA0000);
    EXPECT_EQ(ThemeController::selectSeed(accent, system, false), accent);
    EXPECT_EQ(ThemeController::selectSeed(accent, system, true), accent);
    // Without an accent, the dark flag decides which of the two system colours becomes the seed.
    EXPECT_EQ(ThemeController::selectSeed(std::nullopt, system, false), system.light);
    EXPECT_EQ(ThemeController::selectSeed(std::nullopt, system, true), system.dark);
    // With neither an accent nor system colours a fixed fallback seed is expected, compared as
    // ARGB with full alpha.
    EXPECT_EQ(ThemeController::selectSeed(std::nullopt, std::nullopt, true).rgba(), 0xFF2196F3u);
    EXPECT_TRUE(ThemeController::isDark(ThemeMode::dark, false));
    EXPECT_FALSE(ThemeController::isDark(ThemeMode::light, true));
    EXPECT_TRUE(ThemeController::isDark(ThemeMode::system, true));
}

TEST(Theme, FollowsTheSettings) {
    testing::ContainerFixture fx;
    ThemeController theme(fx.container->settingsProvider(), std::nullopt);
    theme.setSystemDark(false);
    const QColor lightPrimary = theme.primary();
    int changes = 0;
    // Connected after setSystemDark, so that call cannot add to the count.
    QObject::connect(&theme, &ThemeController::changed, [&] { ++changes; });
    blockingWait(fx.container->settingsProvider().setThemeMode(ThemeMode::dark));
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(theme.scheme().primary, schemeFromSeed(QColor(0xFF2196F3), true).primary);
    blockingWait(fx.container->settingsProvider().setAlias("Other"));  // no colour change
    // Only the switch to dark counts; the alias write must not emit the signal.
    EXPECT_EQ(changes, 1);
    blockingWait(fx.container->settingsProvider().setThemeMode(ThemeMode::light));
    EXPECT_EQ(theme.primary(), lightPrimary);
}

TEST(WindowController, OpensWhereItWasAndNeverHidesWithoutATray) {
    testing::ContainerFixture fx;
    // Stored before setupWindow runs, because that call is what applies the geometry to the
    // window.
    blockingWait(fx.persistence->storeWindowWidth(700));
    blockingWait(fx.persistence->storeWindowHeight(650));
    blockingWait(fx.persistence->storeWindowX(40));
    blockingWait(fx.persistence->storeWindowY(30));
    WindowGeometryService geometry(*fx.persistence, [] { return QList<QSizeF>{{1920, 1080}}; });
    TrayHelper tray;
    bool announced = false;
    WindowController controller(geometry, fx.container->settingsProvider(), tray,
                                [&announced]() -> QCoro::Task<> {
                                    announced = true;
                                    co_return;
                                });
    QWindow window;
    controller.setupWindow(&window);
    EXPECT_EQ(window.size(), QSize(700, 650));
    EXPECT_EQ(window.position(), QPoint(40, 30));
    EXPECT_EQ(window.minimumSize(), QSize(400, 500));

    // Closing to the tray is on, but there is no tray to come back from.
    ASSERT_TRUE(fx.container->settingsProvider().value().closeToTray);
    // The helper is only constructed here, so this holds even on a machine that has a tray.
    EXPECT_FALSE(tray.available() && tray.shown());
    EXPECT_FALSE(controller.closeHidesWindow());
}

}  // namespace
}  // namespace quendrel
