/*
 * Exercises the Inbox tab inside a test home shell and checks what a user would find there: sender
 * chips, rows or grid cells, the selection sheet, the receive card and the lock button. Each test
 * builds its own InboxScreen, puts state in through the container's providers, acts with clicks,
 * presses and keys, then finds items by object name and reads their properties. The view catches
 * up with the providers through the event loop, so a test waits for the rows or chips it needs
 * before it touches them. Dialogs and snack bars are recorded and answered by h.dialogs, and an
 * answer has to be set before the click that asks for it.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include "core/records/favorite_device.h"
#include "core/state/favorites_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "support/event_loop.h"
#include "support/home_harness.h"
#include "support/overlay_probe.h"

namespace quendrel {
namespace {

using testing::HomeHarness;
using testing::waitUntil;
using Kind = FakeDialogService::Kind;

// Runs the event loop for a short fixed spell. It serves where there is no condition to wait for:
// to let a layout come to rest before a press, or to give an unwanted change time to show before a
// test asserts that nothing changed.
void settle() {
    testing::spin(30);
}

// The home shell on its Inbox tab, in a list or a grid, with what the tab opened recorded.
struct InboxScreen {
    HomeHarness h;
    // Paths handed to the openPath hook, in the order they came. A test that expects no file to
    // open checks that this is still empty.
    QStringList opened;

    // The default width of 620 is also the narrow case of the grid test, where three columns are
    // expected.
    explicit InboxScreen(QSize size = QSize(620, 860), bool grid = false, bool dark = false)
        : h(size, dark) {
        // Waits for the setting to be stored before the tab is brought up, so the tab starts in
        // the wanted layout.
        blockingWait(h.fx.container->settingsProvider().set(setting::gridView, grid));
        InboxActionContext hooks;
        // The hook captures this, so a screen has to stay where it was built: a copy or a move
        // would leave the hook writing to the old object.
        hooks.openPath = [this](QString path) { opened << path; };
        h.inbox.setActionHooks(hooks);
        h.home.changeTab(0);
    }

    // Adds a history entry alone and writes no file to disk. Each entry is 2048 bytes, which is
    // why the subtitles read "2 KB". An entry without a fingerprint is shown under "This Device".
    // Note the order of the arguments: the fingerprint comes before the alias here, while addEntry
    // takes the alias first.
    void receive(const QString& name, std::optional<QString> fingerprint = std::nullopt,
                 std::optional<QString> alias = std::nullopt) {
        blockingWait(h.fx.container->receiveHistoryProvider().addEntry(
            alias, name, 2048, FileType::text, fingerprint));
    }
    // The fingerprint ties a paired device to the files and sessions it sends, so it must equal
    // the one given to receive. The other ids are derived from it: "laptop" gives "laptop-id" and
    // "laptop-pair".
    void pair(const QString& fingerprint, const QString& alias,
              std::optional<QString> editedAlias = std::nullopt) {
        blockingWait(h.fx.container->favoritesProvider().dispatch(AddFavoriteAction{FavoriteDevice{
            .id = fingerprint + QStringLiteral("-id"),
            .fingerprint = fingerprint,
            .ip = QStringLiteral("127.0.0.9"),
            .port = 1,
            .alias = alias,
            .deviceType = DeviceType::windows,
            .pairId = fingerprint + QStringLiteral("-pair"),
            .editedAlias = editedAlias,
        }}));
    }

    // Keeps the items that Qt Quick counts as visible, which takes hidden parents into account but
    // not opacity or being scrolled out of view. The result is in the order h.items gives, not
    // sorted by position.
    QList<QQuickItem*> shown(const char* name) const {
        QList<QQuickItem*> found;
        for (QQuickItem* item : h.items(name)) {
            if (item->isVisible()) found << item;
        }
        return found;
    }
    // The tests compare this list exactly, so both the wording and the order of the chips matter.
    QStringList chipLabels() const {
        QStringList labels;
        for (QQuickItem* chip : shown("chipLabel")) labels << chip->property("text").toString();
        return labels;
    }
    // Looks for the label as displayed, so a paired device is found by its edited name. Gives null
    // when no visible chip has that label; callers wait for the rows first so that the chip
    // exists.
    QQuickItem* chip(const QString& label) const {
        for (QQuickItem* chip : shown("chipLabel")) {
            if (chip->property("text").toString() == label) return chip;
        }
        return nullptr;
    }
    // The rows on screen, top to bottom, by file name.
    QStringList rowNames() const {
        // The order in which a view's items are found need not be their order on screen, so they
        // are sorted by scene position. Only y is compared, which settles the order in a list,
        // where no two rows share a height.
        QList<QQuickItem*> rows = shown("rowFileName");
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        QStringList names;
        for (QQuickItem* row : rows) names << row->property("text").toString();
        return names;
    }
    // Gives null while the row has not been made yet, which lets a test poll with it.
    QQuickItem* row(const QString& fileName) const {
        for (QQuickItem* row : shown("inboxListRow")) {
            if (row->property("fileName").toString() == fileName) return row;
        }
        return nullptr;
    }
    // Holds the button down while the event loop runs, since the timer behind a long press can
    // only fire from there. The hold must outlast the view's long-press time; a shorter one would
    // count as a tap and open the file.
    void longPress(QQuickItem* item) const {
        const QPoint at = testing::centreOf(item);
        QTest::mousePress(h.window, Qt::LeftButton, {}, at);
        testing::spin(1200);
        QTest::mouseRelease(h.window, Qt::LeftButton, {}, at);
    }
    // Gives an empty string when the item is not shown, so it can be polled before the item
    // exists, and a match with a non-empty text also proves that the item is visible.
    QString text(const char* name) const {
        QQuickItem* item = h.shownItem(name);
        return item ? item->property("text").toString() : QString();
    }
};

TEST(InboxTab, AnEmptyHistoryShowsTheStartChipAndTheEmptyState) {
    InboxScreen s;
    ASSERT_TRUE(waitUntil([&] { return s.h.shown("inboxEmptyState"); }));
    EXPECT_EQ(s.chipLabels(), QStringList{"Start using Quendrel!"});
    EXPECT_TRUE(s.h.items("senderChip").value(0)->property("selected").toBool());
    EXPECT_TRUE(s.shown("countBadge").isEmpty());
    ASSERT_NE(s.h.shownItem("markAllReadButton"), nullptr);
    EXPECT_FALSE(s.h.shownItem("markAllReadButton")->isEnabled());
    // Nothing below the header scrolls.
    QQuickItem* list = s.h.item("inboxList");
    // The half pixel allows for rounding in the layout.
    EXPECT_LE(list->property("contentHeight").toDouble(), list->height() + 0.5);
}

TEST(InboxTab, SendersBecomeChipsAndAChipChoosesWhoseFilesShow) {
    InboxScreen s;
    // The alias and the edited alias differ so that the chip's label shows which of the two was
    // used.
    s.pair(QStringLiteral("laptop"), QStringLiteral("Laptop"), QStringLiteral("Work laptop"));
    // No fingerprint and no alias: this entry stands for a file of this device itself.
    s.receive(QStringLiteral("mine.txt"));
    s.receive(QStringLiteral("a.txt"), QStringLiteral("phone"), QStringLiteral("Phone"));
    s.receive(QStringLiteral("b.txt"), QStringLiteral("laptop"), QStringLiteral("Laptop"));
    s.receive(QStringLiteral("c.txt"), QStringLiteral("phone"), QStringLiteral("Phone"));
    ASSERT_TRUE(waitUntil([&] { return s.rowNames().size() == 4; }));
    // The paired sender first under its edited name, the others by their newest file, this
    // device last.
    EXPECT_EQ(s.chipLabels(), (QStringList{"All", "Work laptop", "Phone", "This Device"}));
    // Newest first, the reverse of the order in which they were received.
    EXPECT_EQ(s.rowNames(), (QStringList{"c.txt", "b.txt", "a.txt", "mine.txt"}));
    QQuickItem* subtitle = s.row(QStringLiteral("c.txt"))->findChild<QQuickItem*>("rowSubtitle");
    // With every sender in view the subtitle opens with the sender's name, followed by the size,
    // 2048 bytes as "2 KB".
    EXPECT_TRUE(subtitle->property("text").toString().startsWith("Phone • 2 KB • "))
        << subtitle->property("text").toString().toStdString();

    s.h.click(s.chip(QStringLiteral("Phone")));
    ASSERT_TRUE(waitUntil([&] { return s.rowNames().size() == 2; }));
    EXPECT_EQ(s.rowNames(), (QStringList{"c.txt", "a.txt"}));
    subtitle = s.row(QStringLiteral("a.txt"))->findChild<QQuickItem*>("rowSubtitle");
    // With one sender chosen the name would be the same on each row, so the subtitle starts at the
    // size.
    EXPECT_TRUE(subtitle->property("text").toString().startsWith("2 KB • "));

    // The choice outlives a visit to another tab and files arriving from others.
    s.h.home.changeTab(1);
    settle();
    // Arrives while the Inbox is not the current tab. Had the choice been lost, all five files
    // would show below instead of the phone's two.
    s.receive(QStringLiteral("d.txt"), QStringLiteral("laptop"), QStringLiteral("Laptop"));
    s.h.home.changeTab(0);
    settle();
    EXPECT_EQ(s.rowNames(), (QStringList{"c.txt", "a.txt"}));

    // Once the chosen sender's files are gone, every sender shows again.
    blockingWait(s.h.fx.container->receiveHistoryProvider().removeEntries(
        [](const HistoryEntry& e) { return e.fingerprint == QStringLiteral("phone"); }));
    // Five entries less the phone's two leave mine.txt, b.txt and d.txt.
    ASSERT_TRUE(waitUntil([&] { return s.rowNames().size() == 3; }));
    EXPECT_EQ(s.chipLabels(), (QStringList{"All", "Work laptop", "This Device"}));
    EXPECT_TRUE(s.h.items("senderChip").value(0)->property("selected").toBool());
}

TEST(InboxTab, OneSenderHasNoAllChipAndNoNameInTheSubtitles) {
    InboxScreen s;
    s.receive(QStringLiteral("a.txt"), QStringLiteral("phone"), QStringLiteral("Phone"));
    ASSERT_TRUE(waitUntil([&] { return s.rowNames().size() == 1; }));
    // An "All" chip would show the same files as the only sender's, so that sender's chip stands
    // alone and is selected from the start.
    EXPECT_EQ(s.chipLabels(), QStringList{"Phone"});
    EXPECT_TRUE(s.h.items("senderChip").value(0)->property("selected").toBool());
    EXPECT_TRUE(s.text("rowSubtitle").startsWith("2 KB • "));
    ASSERT_EQ(s.shown("countBadge").size(), 1);
}

TEST(InboxTab, TappingOpensTheFileAndClearsItsUnreadMark) {
    InboxScreen s;
    s.receive(QStringLiteral("a.txt"), QStringLiteral("phone"), QStringLiteral("Phone"));
    ASSERT_TRUE(waitUntil([&] { return s.row(QStringLiteral("a.txt")) != nullptr; }));
    settle();
    QQuickItem* dot = s.row(QStringLiteral("a.txt"))->findChild<QQuickItem*>("unreadDot");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->property("unread").toBool(), true);
    // Clicks the file name within the row, the same target that selects instead of opening once a
    // selection is under way.
    s.h.click(s.row(QStringLiteral("a.txt"))->findChild<QQuickItem*>("rowFileName"));
    ASSERT_TRUE(waitUntil([&] { return !s.opened.isEmpty(); }));
    const QString folder = s.h.fx.container->settingsProvider().value().uploadPath;
    // The entry holds no path of its own in this test, so the expected one is the upload folder
    // from the settings joined with the file name.
    EXPECT_EQ(s.opened, QStringList{QDir(folder).filePath("a.txt")});
    // Reads the dot found before the tap, so this relies on the row being updated in place and not
    // rebuilt.
    ASSERT_TRUE(waitUntil([&] { return !dot->property("unread").toBool(); }));
    // The mark has to be gone from the stored history too, not just from the row.
    EXPECT_FALSE(s.h.fx.container->receiveHistoryProvider().value().at(0)->unread);
}

// A picture received under the name of one shown before: the row's preview is the new
// picture, not the one Qt Quick's image cache kept for the same file.
TEST(InboxTab, APictureThatReplacesAnotherOfTheSameNameShowsItsOwnPreview) {
    InboxScreen s;
    // Without previews there would be no picture to compare, so the setting is checked before
    // anything else.
    ASSERT_TRUE(s.h.fx.container->settingsProvider().value().filePreviews);
    const QString folder = s.h.fx.container->settingsProvider().value().uploadPath;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath("photo.png");
    // The colour in the middle of the row's preview once it has faded in.
    const auto previewColour = [&]() -> std::optional<QColor> {
        QQuickItem* row = s.row(QStringLiteral("photo.png"));
        QQuickItem* preview = row ? row->findChild<QQuickItem*>("thumbnailPreview") : nullptr;
        // Gives no colour until the preview has status 1 and full opacity. A pixel taken during
        // the fade would be mixed with what lies beneath and match neither picture.
        if (!preview || preview->property("status").toInt() != 1 || preview->opacity() < 1)
            return std::nullopt;
        const QPointF centre =
            preview->mapToScene(QPointF(preview->width() / 2, preview->height() / 2));
        const QImage shot = s.h.window->grabWindow();
        // The grab is in device pixels while scene positions are not, so the point is scaled: at a
        // ratio of 2, a centre of (30, 40) is read at pixel (60, 80).
        const qreal ratio = shot.devicePixelRatio();
        return shot.pixelColor((centre * ratio).toPoint());
    };
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        SCOPED_TRACE(colour.name().toStdString());
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(colour);
        // The picture on disk is swapped before the entry is added, so whatever loads the preview
        // in answer to the new entry finds the new file.
        QFile::remove(path);
        ASSERT_TRUE(picture.save(path));
        // Taken before the entry is added, so that a clear caused by this very arrival can be told
        // from an earlier one.
        const int clearsBefore = s.h.fx.imageCache.clears;
        blockingWait(s.h.fx.container->receiveHistoryProvider().addEntry(
            QStringLiteral("Phone"), QStringLiteral("photo.png"), 100, FileType::image,
            std::nullopt));
        // The program's own preview cache is the container's: what the history clears there is
        // cleared in the window's too.
        if (s.h.fx.imageCache.clears != clearsBefore) s.h.thumbnails->clear();
        // Declared outside the wait so that the failure message can name the last colour seen.
        std::optional<QColor> shown;
        EXPECT_TRUE(waitUntil([&] {
            shown = previewColour();
            return shown && *shown == colour;
        })) << (shown ? shown->name().toStdString() : "no preview");
    }
    // Two arrivals under one name, one clear: the second replaces a file already in the history,
    // the first has nothing to replace.
    EXPECT_EQ(s.h.fx.imageCache.clears, 1);
}

TEST(InboxTab, MarkAllReadCountsWhatWasUnreadInView) {
    InboxScreen s;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        s.receive(QString::fromLatin1(name), QStringLiteral("phone"), QStringLiteral("Phone"));
    }
    // A file from another sender, left out of view by the chip below, shows whether the button
    // reaches past what is in view.
    s.receive(QStringLiteral("d.txt"), QStringLiteral("tablet"), QStringLiteral("Tablet"));
    ASSERT_TRUE(waitUntil([&] { return s.rowNames().size() == 4; }));
    s.h.click(s.chip(QStringLiteral("Phone")));
    ASSERT_TRUE(waitUntil([&] { return s.rowNames().size() == 3; }));
    s.h.click(s.h.shownItem("markAllReadButton"));
    ASSERT_TRUE(waitUntil([&] { return s.h.dialogs.count(Kind::infoSnackBar) == 1; }));
    EXPECT_EQ(s.h.dialogs.callsOf(Kind::infoSnackBar)[0].title, "(3) Marked as read");
    // The button follows the files in view: it goes off although the tablet's file is still
    // unread.
    ASSERT_TRUE(waitUntil([&] { return !s.h.shownItem("markAllReadButton")->isEnabled(); }));
    // The tablet's file stays unread.
    int unread = 0;
    // Adds each entry's flag as 0 or 1, so the sum is the number of unread entries across all
    // senders.
    for (const auto& e : s.h.fx.container->receiveHistoryProvider().value()) unread += e->unread;
    EXPECT_EQ(unread, 1);
}

TEST(InboxTab, ALongPressSelectsAndTheSheetFollowsTheSelection) {
    InboxScreen s;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        s.receive(QString::fromLatin1(name), QStringLiteral("phone"), QStringLiteral("Phone"));
    }
    ASSERT_TRUE(waitUntil([&] { return s.rowNames().size() == 3; }));
    settle();
    EXPECT_EQ(s.shown("historyMenuButton").size(), 3);
    EXPECT_TRUE(s.shown("selectionMarker").isEmpty());

    s.longPress(s.row(QStringLiteral("b.txt")));
    ASSERT_TRUE(waitUntil([&] { return s.h.shown("selectionSheet"); }));
    // The title is compared exactly, its two closing spaces included.
    EXPECT_EQ(s.text("selectionTitle"), "1 of 3 selected  ");
    EXPECT_EQ(s.h.inbox.selectedIds().size(), 1);
    EXPECT_TRUE(s.shown("historyMenuButton").isEmpty());
    // While selecting, each row carries a marker in place of its menu button, the unselected rows
    // too.
    EXPECT_EQ(s.shown("selectionMarker").size(), 3);
    EXPECT_TRUE(s.row(QStringLiteral("b.txt"))->property("selected").toBool());
    // A tap now selects instead of opening.
    s.h.click(s.row(QStringLiteral("a.txt"))->findChild<QQuickItem*>("rowFileName"));
    ASSERT_TRUE(waitUntil([&] { return s.text("selectionTitle") == "2 of 3 selected  "; }));
    EXPECT_TRUE(s.opened.isEmpty());
    s.h.click(s.h.shownItem("selectAllLink"));
    ASSERT_TRUE(waitUntil([&] { return s.text("selectionTitle") == "3 of 3 selected  "; }));

    // Deleting asks first; no keeps the selection, yes removes the files.
    s.h.dialogs.answerConfirm(false);
    s.h.click(s.h.shownItem("deleteSelectionButton"));
    ASSERT_TRUE(waitUntil([&] { return s.h.dialogs.count(Kind::confirm) == 1; }));
    // The dialog count rises as soon as the question is put, so the answer still needs time to
    // take effect before the test can say that nothing was deleted.
    settle();
    EXPECT_TRUE(s.h.shown("selectionSheet"));
    EXPECT_EQ(s.rowNames().size(), 3);
    s.h.dialogs.answerConfirm(true);
    s.h.click(s.h.shownItem("deleteSelectionButton"));
    ASSERT_TRUE(waitUntil([&] { return s.h.shown("inboxEmptyState"); }));
    ASSERT_TRUE(waitUntil([&] { return !s.h.shown("selectionSheet"); }));
    // Index 1 is the second question, the one answered with yes; the refused one is at index 0.
    EXPECT_EQ(s.h.dialogs.callsOf(Kind::confirm)[1].title, "Delete selected?");
    EXPECT_EQ(s.h.dialogs.callsOf(Kind::infoSnackBar).back().title, "(3) Deleted permanently");
}

TEST(InboxTab, TheSheetClosesByItsButtonByDraggingAndByTheLastDeselection) {
    InboxScreen s;
    for (const char* name : {"a.txt", "b.txt"}) {
        s.receive(QString::fromLatin1(name), QStringLiteral("phone"), QStringLiteral("Phone"));
    }
    ASSERT_TRUE(waitUntil([&] { return s.rowNames().size() == 2; }));
    settle();
    // Returns the result of the wait instead of asserting, so each caller can stop the test with
    // its own ASSERT_TRUE.
    const auto startSelecting = [&] {
        s.longPress(s.row(QStringLiteral("a.txt")));
        return waitUntil([&] { return s.h.shown("selectionSheet"); });
    };

    ASSERT_TRUE(startSelecting());
    s.h.click(s.h.shownItem("closeSelectionButton"));
    ASSERT_TRUE(waitUntil([&] { return !s.h.shown("selectionSheet"); }));
    // Closing the sheet must clear the selection as well, or the next long press would start from
    // a stale one.
    EXPECT_TRUE(s.h.inbox.selectedIds().isEmpty());

    ASSERT_TRUE(startSelecting());
    QQuickItem* sheet = s.h.shownItem("selectionSheet");
    QPoint at = testing::centreOf(sheet->findChild<QQuickItem*>("selectionTitle")) + QPoint(0, 20);
    QTest::mousePress(s.h.window, Qt::LeftButton, {}, at);
    // Seven moves of 10 take the pointer 70 down from where it was pressed. The event loop runs
    // between them, so the sheet sees a gradual drag rather than one jump.
    for (int i = 0; i < 7; ++i) {
        at.ry() += 10;
        QTest::mouseMove(s.h.window, at);
        testing::spin(10);
    }
    QTest::mouseRelease(s.h.window, Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitUntil([&] { return !s.h.shown("selectionSheet"); }));
    EXPECT_FALSE(s.h.inbox.selectionMode());

    ASSERT_TRUE(startSelecting());
    // The long press selected this one row, so clicking its marker leaves nothing selected, and
    // that alone must end the mode.
    s.h.click(s.row(QStringLiteral("a.txt"))->findChild<QQuickItem*>("selectionMarker"));
    ASSERT_TRUE(waitUntil([&] { return !s.h.shown("selectionSheet"); }));
    EXPECT_FALSE(s.h.inbox.selectionMode());
}

// Escape ends the selection as the sheet's close button does; over an open dialog it closes
// the dialog alone.
TEST(InboxTab, EscapeEndsTheSelectionUnlessADialogIsOpen) {
    InboxScreen s;
    // Key events go to the active window, so it is made active before Escape is sent.
    ASSERT_TRUE(s.h.activate());
    s.receive(QStringLiteral("a.txt"), QStringLiteral("phone"), QStringLiteral("Phone"));
    ASSERT_TRUE(waitUntil([&] { return s.rowNames().size() == 1; }));
    settle();
    s.longPress(s.row(QStringLiteral("a.txt")));
    ASSERT_TRUE(waitUntil([&] { return s.h.shown("selectionSheet"); }));

    // Kept in a variable so that the test can see when the dialog is answered. It has to be an
    // open view for Escape to close, which the next check confirms.
    auto question = s.h.tabDialogs.confirm(QStringLiteral("Delete?"), std::nullopt);
    ASSERT_NE(s.h.openedView(""), nullptr);
    QTest::keyClick(s.h.window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return question.isReady(); }));
    // Gives the same key press time to reach the selection too, which would be the mistake this
    // test looks for.
    settle();
    EXPECT_TRUE(s.h.inbox.selectionMode());

    // With the dialog gone, the same key now belongs to the selection.
    QTest::keyClick(s.h.window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !s.h.shown("selectionSheet"); }));
    EXPECT_FALSE(s.h.inbox.selectionMode());
}

// In both themes the sheet has an edge against the page, its link reads as body text does, and
// the floating button stands clear of it.
TEST(InboxTab, TheSelectionSheetStandsOutAndClearsTheFloatingButton) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        InboxScreen s(QSize(620, 860), false, dark);
        s.receive(QStringLiteral("a.txt"), QStringLiteral("phone"), QStringLiteral("Phone"));
        ASSERT_TRUE(waitUntil([&] { return s.rowNames().size() == 1; }));
        settle();
        s.longPress(s.row(QStringLiteral("a.txt")));
        ASSERT_TRUE(waitUntil([&] { return s.h.shown("selectionSheet"); }));
        // Lets the sheet finish opening; its position and the button's are measured below and
        // would be wrong while either still moves.
        settle();
        QQuickItem* sheet = s.h.shownItem("selectionSheet");
        QQuickItem* link = s.h.shownItem("selectAllLink");
        QQuickItem* button = s.h.shownItem("floatingButton");
        ASSERT_TRUE(sheet && link && button);
        const QColor sheetColor = sheet->property("color").value<QColor>();
        // Compares lightness without regard to sign, so the sheet may be the lighter or the darker
        // of the two in either theme.
        EXPECT_GE(std::abs(testing::toneOf(sheetColor) - testing::toneOf(s.h.theme.background())),
                  40);
        // 4.5 to 1 is the least contrast WCAG asks of normal text.
        EXPECT_GE(testing::contrastOf(link->property("color").value<QColor>(), sheetColor), 4.5);
        const QRectF sheetRect =
            sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()));
        const QRectF buttonRect =
            button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        EXPECT_FALSE(sheetRect.intersects(buttonRect));
        // Scene y grows downwards, so this also requires the button to be above the sheet: a
        // button ending at 700 needs the sheet to start at 708 or lower.
        EXPECT_GE(sheetRect.top() - buttonRect.bottom(), 8);
    }
}

// A selected grid cell's tile drops its colour; the cell still shows as a card.
TEST(InboxTab, ASelectedGridCellKeepsItsCard) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        InboxScreen s(QSize(620, 860), true, dark);
        s.receive(QStringLiteral("a.txt"), QStringLiteral("phone"), QStringLiteral("Phone"));
        ASSERT_TRUE(waitUntil([&] { return s.h.shownItem("inboxFileCard") != nullptr; }));
        settle();
        s.longPress(s.h.shownItem("inboxFileCard"));
        // Waits on the model's selection, since it is the selected state of the cell that is
        // examined next.
        ASSERT_TRUE(waitUntil([&] { return s.h.inbox.selectedIds().size() == 1; }));
        settle();
        // What the card draws: its touch surface's background, beneath the tile.
        QQuickItem* touch = s.h.shownItem("inboxFileCard")->childItems().value(0);
        ASSERT_NE(touch, nullptr);
        auto* drawn = touch->property("background").value<QQuickItem*>();
        ASSERT_NE(drawn, nullptr);
        const QColor card = drawn->property("color").value<QColor>();
        // Checked before the tone, because a see-through colour could differ in tone from the page
        // and still not show as a card.
        EXPECT_GE(card.alphaF(), 0.99);
        EXPECT_GE(std::abs(testing::toneOf(card) - testing::toneOf(s.h.theme.background())), 5);
    }
}

TEST(InboxTab, ChoosingASenderEndsTheSelection) {
    InboxScreen s;
    s.receive(QStringLiteral("a.txt"), QStringLiteral("phone"), QStringLiteral("Phone"));
    s.receive(QStringLiteral("b.txt"), QStringLiteral("tablet"), QStringLiteral("Tablet"));
    ASSERT_TRUE(waitUntil([&] { return s.rowNames().size() == 2; }));
    settle();
    s.longPress(s.row(QStringLiteral("a.txt")));
    ASSERT_TRUE(waitUntil([&] { return s.h.shown("selectionSheet"); }));
    s.h.click(s.chip(QStringLiteral("Tablet")));
    ASSERT_TRUE(waitUntil([&] { return !s.h.shown("selectionSheet"); }));
    // The sheet may close before the rows are filtered, so the rows get a wait of their own, and a
    // failure prints those found.
    EXPECT_TRUE(waitUntil([&] { return s.rowNames() == QStringList{"b.txt"}; }))
        << s.rowNames().join(u' ').toStdString();
    EXPECT_TRUE(s.h.inbox.selectedIds().isEmpty());
}

// A file that arrives again under its name takes the place of the one selected.
TEST(InboxTab, SharingASelectionWhoseFileWasReplacedSaysSoAndEndsIt) {
    InboxScreen s;
    s.receive(QStringLiteral("a.txt"), QStringLiteral("phone"), QStringLiteral("Phone"));
    s.receive(QStringLiteral("b.txt"), QStringLiteral("phone"), QStringLiteral("Phone"));
    ASSERT_TRUE(waitUntil([&] { return s.rowNames().size() == 2; }));
    settle();
    s.longPress(s.row(QStringLiteral("a.txt")));
    ASSERT_TRUE(waitUntil([&] { return s.h.shown("selectionSheet"); }));
    // The selection is held by id, not by name. The new a.txt is another entry, so the selected id
    // no longer matches anything although a row with that name is still on screen.
    s.receive(QStringLiteral("a.txt"), QStringLiteral("phone"), QStringLiteral("Phone"));
    settle();
    s.h.click(s.h.shownItem("shareSelectionButton"));
    ASSERT_TRUE(waitUntil([&] { return !s.h.shown("selectionSheet"); }));
    // The sheet has already closed by now, so the message must have been given by then, and only
    // once.
    ASSERT_EQ(s.h.dialogs.count(Kind::errorSnackBar), 1);
    EXPECT_EQ(s.h.dialogs.callsOf(Kind::errorSnackBar)[0].title,
              "A selected file is no longer in the Inbox");
}

// Counts columns by the distinct left edges of the cells. Eight files fill at least one full row
// in both cases: three columns hold them as 3, 3 and 2, four columns as 4 and 4.
TEST(InboxTab, TheGridHasAsManyColumnsAsTheWindowAllows) {
    struct Case {
        int width;
        int columns;
    };
    for (const Case& c : {Case{620, 3}, Case{1100, 4}}) {
        InboxScreen s(QSize(c.width, 860), true);
        for (int i = 0; i < 8; ++i) {
            s.receive(QStringLiteral("f%1.txt").arg(i), QStringLiteral("phone"),
                      QStringLiteral("Phone"));
        }
        ASSERT_TRUE(waitUntil([&] { return s.shown("inboxGridCell").size() == 8; })) << c.width;
        QSet<int> columns;
        for (QQuickItem* cell : s.shown("inboxGridCell")) {
            // Rounded, so that cells of one column whose positions differ by a fraction of a pixel
            // count once.
            columns.insert(qRound(cell->mapToScene({0, 0}).x()));
        }
        EXPECT_EQ(columns.size(), c.columns) << c.width;
        EXPECT_FALSE(s.h.anyShown("inboxListRow"));
        // The cells are square.
        QQuickItem* cell = s.shown("inboxGridCell").value(0);
        EXPECT_NEAR(cell->width(), cell->height(), 0.5);
    }
}

TEST(InboxTab, TheReceiveCardShowsTheUploadAndItsCancelStopsIt) {
    InboxScreen s;
    s.pair(QStringLiteral("laptop"), QStringLiteral("Laptop"), QStringLiteral("Work laptop"));
    settle();
    // Without a session the card is folded to no height, not removed, so it is fetched with item
    // and measured.
    EXPECT_LT(s.h.item("receiveSessionCard")->height(), 1);
    ReceiveSessionState session{
        .sessionId = QStringLiteral("s1"),
        .status = SessionStatus::sending,
        .sender =
            Device{.fingerprint = QStringLiteral("laptop"), .alias = QStringLiteral("Laptop")},
    };
    const auto file = [](const char* id, qint64 size, FileStatus status) {
        return ReceivingFile{.file = FileDto{.id = QString::fromLatin1(id),
                                             .fileName = QString::fromLatin1(id),
                                             .size = size},
                             .status = status,
                             .desiredName = QString::fromLatin1(id) + QStringLiteral(".bin")};
    };
    // One finished, one halfway and one skipped file. The skipped one must not count anywhere:
    // progress is 1000 + 3000 × 0.5 = 2500 of 4000 bytes, or 62.5%, shown as 63%. With its 5000
    // bytes counted it would be 2500 of 9000, about 28%.
    session.files.insert(QStringLiteral("one"), file("one", 1000, FileStatus::finished));
    session.files.insert(QStringLiteral("two"), file("two", 3000, FileStatus::sending));
    session.files.insert(QStringLiteral("skip"), file("skip", 5000, FileStatus::skipped));
    s.h.fx.container->serverProvider().setState([&](const std::optional<ServerState>&) {
        return std::optional<ServerState>(ServerState{.port = 1, .session = session});
    });
    s.h.fx.container->progressProvider().setProgress(QStringLiteral("s1"), QStringLiteral("one"),
                                                     1);
    s.h.fx.container->progressProvider().setProgress(QStringLiteral("s1"), QStringLiteral("two"),
                                                     0.5);
    ASSERT_TRUE(waitUntil([&] { return s.text("cardPercent") == "63%"; }));
    // The session itself says "Laptop"; the edited name comes from the paired device with the same
    // fingerprint.
    EXPECT_EQ(s.text("cardSender"), "Work laptop");
    // The name the file is to be saved under, not the sender's own name for it, which here is just
    // "two".
    EXPECT_EQ(s.text("cardCurrent"), "two.bin");
    // The position leaves out the skipped file as well, or it would read "of 3".
    EXPECT_EQ(s.text("cardPosition"), "2 of 2");
    EXPECT_EQ(s.text("cardBytes"), "2 KB of 4 KB");
    ASSERT_TRUE(waitUntil([&] { return s.h.item("receiveSessionCard")->height() > 40; }));

    s.h.click(s.h.shownItem("cancelReceiveButton"));
    ASSERT_TRUE(waitUntil([&] { return s.h.dialogs.count(Kind::infoSnackBar) == 1; }));
    EXPECT_EQ(s.h.dialogs.callsOf(Kind::infoSnackBar)[0].title, "Work laptop: Upload canceled");
    // Canceling ends the session but leaves the server state itself in place.
    EXPECT_FALSE(s.h.fx.container->serverProvider().value()->session.has_value());
    ASSERT_TRUE(waitUntil([&] { return s.h.item("receiveSessionCard")->height() < 1; }));
}

// A session from "Phone" sending its one file, one.bin of 1000 bytes.
ReceiveSessionState phoneSendingOneFile(const QString& sessionId) {
    ReceiveSessionState session{
        .sessionId = sessionId,
        .status = SessionStatus::sending,
        .sender = Device{.fingerprint = QStringLiteral("phone"), .alias = QStringLiteral("Phone")},
    };
    // Stored under the key "one", by which the failed-session test finds the file again to change
    // its status.
    session.files.insert(QStringLiteral("one"),
                         ReceivingFile{.file = FileDto{.id = QStringLiteral("one"),
                                                       .fileName = QStringLiteral("one.bin"),
                                                       .size = 1000},
                                       .status = FileStatus::sending});
    return session;
}

// A session that ends with failed files leaves its card saying so in place of the progress,
// until its button closes it; one that ends well takes its card away as before.
TEST(InboxTab, TheReceiveCardOfAFailedSessionStaysUntilClosed) {
    InboxScreen s;
    // Plays one session through: it starts, the card opens with its progress, the final statuses
    // are set, and the session is closed. The statuses must be set before the close, because they
    // decide whether the card stays or goes.
    const auto end = [&](const char* id, SessionStatus status, FileStatus fileStatus) {
        const ReceiveSessionState session = phoneSendingOneFile(QString::fromLatin1(id));
        s.h.fx.container->serverProvider().setState([&](const std::optional<ServerState>&) {
            return std::optional<ServerState>(ServerState{.port = 1, .session = session});
        });
        EXPECT_TRUE(waitUntil([&] { return s.h.item("receiveSessionCard")->height() > 40; }));
        EXPECT_TRUE(s.h.shownItem("receiveProgress"));
        s.h.fx.container->serverProvider().setState([&](const std::optional<ServerState>& now) {
            // Works on a copy of the current state, so the port and the rest of the session are
            // kept and only the outcome changes.
            std::optional<ServerState> next = now;
            next->session->status = status;
            ReceivingFile* file = next->session->files.find(QStringLiteral("one"));
            file->status = fileStatus;
            // The reason is what the card later puts in words as "the sender stopped sending".
            if (fileStatus == FileStatus::failed) file->failure = ReceiveFailure::senderStopped;
            return next;
        });
        s.h.fx.container->serverProvider().closeReceiveSession();
    };

    end("s1", SessionStatus::finishedWithErrors, FileStatus::failed);
    // The card is already open at this point, so the next wait would pass at once. Settling first
    // gives a card that wrongly closes the time to do so.
    settle();
    ASSERT_TRUE(waitUntil([&] { return s.h.item("receiveSessionCard")->height() > 40; }));
    EXPECT_EQ(s.text("cardSender"), "Phone");
    EXPECT_EQ(s.text("cardFailure"), "Phone: 1 file failed (the sender stopped sending)");
    for (const char* gone :
         {"receiveProgress", "cardCurrent", "cardPercent", "cardPosition", "cardBytes"}) {
        EXPECT_FALSE(s.h.shownItem(gone)) << gone;
    }
    s.h.click(s.h.shownItem("cancelReceiveButton"));
    ASSERT_TRUE(waitUntil([&] { return s.h.item("receiveSessionCard")->height() < 1; }));
    // In this state the button only dismisses the card; the session is over, so no message about
    // canceling may appear.
    EXPECT_EQ(s.h.dialogs.count(Kind::infoSnackBar), 0);

    // Run on the same screen, so it also shows that the earlier failure leaves nothing behind on
    // the next card.
    end("s2", SessionStatus::finished, FileStatus::finished);
    ASSERT_TRUE(waitUntil([&] { return s.h.item("receiveSessionCard")->height() < 1; }));
    EXPECT_FALSE(s.h.shownItem("cardFailure"));
}

// The rows are laid out before the header is made, and the header grows as the upload's card
// opens; in a list and in a grid the chips and the card stay in sight.
TEST(InboxTab, TheHeaderStaysInSightAsTheViewFillsAndTheCardOpens) {
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        InboxScreen s(QSize(620, 860), grid);
        for (int i = 0; i < 15; ++i) {
            s.receive(QStringLiteral("file-%1.txt").arg(i), QStringLiteral("phone"),
                      QStringLiteral("Phone"));
        }
        // One sender makes one chip, so its appearance tells that the header has been made.
        ASSERT_TRUE(waitUntil([&] { return s.shown("senderChip").size() == 1; }));
        const ReceiveSessionState session = phoneSendingOneFile(QStringLiteral("s1"));
        s.h.fx.container->serverProvider().setState([&](const std::optional<ServerState>&) {
            return std::optional<ServerState>(ServerState{.port = 1, .session = session});
        });
        // Fetched with item because it has no height yet when the wait begins.
        QQuickItem* card = s.h.item("receiveSessionCard");
        ASSERT_TRUE(waitUntil([&] { return card->height() > 40; }));
        settle();
        QQuickItem* view = s.h.item(grid ? "inboxGrid" : "inboxList");
        const double top = view->mapToScene({0, 0}).y();
        EXPECT_GE(s.h.shownItem("senderChip")->mapToScene({0, 0}).y(), top);
        EXPECT_GE(card->mapToScene({0, 0}).y(), top);
        // At rest at its very start, the view's contentY equals its originY. That need not be 0: a
        // header 100 high above the rows puts the origin at -100, so a contentY of 0 would have
        // the header scrolled out of sight.
        EXPECT_DOUBLE_EQ(view->property("contentY").toDouble(),
                         view->property("originY").toDouble());
    }
}

TEST(InboxTab, TheLockButtonSetsAndClearsTheReceivePassword) {
    InboxScreen s;
    settle();
    EXPECT_EQ(s.h.item("lockIcon")->property("name").toString(), "lock_open");
    s.h.dialogs.answerPin(QStringLiteral("secret"));
    s.h.click(s.h.shownItem("lockButton"));
    // The icon changes once the setting has been stored, so waiting for it also makes the later
    // check of the settings sound.
    ASSERT_TRUE(waitUntil([&] { return s.h.item("lockIcon")->property("name") == "lock"; }));
    const auto pins = s.h.dialogs.callsOf(Kind::pin);
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].hint, "Leave blank to set as Unlocked");
    EXPECT_FALSE(pins[0].digitsOnly);
    // The settings hold a hash, not the password, so the test looks only at whether there is one.
    EXPECT_TRUE(s.h.fx.container->settingsProvider().value().passwordHash.has_value());
    // Dismissed: nothing changes; blank: unlocked.
    s.h.dialogs.answerPin(std::nullopt);
    s.h.click(s.h.shownItem("lockButton"));
    // Dismissing must change nothing, so there is no condition to wait for.
    settle();
    EXPECT_TRUE(s.h.fx.container->settingsProvider().value().passwordHash.has_value());
    s.h.dialogs.answerPin(QString());
    s.h.click(s.h.shownItem("lockButton"));
    ASSERT_TRUE(waitUntil([&] { return s.h.item("lockIcon")->property("name") == "lock_open"; }));
    EXPECT_FALSE(s.h.fx.container->settingsProvider().value().passwordHash.has_value());
}

}  // namespace
}  // namespace quendrel
