/*
 * Tests the rules for a window's size and position, first as plain functions and then through the
 * service that stores them. A stored position counts only when it lies on a display, and the
 * stored size depends on it. The service tests write through blockingWait and read back from the
 * same persistence object.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/util/blocking_wait.h"
#include "support/store_fixture.h"
#include "ui/window/window_geometry_service.h"
#include "ui/window/window_placement.h"

namespace quendrel {
namespace {

// The whole display, used for position checks; the default size is worked out from a separate,
// smaller area such as 1920 x 1040.
const QList<QSizeF> oneDisplay = {{1920, 1080}};

TEST(WindowPlacement, DefaultSizeFollowsTheDisplay) {
    EXPECT_EQ(defaultWindowSize({1920, 1040}), QSizeF(620, 860));
    // The height is cut from 860 to the 728 available, while the width of 620 still fits.
    EXPECT_EQ(defaultWindowSize({1366, 728}), QSizeF(620, 728));
    // The minimum of 400 x 500 wins over the available space.
    EXPECT_EQ(defaultWindowSize({320, 480}), QSizeF(400, 500));  // wider than a tiny display
}

TEST(WindowPlacement, StoredGeometryIsUsedOnlyWhenItsPositionIsOnADisplay) {
    struct Case {
        const char* name;
        WindowGeometry stored;
        QSizeF size;
        std::optional<QPointF> position;
    };
    // Without a usable position the stored size is dropped too and the default returns; a position
    // without a size is kept and gets the default size.
    const Case cases[] = {
        {"nothing stored", {}, {620, 860}, std::nullopt},
        {"position and size", {QSizeF(800, 600), QPointF(100, 50)}, {800, 600}, QPointF(100, 50)},
        {"off every display", {QSizeF(800, 600), QPointF(5000, 50)}, {620, 860}, std::nullopt},
        {"negative position", {QSizeF(800, 600), QPointF(-10, 50)}, {620, 860}, std::nullopt},
        {"size without position", {QSizeF(800, 600), std::nullopt}, {620, 860}, std::nullopt},
        {"position without size", {std::nullopt, QPointF(10, 10)}, {620, 860}, QPointF(10, 10)},
    };
    for (const auto& c : cases) {
        const WindowPlacement placement = placeWindow(c.stored, {1920, 1040}, oneDisplay);
        EXPECT_EQ(placement.size, c.size) << c.name;
        EXPECT_EQ(placement.position, c.position) << c.name;
    }
}

TEST(WindowPlacement, DisplaysSideBySide) {
    const QList<QSizeF> two = {{1920, 1080}, {1280, 1440}};
    // The widths add up to 3200, so x = 3000 lies on the second display, whose height of 1440 also
    // admits y = 1300.
    EXPECT_TRUE(isWindowPositionVisible(QPointF(3000, 1300), two));
    // The right edge is exclusive: 3200 is the first x past both displays.
    EXPECT_FALSE(isWindowPositionVisible(QPointF(3200, 10), two));
    // The bottom edge is exclusive too, so y = 1080 is already outside.
    EXPECT_FALSE(isWindowPositionVisible(QPointF(1919, 1080), {{1920, 1080}}));
    EXPECT_FALSE(isWindowPositionVisible(std::nullopt, two));
}

TEST(WindowGeometryService, PositionsAreKeptOnlyOnADisplay) {
    testing::StoreFixture fx;
    auto persistence = fx.open();
    WindowGeometryService service(*persistence, [] { return oneDisplay; });
    blockingWait(service.saveWindowGeometry(QPointF(5000, 10), QSizeF(700, 700)));
    EXPECT_FALSE(persistence->getWindowGeometry().size);  // not even the size

    blockingWait(service.saveWindowGeometry(QPointF(10, 20), QSizeF(700, 650)));
    blockingWait(service.saveWindowPosition(QPointF(-50, 20)));  // keeps the last position
    // Saved on its own, so the rejected position before it does not hold back the size.
    blockingWait(service.saveWindowSize(QSizeF(710, 660)));
    const WindowGeometry stored = persistence->getWindowGeometry();
    EXPECT_EQ(stored.position, QPointF(10, 20));
    EXPECT_EQ(stored.size, QSizeF(710, 660));

    // Where the window system hides positions, only sizes are kept.
    WindowGeometryService sizesOnly(
        *persistence, [] { return oneDisplay; }, false);
    // The position (30, 40) is on the display, so only the `false` passed above can be the reason
    // it is not stored.
    blockingWait(sizesOnly.saveWindowGeometry(QPointF(30, 40), QSizeF(720, 670)));
    EXPECT_EQ(persistence->getWindowGeometry().position, QPointF(10, 20));
    EXPECT_EQ(persistence->getWindowGeometry().size, QSizeF(720, 670));
}

}  // namespace
}  // namespace quendrel
