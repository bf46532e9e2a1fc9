/*
 * Works the list of paired devices inside the whole home window with simulated mouse input: rows
 * are laid out, dragged, deleted and opened for editing. Each test builds a DevicesScreen, which
 * stores its devices first and then switches to the tab, and finds items by their object names.
 * Results are read from two sides, the stored list through storedNames and the drawn one through
 * shownNames. Storing and drawing follow an action with a delay, so the tests wait or spin the
 * event loop before they read.
 */
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "core/platform/platform.h"
#include "core/state/favorites_notifier.h"
#include "core/util/blocking_wait.h"
#include "i18n/locale_settings.h"
#include "support/event_loop.h"
#include "support/home_harness.h"
#include "translations.h"

namespace quendrel {
namespace {

using testing::HomeHarness;
using testing::waitUntil;

// The fingerprint is derived from the id, so devices with different ids never look like the same
// one: id "2" gives "fp-2".
FavoriteDevice paired(const QString& id, const QString& alias) {
    return FavoriteDevice{.id = id,
                          .fingerprint = "fp-" + id,
                          .ip = "127.0.0.2",
                          .port = 53317,
                          .alias = alias,
                          .deviceType = DeviceType::windows};
}

// The home shell on the Devices tab with the devices paired in this order.
struct DevicesScreen {
    HomeHarness h;
    explicit DevicesScreen(QSize size, const QList<FavoriteDevice>& devices = {}) : h(size) {
        for (const FavoriteDevice& device : devices) {
            // Each add is finished before the next begins, so the stored order is the order of the
            // argument. The row numbers used in the tests depend on that.
            blockingWait(h.fx.container->favoritesProvider().dispatch(AddFavoriteAction{device}));
        }
        h.home.changeTab(2);
        // Gives the tab time to create and lay out its rows before a test looks for them.
        testing::spin(50);
    }

    // Reads the display name rather than the alias, so a device renamed by the user appears under
    // its edited alias.
    QStringList storedNames() const {
        QStringList names;
        for (const auto& device : h.fx.container->favoritesProvider().value())
            names << device.displayName();
        return names;
    }
    // The rows as the list draws them, top to bottom.
    QStringList shownNames() const {
        QList<QQuickItem*> labels = h.items("deviceName");
        // Sorted by the position in the scene, because the order of the items in the tree need not
        // be the order on screen.
        std::sort(labels.begin(), labels.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        QStringList names;
        for (QQuickItem* label : labels) {
            if (label->isVisible()) names << label->property("text").toString();
        }
        return names;
    }
    // Finds the row by its index property and searches only inside it, since each row has parts
    // with the same names. Gives null when no row has that index, so callers check the result
    // before using it.
    QQuickItem* rowPart(int row, const char* name) const {
        const QList<QQuickItem*> rows = h.items("reorderableRow");
        for (QQuickItem* r : rows) {
            if (r->property("index").toInt() == row) return h.shownItem(name, r);
        }
        return nullptr;
    }
    QObject* lastView() const { return h.lastView(); }
    QObject* openedView(const char* name) const { return h.openedView(name); }
    void clickIn(QObject* view, const char* name) const {
        auto* item = view ? view->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
        // A failed ASSERT leaves only this helper. The test is marked as failed but goes on with
        // the line after the call.
        ASSERT_NE(item, nullptr) << name;
        h.click(item);
    }
};

TEST(DevicesTab, RowsAreCardsOnlyInWindowsWiderThanTheList) {
    struct Case {
        int width;
        bool cards;
        double sides;
        double above;
    };
    for (const Case& c :
         {Case{500, false, 0, 0}, Case{600, true, 15, 0}, Case{800, true, 15, 15}}) {
        SCOPED_TRACE(c.width);
        DevicesScreen s(QSize(c.width, 700), {paired("1", "Alpha"), paired("2", "Beta")});
        QQuickItem* tab = s.h.shownItem("devicesTab");
        QQuickItem* card = s.rowPart(0, "deviceCard");
        ASSERT_NE(tab, nullptr);
        ASSERT_NE(card, nullptr);
        // Rounded corners are the sign of a card; a row that fills the width has none.
        EXPECT_EQ(card->property("radius").toDouble() > 0, c.cards);
        const QPointF topLeft = card->mapToItem(tab, QPointF(0, 0));
        // The list is at most 540 wide and centred in the tab. In a tab 700 wide it would start at
        // 80, and a card with sides of 15 would start at 95 and be 510 wide. Measuring from the
        // list's edge keeps the cases independent of how much of the window the tab gets.
        const double listWidth = std::min(tab->width(), 540.0);
        const double listLeft = (tab->width() - listWidth) / 2;
        EXPECT_DOUBLE_EQ(topLeft.x() - listLeft, c.sides);
        EXPECT_DOUBLE_EQ(card->width(), listWidth - 2 * c.sides);
        EXPECT_DOUBLE_EQ(topLeft.y(), c.above);
        EXPECT_FALSE(s.h.anyShown("noPairedDevices"));
    }
}

TEST(DevicesTab, TheEmptyTextShowsOnlyWhileNothingIsPaired) {
    DevicesScreen s(QSize(800, 700));
    QQuickItem* empty = s.h.shownItem("noPairedDevices");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->property("text").toString(),
              currentTranslations().devices().noPairedDevices());
    // The list itself is hidden, not just without rows.
    EXPECT_FALSE(s.h.anyShown("pairedDevicesList"));

    // The device is added while the tab is open, so the text has to give way to the list without a
    // change of tab.
    blockingWait(
        s.h.fx.container->favoritesProvider().dispatch(AddFavoriteAction{paired("1", "Alpha")}));
    testing::spin(20);
    EXPECT_FALSE(s.h.anyShown("noPairedDevices"));
    EXPECT_EQ(s.shownNames(), QStringList{"Alpha"});
}

// Drags by the handle with the real mouse: press, move in steps past the drag threshold, release.
void dragHandle(DevicesScreen& s, int row, double rowsDown) {
    QQuickItem* handle = s.rowPart(row, "dragHandle");
    QQuickItem* card = s.rowPart(row, "deviceCard");
    ASSERT_NE(handle, nullptr);
    const QPoint from = testing::centreOf(handle);
    // Counts in whole row steps, the card's height plus 8. A negative value drags upwards.
    const double distance = rowsDown * (card->height() + 8);
    QTest::mousePress(s.h.window, Qt::LeftButton, {}, from);
    // Small steps, as a hand moves: the drag starts a few pixels in.
    const int steps = static_cast<int>(std::abs(distance) / 3);
    for (int i = 1; i <= steps; ++i) {
        // Each position is worked out from the starting point, so the rounding to whole pixels
        // does not add up over the moves.
        QTest::mouseMove(s.h.window, from + QPoint(0, static_cast<int>(distance * i / steps)));
    }
    // Checked before the release, since the marker is there only during the drag.
    EXPECT_TRUE(s.h.anyShown("dropMarker"));
    // Raised while it is held.
    EXPECT_TRUE(waitUntil([&] { return s.h.anyShown("dragShadow"); }));
    // The row's drag is no file drop: the window's drop screen stays away.
    EXPECT_FALSE(s.h.anyShown("dropLayer"));
    QTest::mouseRelease(s.h.window, Qt::LeftButton, {},
                        from + QPoint(0, static_cast<int>(distance)));
}

TEST(DevicesTab, DraggingARowByItsHandleStoresTheNewOrder) {
    struct Case {
        const char* name;
        int row;
        double rowsDown;
        QStringList order;
    };
    // Below the third: dropped at gap 3, the row lands at index 2.
    for (const Case& c : {Case{"first below third", 0, 2.7, {"Beta", "Gamma", "Alpha"}},
                          Case{"third above first", 2, -2.7, {"Gamma", "Alpha", "Beta"}},
                          Case{"middle nudged", 1, 0.3, {"Alpha", "Beta", "Gamma"}}}) {
        SCOPED_TRACE(c.name);
        DevicesScreen s(QSize(800, 700),
                        {paired("1", "Alpha"), paired("2", "Beta"), paired("3", "Gamma")});
        // dragHandle needs the handle, which is there only in this mode.
        ASSERT_TRUE(s.h.devices.dragByHandle());
        dragHandle(s, c.row, c.rowsDown);
        // In place at once, before the stored list comes back.
        QStringList rows;
        for (const auto& row : s.h.devices.rows().rows()) rows << row.name;
        EXPECT_EQ(rows, c.order);
        EXPECT_TRUE(waitUntil([&] { return s.storedNames() == c.order; }));
        // The wait above reports only true or false; this comparison prints both lists when they
        // differ.
        EXPECT_EQ(s.storedNames(), c.order);
        EXPECT_FALSE(s.h.anyShown("dropMarker"));
        // Lets the view catch up with the stored list, which must not disturb the order already
        // shown.
        testing::spin(20);
        EXPECT_EQ(s.shownNames(), c.order);
    }
}

// Phones have no handle: a long press anywhere on the row picks it up, and the release after
// the drag is no tap.
TEST(DevicesTab, OnAPhoneALongPressPicksTheRowUp) {
    // Set before the screen is built and cleared after the inner block has destroyed it, so the
    // screen sees one platform for its whole life and later tests get the real one back.
    overridePlatform(Platform::android);
    {
        DevicesScreen s(QSize(500, 700),
                        {paired("1", "Alpha"), paired("2", "Beta"), paired("3", "Gamma")});
        EXPECT_FALSE(s.h.anyShown("dragHandle"));
        QQuickItem* area = s.rowPart(0, "rowArea");
        QQuickItem* card = s.rowPart(0, "deviceCard");
        ASSERT_NE(area, nullptr);
        const QPoint from = testing::centreOf(s.rowPart(0, "deviceName"));
        QTest::mousePress(s.h.window, Qt::LeftButton, {}, from);
        // The moves may start only once the row is held; before that the long press has not picked
        // it up.
        EXPECT_TRUE(waitUntil([&] { return area->property("held").toBool(); }));
        const double distance = 2.8 * card->height();
        for (int y = 3; y <= distance; y += 3) QTest::mouseMove(s.h.window, from + QPoint(0, y));
        EXPECT_FALSE(s.h.anyShown("dropLayer"));
        QTest::mouseRelease(s.h.window, Qt::LeftButton, {},
                            from + QPoint(0, static_cast<int>(distance)));
        const QStringList order{"Beta", "Gamma", "Alpha"};
        EXPECT_TRUE(waitUntil([&] { return s.storedNames() == order; }));
        // Gives a tap wrongly made out of the release time to open the editor, so that finding no
        // view means something.
        testing::spin(50);
        EXPECT_EQ(s.lastView(), nullptr);
    }
    overridePlatform(std::nullopt);
}

TEST(DevicesTab, DeleteAsksByTheShownNameAndRemovesOnlyOnConfirm) {
    FavoriteDevice renamed = paired("2", "Beta");
    // The edited alias differs from the device's own alias, so the question's title shows which of
    // the two is used.
    renamed.editedAlias = "Desk";
    DevicesScreen s(QSize(800, 700), {paired("1", "Alpha"), renamed});
    const auto& t = currentTranslations();

    QQuickItem* deleteButton = s.rowPart(1, "deleteButton");
    ASSERT_NE(deleteButton, nullptr);
    s.h.click(deleteButton);
    QObject* question = s.openedView("");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->property("title").toString(), t.inbox().deleteNamedQuestion("Desk"));
    EXPECT_EQ(question->property("text").toString(), t.inbox().actionCannotBeUndone());
    // Closing may destroy the question, so the pointer has to clear itself. The wait accepts a
    // destroyed view as well as a hidden one, and keeps the first question from being taken for
    // the second.
    const QPointer<QObject> first(question);
    s.clickIn(question, "cancelButton");
    ASSERT_TRUE(waitUntil([&] { return !first || !first->property("visible").toBool(); }));
    // Cancelling leaves the stored list as it was.
    EXPECT_EQ(s.storedNames(), (QStringList{"Alpha", "Desk"}));

    s.h.click(s.rowPart(1, "deleteButton"));
    question = s.openedView("");
    ASSERT_NE(question, nullptr);
    s.clickIn(question, "okButton");
    EXPECT_TRUE(waitUntil([&] { return s.storedNames() == QStringList{"Alpha"}; }));
    // The removed row's item goes on the next pass of the event loop.
    EXPECT_TRUE(waitUntil([&] { return s.shownNames() == QStringList{"Alpha"}; }));
}

TEST(DevicesTab, AConfirmArrivingAfterTheTabWasLeftRemovesNothing) {
    DevicesScreen s(QSize(800, 700), {paired("1", "Alpha")});
    s.h.click(s.rowPart(0, "deleteButton"));
    QObject* question = s.openedView("");
    ASSERT_NE(question, nullptr);
    // The tab is left while its question is still open.
    s.h.home.changeTab(1);
    // Calls the question's answer directly with yes, as there is no tab left to act on it. The
    // spin afterwards gives a wrong removal time to happen before the list is read.
    QMetaObject::invokeMethod(question, "answer", Q_ARG(QVariant, true));
    testing::spin(50);
    EXPECT_EQ(s.storedNames(), QStringList{"Alpha"});
}

TEST(DevicesTab, ATapOpensTheEditorAndOkStoresItsChanges) {
    DevicesScreen s(QSize(800, 700), {paired("1", "Alpha"), paired("2", "Beta")});
    // The click goes to the name, which is no button, so it is the row that takes the tap.
    s.h.click(s.rowPart(1, "deviceName"));
    QObject* editor = s.openedView("editPairedDeviceDialog");
    ASSERT_NE(editor, nullptr);
    // Uploads are allowed to begin with, so one click turns them off.
    s.clickIn(editor, "allowUploadBox");
    s.clickIn(editor, "okButton");
    EXPECT_TRUE(waitUntil(
        [&] { return !s.h.fx.container->favoritesProvider().value().at(1).allowUpload; }));
    // Only the edited device changes; its neighbour keeps the permission, and the order and names
    // stay.
    EXPECT_TRUE(s.h.fx.container->favoritesProvider().value().at(0).allowUpload);
    EXPECT_EQ(s.storedNames(), (QStringList{"Alpha", "Beta"}));
}

}  // namespace
}  // namespace quendrel
