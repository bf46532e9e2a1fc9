/*
 * Tests the send tab in the real home window. Most tests create files on disk, add them to the
 * selection of the container, wait until the strip shows them and then click, drag or scroll like
 * a user, checking the selection or the items afterwards. Further parts cover the file dialog, the
 * tones of the cards, the option and add sheets, and the thumbnail cache. Some state outlives a
 * test: the place of the divider, the locale, the platform override and the count of picks, so the
 * tests that touch it restore or reset it.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QQuickTextureFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "app/view_model_services.h"
#include "core/platform/lifecycle_suppression.h"
#include "core/platform/platform.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/selected_files_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "i18n/locale_settings.h"
#include "support/event_loop.h"
#include "support/home_harness.h"
#include "support/overlay_probe.h"
#include "ui/common/thumbnail_provider.h"
#include "ui/send/file_picking.h"

namespace quendrel {
namespace {

using testing::HomeHarness;
using testing::waitUntil;
using Kind = FakeDialogService::Kind;

// Files on disk for one test; paths are unique to it, so no image cache of another test serves
// them.
struct Files {
    QTemporaryDir dir;

    // The content is filler; only the size matters. The file is written out and closed when the
    // local QFile goes, before the caller can use the path.
    QString text(const QString& name, int bytes = 10) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(bytes, 'x'));
        return file.fileName();
    }
    QString image(const QString& name, QSize size = QSize(800, 400)) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // The image format follows from the extension in the name.
        picture.save(dir.filePath(name));
        return dir.filePath(name);
    }
};

// Adds to the selection and does not replace it, so a second call makes it longer. It blocks until
// the files are in, which also keeps the local converter alive for as long as it is needed.
void select(HomeHarness& h, const QList<QString>& paths) {
    std::function<CrossFile(QString)> converter = &CrossFileConverters::convertFile;
    blockingWait(h.fx.container->selectedFilesProvider().addFiles<QString>(paths, converter));
}

QStringList selectedNames(HomeHarness& h) {
    QStringList names;
    for (const CrossFile& file : h.fx.container->selectedFilesProvider().value()) {
        names << file.name;
    }
    return names;
}

// A short fixed wait for layout and animations, used where there is no single condition to wait
// for or where the point is that nothing happens.
void settle() {
    testing::spin(30);
}

// The strip on screen and faded in, so that presses reach its cards.
bool stripShown(HomeHarness& h) {
    if (!QTest::qWaitForWindowExposed(h.window)) return false;
    return waitUntil([&] {
        QQuickItem* strip = h.item("filesStrip");
        // All of it must hold: the add surface shares the area with the strip, and a strip that is
        // still fading could miss a press.
        return strip && strip->isVisible() && strip->opacity() == 1 && !h.anyShown("addSurface");
    });
}

// The divider's place outlives a harness; every test starts from the first share.
struct WeightReset {
    ~WeightReset() {
        testing::ContainerFixture fx;
        FakeDialogService dialogs;
        // A weight of 0 brings back the first share, a third of the height, as
        // DividerStopsAt128AndItsPlaceOutlivesTheTab finds it.
        TranslationProvider translations;
        SendTabViewModel(sendTabServices(*fx.container), dialogs, translations).storeSplitWeight(0);
    }
};

double splitHeight(HomeHarness& h) {
    return h.item("sendSplit")->height();
}

// Puts the divider so that the files area is `height` high.
void setFilesAreaHeight(HomeHarness& h, double height) {
    // An ASSERT in a helper ends the helper and not the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window));
    // The split must have its final height before it is used as the divisor.
    settle();
    // The stored weight is a share of the split: 150 in a split 600 high is 0.25. The second wait
    // lets the layout follow.
    h.sendTab.storeSplitWeight(height / splitHeight(h));
    settle();
}

// Qt counts the angle in eighths of a degree, so a usual wheel notch is 120; a negative angle
// scrolls towards the end. The pixel delta is left empty, which leaves the angle as the sole
// measure.
void wheel(HomeHarness& h, QQuickItem* over, int angleY) {
    const QPointF at = testing::centreOf(over);
    QWheelEvent event(at, h.window->mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(h.window, &event);
}

// A file dialog that counts its openings and is cancelled.
int picks = 0;
QCoro::Task<std::optional<QList<PickedFile>>> countedCancel() {
    ++picks;
    co_return std::nullopt;
}

TEST(SendTab, StripSizesFollowTheFilesArea) {
    WeightReset reset;
    struct Case {
        double area;
        double slotWidth;
        double listHeight;
        double cardHeight;
    };
    // In both cases the list is 64 lower than the area and the card 12 lower than the list: 300
    // gives 236, then 224. The slot is as wide as the list is high at 300, but wider than that at
    // 150.
    for (const Case& c : {Case{150, 132, 86, 74}, Case{300, 236, 236, 224}}) {
        Files files;
        HomeHarness h(QSize(1000, 900));
        select(h, {files.text("a.txt"), files.text("b.txt")});
        setFilesAreaHeight(h, c.area);
        // Checked first, since the sizes below mean nothing if the divider did not end up where it
        // was put.
        ASSERT_NEAR(h.item("filesArea")->height(), c.area, 0.5);
        ASSERT_TRUE(waitUntil([&] { return h.shownItem("filesList") != nullptr; }));
        EXPECT_NEAR(h.shownItem("filesList")->height(), c.listHeight, 0.5) << c.area;
        const QList<QQuickItem*> cardSlots = h.items("fileSlot");
        ASSERT_EQ(cardSlots.size(), 2);
        for (QQuickItem* slot : cardSlots) EXPECT_NEAR(slot->width(), c.slotWidth, 0.5) << c.area;
        // The view model's plain calculation, hence the tight tolerance; the laid out items may be
        // off by half a pixel.
        EXPECT_NEAR(h.sendTab.stripCardHeight(c.area), c.cardHeight, 1e-9);
        EXPECT_NEAR(h.items("fileCard").value(0)->height(), c.cardHeight, 0.5);
    }
}

TEST(SendTab, HeaderCountsTheFilesAndTheirSize) {
    Files files;
    HomeHarness h(QSize(1000, 800));
    select(h, {files.text("a.txt", 1000)});
    ASSERT_TRUE(waitUntil([&] { return h.shownItem("filesHeader") != nullptr; }));
    EXPECT_EQ(h.shownItem("filesHeader")->property("text").toString(), "1 file - 1000 B");
    // The second selection adds to the first: 1000 + 24 = 1024 bytes, which is exactly 1 KB, while
    // 1000 bytes alone are still shown as bytes.
    select(h, {files.text("b.txt", 24)});
    settle();
    EXPECT_EQ(h.shownItem("filesHeader")->property("text").toString(), "2 files - 1 KB");
}

TEST(SendTab, EmptySelectionIsOneAddSurfaceAndClearIsDisabled) {
    HomeHarness h(QSize(1000, 800));
    picks = 0;
    // Replaces the real file dialog, which would wait for a user. It reports a cancel, so the
    // selection stays empty for the menu check further down.
    h.sendTab.setFilePicker(&countedCancel);
    settle();
    ASSERT_TRUE(h.shown("addSurface"));
    EXPECT_FALSE(h.anyShown("fileSlot"));
    h.click(h.item("addSurface"));
    EXPECT_TRUE(waitUntil([&] { return picks == 1; }));

    h.click(h.item("sendMenuButton"));
    ASSERT_TRUE(waitUntil([&] { return h.shown("menuClear"); }));
    EXPECT_FALSE(h.item("menuClear")->isEnabled());
    EXPECT_TRUE(h.item("menuAdd")->isEnabled());
    h.click(h.item("menuAdd"));
    // The menu entry leads to the same picker as the surface, so the count goes from 1 to 2.
    EXPECT_TRUE(waitUntil([&] { return picks == 2; }));
}

TEST(SendTab, ClearFromTheMenuEmptiesTheSelection) {
    Files files;
    HomeHarness h(QSize(1000, 800));
    select(h, {files.text("a.txt")});
    ASSERT_TRUE(waitUntil([&] { return !h.shown("addSurface"); }));
    h.click(h.item("sendMenuButton"));
    ASSERT_TRUE(waitUntil([&] { return h.shown("menuClear"); }));
    ASSERT_TRUE(h.item("menuClear")->isEnabled());
    h.click(h.item("menuClear"));
    EXPECT_TRUE(waitUntil([&] { return selectedNames(h).isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return h.shown("addSurface"); }));
}

TEST(SendTab, RemoveButtonRemovesItsOwnFile) {
    Files files;
    HomeHarness h(QSize(1000, 800));
    select(h, {files.text("a.txt"), files.text("b.txt"), files.text("c.txt")});
    // The buttons sit on the cards, so a click before the strip has faded in might not reach them.
    ASSERT_TRUE(stripShown(h));
    const QList<QQuickItem*> buttons = h.items("removeFileButton");
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[1]->width(), 24);
    EXPECT_EQ(buttons[1]->height(), 24);
    // The middle one of three, so a button that removed the first or the last file would be
    // noticed.
    h.click(buttons[1]);
    ASSERT_TRUE(waitUntil([&] { return selectedNames(h).size() == 2; }));
    EXPECT_EQ(selectedNames(h), (QStringList{"a.txt", "c.txt"}));
    settle();
    // The selection is right already; this checks that the card has gone as well.
    EXPECT_EQ(h.items("fileSlot").size(), 2);
}

// Right-to-left locales put the menu button and each card's remove button at the top left.
TEST(SendTab, RightToLeftPutsTheMenuAndRemoveButtonsAtTheTopLeft) {
    // The locale is global to the process, so it is put back even if an ASSERT leaves the test
    // early. Declared before the harness, the guard acts after the window is gone.
    struct LocaleGuard {
        ~LocaleGuard() { applyLocale(AppLocale::en); }
    } guard;
    Files files;
    HomeHarness h(QSize(1000, 800));
    select(h, {files.text("a.txt"), files.text("b.txt")});
    ASSERT_TRUE(stripShown(h));
    // The locale changes while the window is open, and the last round checks that the layout also
    // turns back.
    for (const bool mirrored : {false, true, false}) {
        applyLocale(mirrored ? AppLocale::ar : AppLocale::en);
        settle();
        QQuickItem* area = h.item("filesArea");
        QQuickItem* menu = h.item("sendMenuButton");
        ASSERT_TRUE(area && menu);
        // Compared in scene coordinates, because the boxes belong to different parents. Comparing
        // centres tells left from right without fixing the margins.
        const QRectF areaBox = area->mapRectToScene(area->boundingRect());
        const QRectF menuBox = menu->mapRectToScene(menu->boundingRect());
        EXPECT_EQ(menuBox.center().x() < areaBox.center().x(), mirrored) << mirrored;
        EXPECT_LT(menuBox.center().y(), areaBox.center().y());
        const QList<QQuickItem*> cards = h.items("fileCard");
        const QList<QQuickItem*> buttons = h.items("removeFileButton");
        ASSERT_EQ(cards.size(), 2);
        ASSERT_EQ(buttons.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QRectF card = cards[i]->mapRectToScene(cards[i]->boundingRect());
            const QRectF button = buttons[i]->mapRectToScene(buttons[i]->boundingRect());
            EXPECT_EQ(button.center().x() < card.center().x(), mirrored) << mirrored << " " << i;
            EXPECT_LT(button.center().y(), card.center().y());
        }
    }
}

TEST(SendTab, TappingACardOpensItsFile) {
    Files files;
    HomeHarness h(QSize(1000, 800));
    QStringList opened;
    // Takes the place of the real opener, so no other program is started and the path can be
    // checked.
    h.sendTab.setFileOpener([&opened](QString path) { opened << path; });
    const QString path = files.text("a.txt");
    select(h, {path});
    ASSERT_TRUE(stripShown(h));
    h.click(h.items("fileCard").value(0));
    EXPECT_TRUE(waitUntil([&] { return opened == QStringList{path}; }));
}

TEST(SendTab, WheelMovesTheStripWithinItsEnds) {
    WeightReset reset;
    Files files;
    HomeHarness h(QSize(1000, 800));
    select(h, {files.text("a.txt"), files.text("b.txt")});
    setFilesAreaHeight(h, 150);
    ASSERT_TRUE(waitUntil([&] { return h.shownItem("filesList") != nullptr; }));
    QQuickItem* list = h.shownItem("filesList");
    ASSERT_NE(list, nullptr);
    // With two cards there is nothing to scroll, so even three notches must leave the strip at 0.
    wheel(h, list, -360);  // cards all fit: nothing moves
    settle();
    EXPECT_EQ(list->property("contentX").toDouble(), 0);

    QList<QString> more;
    for (int i = 0; i < 20; ++i) more << files.text(QStringLiteral("f%1.txt").arg(i));
    select(h, more);
    settle();
    // The farthest the strip can scroll. It has to exceed 240, or the second step below would
    // already be stopped by the end.
    const double maximum = list->property("contentWidth").toDouble() - list->width();
    ASSERT_GT(maximum, 240);
    struct Step {
        int angle;
        double expected;
    };
    // The steps add up: 120, 240, then back to 120. One unit of the angle moves the strip by one
    // pixel, and the huge angles show that it stops at 0 and at the maximum; another notch at the
    // end changes nothing.
    for (const Step& s : {Step{-120, 120}, Step{-120, 240}, Step{120, 120}, Step{100000, 0},
                          Step{-100000, maximum}, Step{-120, maximum}}) {
        wheel(h, list, s.angle);
        settle();
        EXPECT_NEAR(list->property("contentX").toDouble(), s.expected, 0.5) << s.angle;
    }
}

TEST(SendTab, DividerStopsAt128AndItsPlaceOutlivesTheTab) {
    WeightReset reset;
    // Carried out of the block below, so that the first harness is gone before the second one
    // reads the stored place.
    double share = 0;
    {
        HomeHarness h(QSize(1000, 800));
        settle();
        QQuickItem* area = h.item("filesArea");
        // With nothing stored, the files area takes a third of the split.
        EXPECT_NEAR(area->height() / splitHeight(h), 1.0 / 3.0, 0.01);
        QQuickItem* handle = h.shownItem("splitHandle");
        ASSERT_NE(handle, nullptr);
        QPoint at = testing::centreOf(handle);
        QTest::mousePress(h.window, Qt::LeftButton, {}, at);
        // Thirty moves of 10 pixels go up by 300. The area starts at no more than a third of 800,
        // about 267, so without the stop the drag would close it altogether. Small steps are used
        // because a drag is made of moves.
        for (int i = 0; i < 30; ++i) {
            at.ry() -= 10;
            QTest::mouseMove(h.window, at);
        }
        QTest::mouseRelease(h.window, Qt::LeftButton, {}, at);
        settle();
        EXPECT_NEAR(area->height(), 128, 0.5);
        share = h.sendTab.filesAreaWeight();
        EXPECT_NEAR(share, 128 / splitHeight(h), 0.01);
    }
    HomeHarness again(QSize(1000, 800));
    settle();
    // The new window must take up the share from its own store, as nothing in this test hands it
    // over.
    EXPECT_NEAR(again.item("filesArea")->height(), share * splitHeight(again), 1);
}

TEST(SendTab, DroppedFilesShowWithTheirPreviews) {
    Files files;
    HomeHarness h(QSize(1000, 800));
    const QString picture = files.image("cat.png");
    const QString notes = files.text("notes.txt");
    // Goes through the home view model as a drop does, instead of adding to the selection
    // directly.
    h.home.filesDropped({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(notes)});
    ASSERT_TRUE(waitUntil([&] { return h.items("fileSlot").size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return h.shownItem("filesList") != nullptr; }));
    const QList<QQuickItem*> previews = h.items("tilePreview");
    // Both cards have a preview item; only the one of the picture is visible.
    ASSERT_EQ(previews.size(), 2);
    EXPECT_TRUE(previews[0]->isVisible());
    // 1 is Image.Ready in Qt Quick. Decoding does not finish at once, so the status has to be
    // waited for.
    EXPECT_TRUE(waitUntil([&] { return previews[0]->property("status").toInt() == 1; }));
    EXPECT_FALSE(previews[1]->isVisible());
    const QList<QQuickItem*> labels = h.items("tileLabel");
    EXPECT_FALSE(labels[0]->isVisible());
    EXPECT_TRUE(labels[1]->isVisible());
    EXPECT_EQ(labels[1]->property("text").toString(), "TXT");
}

TEST(SendTab, PreviewOfAVanishedFileIsABrokenImage) {
    Files files;
    HomeHarness h(QSize(1000, 800));
    const QString picture = files.image("gone.png");
    select(h, {picture});
    // Removed after it was selected: the entry stays in the selection, but there is nothing left
    // to decode.
    QFile::remove(picture);
    settle();
    ASSERT_TRUE(waitUntil([&] { return h.anyShown("tileBrokenImage"); }));
    EXPECT_EQ(h.shownItem("tileBrokenImage")->property("color").value<QColor>(),
              h.theme.property("error").value<QColor>());
}

TEST(SendTab, PreviewsOffShowTheLabel) {
    Files files;
    HomeHarness h(QSize(1000, 800));
    // Turned off before the file is selected, so the card is created without a preview.
    blockingWait(h.fx.container->settingsProvider().set(setting::filePreviews, false));
    select(h, {files.image("dog.png")});
    ASSERT_TRUE(stripShown(h));
    EXPECT_FALSE(h.anyShown("tilePreview"));
    EXPECT_EQ(h.shownItem("tileLabel")->property("text").toString(), "PNG");
}

TEST(SendTab, AsksForDevicesOnceAfterItsFirstFrame) {
    HomeHarness h(QSize(1000, 800));
    // This waits for the first announcement; the next lines do what could wrongly cause another
    // one: a resize, and leaving the tab and coming back.
    ASSERT_TRUE(waitUntil([&] { return h.fx.transfer.deviceAnnouncements == 1; }));
    h.window->resize(900, 700);
    h.home.changeTab(0);
    h.home.changeTab(1);
    settle();
    EXPECT_EQ(h.fx.transfer.deviceAnnouncements, 1);
}

// --- the file dialog -------------------------------------------------------------------------

QCoro::Task<std::optional<QList<PickedFile>>> noFiles() {
    co_return std::nullopt;
}

TEST(PickAnyFiles, AddsTheNewFilesInTheDialogsOrder) {
    Files files;
    HomeHarness h(QSize(1000, 800));
    const QString a = files.text("a.txt");
    select(h, {a});
    // Static, so that the picker can use them without captures. A lambda that is a coroutine reads
    // its captures through the lambda object, which then has to outlive the coroutine.
    static bool suppressedWhileOpen = false;
    static QList<PickedFile> chosen;
    // Assigned apart from the declaration, because a static is initialised only once per process,
    // while the paths belong to this run.
    chosen = {PickedFile{"c.txt", 10, files.text("c.txt")}, PickedFile{"a.txt", 10, a},
              PickedFile{"b.txt", 10, files.text("b.txt")}};
    FilePicker picker = []() -> QCoro::Task<std::optional<QList<PickedFile>>> {
        // Read while the picker runs, since the suppression is lifted again by the time
        // pickAnyFiles returns.
        suppressedWhileOpen = lifecycleEventsSuppressed();
        co_return std::optional<QList<PickedFile>>(chosen);
    };
    blockingWait(pickAnyFiles(h.fx.container->selectedFilesProvider(), h.dialogs, picker));
    // a.txt was selected already and is not added twice; c and b follow in the order of the
    // dialog, not of the alphabet.
    EXPECT_EQ(selectedNames(h), (QStringList{"a.txt", "c.txt", "b.txt"}));
    EXPECT_TRUE(suppressedWhileOpen);
    EXPECT_FALSE(lifecycleEventsSuppressed());
    EXPECT_EQ(h.dialogs.count(Kind::errorSnackBar), 0);
}

TEST(PickAnyFiles, CancelAddsAndSaysNothing) {
    Files files;
    HomeHarness h(QSize(1000, 800));
    select(h, {files.text("a.txt")});
    blockingWait(pickAnyFiles(h.fx.container->selectedFilesProvider(), h.dialogs, &noFiles));
    EXPECT_EQ(selectedNames(h), QStringList{"a.txt"});
    // A cancel is the user's own choice, so there is not even an information toast.
    EXPECT_EQ(h.dialogs.calls().size(), 0u);
    EXPECT_FALSE(lifecycleEventsSuppressed());
}

TEST(PickAnyFiles, AFailureSaysSoAndLeavesTheSelection) {
    Files files;
    HomeHarness h(QSize(1000, 800));
    select(h, {files.text("a.txt")});
    FilePicker failing = []() -> QCoro::Task<std::optional<QList<PickedFile>>> {
        throw std::runtime_error("portal gone");
        // Never reached, but it makes the lambda a coroutine, so the exception surfaces when the
        // task is awaited and not when the picker is called.
        co_return std::nullopt;
    };
    blockingWait(pickAnyFiles(h.fx.container->selectedFilesProvider(), h.dialogs, failing));
    // The suppression must end on this path too, or the application would go on ignoring lifecycle
    // events.
    EXPECT_FALSE(lifecycleEventsSuppressed());
    ASSERT_EQ(h.dialogs.count(Kind::errorSnackBar), 1);
    EXPECT_EQ(h.dialogs.calls().back().title, "No file access permission");
    EXPECT_EQ(selectedNames(h), QStringList{"a.txt"});
}

// --- looks -----------------------------------------------------------------------------------

// The colour `property` of `item` or of the first item below it that has one.
QColor colourBelow(QQuickItem* item, const char* property) {
    if (!item) return {};
    const QVariant value = item->property(property);
    if (value.isValid()) return value.value<QColor>();
    for (QQuickItem* child : item->childItems()) {
        const QColor found = colourBelow(child, property);
        if (found.isValid()) return found;
    }
    return {};
}

// Each card must show without the mouse over it: a step of tone from what lies behind it.
TEST(SendLooks, CardsStandOutFromWhatLiesBehindThem) {
    // The difference is taken as an absolute value, because a card may be lighter or darker than
    // what lies behind it, depending on the theme.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Files files;
        HomeHarness h(QSize(620, 860), dark);
        select(h, {files.text("a.txt")});
        settle();
        const double page = testing::toneOf(h.theme.background());
        QQuickItem* placeholder = h.shownItem("scanPlaceholder");
        ASSERT_NE(placeholder, nullptr);
        EXPECT_GE(std::abs(testing::toneOf(colourBelow(placeholder, "cardColor")) - page), 5);

        // With a device known, a real tile can be compared with the page as the placeholder was.
        h.fx.container->nearbyDevicesProvider().registerDevice(
            Device{.ip = "127.0.0.2", .port = 53317, .fingerprint = "fp", .alias = "Laptop"});
        ASSERT_TRUE(waitUntil([&] { return h.shownItem("sendTargetTile") != nullptr; }));
        EXPECT_GE(
            std::abs(testing::toneOf(colourBelow(h.shownItem("sendTargetTile"), "cardColor")) -
                     page),
            5);

        QQuickItem* area = h.shownItem("filesArea");
        QQuickItem* card = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (card = h.shownItem("fileCard")); }));
        ASSERT_NE(area, nullptr);
        // The file card lies on the files area and not on the page, so it is measured against the
        // colour of that area.
        EXPECT_GE(std::abs(testing::toneOf(colourBelow(card, "backgroundColor")) -
                           testing::toneOf(area->property("color").value<QColor>())),
                  5);
    }
}

// In a narrow window the hint below the hidden devices wraps across the whole width; scrolled
// to the end, it must not run under the floating button.
TEST(SendLooks, TheEndOfTheListClearsTheFloatingButton) {
    HomeHarness h(QSize(400, 860));
    // Four devices with different addresses and fingerprints, so that they stay four entries and
    // the list grows longer than the window.
    for (int i = 0; i < 4; ++i) {
        h.fx.container->nearbyDevicesProvider().registerDevice(
            Device{.ip = QStringLiteral("127.0.0.%1").arg(i + 2),
                   .port = 53317,
                   .fingerprint = QStringLiteral("fp%1").arg(i),
                   .alias = QStringLiteral("Device %1").arg(i)});
    }
    settle();
    QQuickItem* body = h.shownItem("receiversBody");
    ASSERT_NE(body, nullptr);
    h.click(h.shownItem("expandToggle"));
    ASSERT_TRUE(waitUntil([&] { return h.shownItem("deviceNotListedHint") != nullptr; }));
    // Scrolled to the end, as the toggle does once the section is laid out.
    ASSERT_TRUE(waitUntil(
        [&] {
            // The last scroll position is the content height minus the visible height. Requiring
            // it to be above 0 makes sure that the list really scrolls; otherwise the check would
            // say nothing about its end.
            const double end = body->property("contentHeight").toDouble() - body->height();
            return end > 0 && std::abs(body->property("contentY").toDouble() - end) < 1;
        },
        4000));
    auto rectOf = [](QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    const QRectF button = rectOf(h.shownItem("floatingButton"));
    // Both are compared in scene coordinates, since the button does not scroll with the list.
    EXPECT_FALSE(rectOf(h.shownItem("deviceNotListedHint")).intersects(button));
    EXPECT_FALSE(rectOf(h.shownItem("needHelpButton")).intersects(button));
}

// --- sheets ----------------------------------------------------------------------------------

TEST(UploadOptions, EachSwitchIsStoredAtOnce) {
    HomeHarness h(QSize(1000, 800));
    settle();
    ASSERT_EQ(h.home.currentTab(), 1);
    struct Case {
        const char* switchName;
        // A pointer to the member, so one loop can read either setting from the current state.
        bool SettingsState::*setting;
    };
    for (const Case& c : {Case{"overwriteSwitch", &SettingsState::overwriteExisting},
                          Case{"uploadInfoSwitch", &SettingsState::uploadInfo}}) {
        h.click(h.item("floatingButton"));
        // The sheet is a popup, not an item: it is looked for among the objects. Its switch is
        // taken from it, never from the sheet before it, which goes away while it fades out.
        QPointer<QObject> sheet;
        ASSERT_TRUE(waitUntil([&] {
            sheet = h.object("uploadOptionsSheet");
            // Waits until the sheet is fully open, so that the click on its switch does not land
            // while it is still moving.
            return sheet && sheet->property("opened").toBool();
        })) << c.switchName;
        QPointer<QQuickItem> toggle = sheet->findChild<QQuickItem*>(QLatin1String(c.switchName));
        ASSERT_TRUE(toggle) << c.switchName;
        // The test works with either default: it reads the value first and then expects the
        // opposite.
        const bool before = h.fx.container->settingsProvider().value().*c.setting;
        EXPECT_EQ(toggle->property("checked").toBool(), before);
        h.click(toggle);
        ASSERT_TRUE(waitUntil([&] {
            return h.fx.container->settingsProvider().value().*c.setting == !before;
        })) << c.switchName;
        // The stored value changed above; this checks that the switch shows it as well.
        EXPECT_TRUE(
            waitUntil([&] { return toggle && toggle->property("checked").toBool() == !before; }));
        h.click(sheet->findChild<QQuickItem*>(QStringLiteral("closeOptionsButton")));
        // Destroyed once closed: the next round opens a sheet of its own.
        ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    }
}

// Makes the code take the platform for Android while it lives. It goes before the harness in a
// test, so that the window is built as on a phone and the override is lifted only after the window
// is gone.
struct MobilePlatform {
    MobilePlatform() { overridePlatform(Platform::android); }
    ~MobilePlatform() { overridePlatform(std::nullopt); }
};

TEST(AddFilesSheet, PhonesPickThroughTheSheet) {
    MobilePlatform mobile;
    Files files;
    HomeHarness h(QSize(1000, 800));
    picks = 0;
    h.sendTab.setFilePicker(&countedCancel);
    settle();
    h.click(h.item("addSurface"));
    ASSERT_TRUE(waitUntil([&] { return h.anyShown("addAnyFiles"); }));
    // On a phone the surface opens the sheet first; the picker must wait for a choice in it.
    EXPECT_EQ(picks, 0);
    h.click(h.shownItem("addAnyFiles"));
    EXPECT_TRUE(waitUntil([&] { return picks == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !h.anyShown("addFilesSheet"); }));

    // Gallery and camera are phone facilities this system lacks.
    for (const char* entry : {"addImages", "addPhoto"}) {
        // Counted before each round, because the errors of both entries add up in the same fake.
        const auto before = h.dialogs.count(Kind::errorSnackBar);
        h.click(h.item("sendMenuButton"));
        ASSERT_TRUE(waitUntil([&] { return h.anyShown(entry); })) << entry;
        h.click(h.shownItem(entry));
        EXPECT_TRUE(waitUntil([&] { return h.dialogs.count(Kind::errorSnackBar) == before + 1; }))
            << entry;
        // A failed pick must lift the suppression as well.
        EXPECT_FALSE(lifecycleEventsSuppressed());
    }

    select(h, {files.text("a.txt")});
    settle();
    // On a phone the remove button is 48 wide, twice the 24 of the desktop that
    // RemoveButtonRemovesItsOwnFile checks.
    EXPECT_EQ(h.items("removeFileButton").value(0)->width(), 48);
    h.click(h.item("sendMenuButton"));
    ASSERT_TRUE(waitUntil([&] { return h.anyShown("clearFiles"); }));
    h.click(h.shownItem("clearFiles"));
    EXPECT_TRUE(waitUntil([&] { return selectedNames(h).isEmpty(); }));
}

// The message a tap on a paired device gives with nothing selected, shown as the send session
// shows it: its action is the tab's own way of adding files.
TEST(AddFilesSheet, TheNoFilesMessageLeadsToTheWayOfAddingFiles) {
    for (const bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone" : "desktop");
        std::optional<MobilePlatform> mobile;
        // Filled before the harness is built, for the same reason as a plain MobilePlatform; on
        // the desktop round it stays empty and overrides nothing.
        if (phone) mobile.emplace();
        HomeHarness h(QSize(1000, 800));
        picks = 0;
        h.sendTab.setFilePicker(&countedCancel);
        settle();
        // The tab puts its action into the container when it is built, so it must be there by now.
        const std::function<void()>& add = h.fx.container->addFilesAction();
        ASSERT_TRUE(add);
        h.tabDialogs.showInfoSnackBar(
            "No files selected",
            DialogService::SnackBarAction{.label = "Add Files", .onPressed = add});
        ASSERT_TRUE(waitUntil([&] { return h.anyShown("snackBarAction"); }));
        EXPECT_EQ(h.shownItem("snackBarAction")->property("text").toString(), "Add Files");
        h.click(h.shownItem("snackBarAction"));
        if (phone) {
            ASSERT_TRUE(waitUntil([&] { return h.anyShown("addAnyFiles"); }));
            // The action stops at the sheet on a phone, while the desktop goes straight to the
            // picker and shows no sheet.
            EXPECT_EQ(picks, 0);
        } else {
            EXPECT_TRUE(waitUntil([&] { return picks == 1; }));
            EXPECT_FALSE(h.anyShown("addFilesSheet"));
        }
    }
}

TEST(AddFilesSheet, TheTabGivesUpTheActionWhenItGoes) {
    testing::ContainerFixture fx;
    FakeDialogService dialogs;
    TranslationProvider translations;
    {
        // The inner block ends the life of the tab before that of the container, so the container
        // can be asked afterwards. An action left behind would call into a destroyed tab.
        SendTabViewModel tab(sendTabServices(*fx.container), dialogs, translations);
        EXPECT_TRUE(fx.container->addFilesAction());
    }
    EXPECT_FALSE(fx.container->addFilesAction());
}

// --- thumbnails ------------------------------------------------------------------------------

QImage request(ThumbnailProvider& provider, const QString& path, int width, QString* error) {
    std::unique_ptr<QQuickImageResponse> response(
        provider.requestImageResponse(QUrl::toPercentEncoding(path), QSize(width, 0)));
    bool done = false;
    QObject::connect(response.get(), &QQuickImageResponse::finished, [&done] { done = true; });
    waitUntil([&] { return done; });
    if (error) *error = response->errorString();
    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    return factory ? factory->image() : QImage();
}

TEST(Thumbnails, DecodedAtThePreviewWidthAndCached) {
    Files files;
    auto cache = std::make_shared<ThumbnailCache>();
    ThumbnailProvider provider(cache);
    // The space and the "#" in the name check that the path survives the encoding. The image is
    // twice as wide as high, so a width of 200 gives 200 x 100.
    const QString path = files.image("wide photo #1.png", QSize(1600, 800));

    testing::ContainerFixture fx;
    FakeDialogService dialogs;
    TranslationProvider translations;
    SendTabViewModel model(sendTabServices(*fx.container), dialogs, translations);
    struct Case {
        double ratio;
        QSize size;
    };
    for (const Case& c : {Case{1, QSize(200, 100)}, Case{2, QSize(400, 200)}}) {
        // The preview width grows with the pixel ratio: 200 at a ratio of 1 and 400 at 2, so a
        // dense screen gets a sharp picture.
        model.setPreviewRatio(c.ratio);
        QString error;
        EXPECT_EQ(request(provider, path, model.previewWidth(), &error).size(), c.size) << c.ratio;
        EXPECT_TRUE(error.isEmpty());
    }
    // One decode for each width, as the two sizes are cached apart.
    EXPECT_EQ(cache->decodes(), 2);

    // Without the file a second decode could not succeed, so a picture that still comes must be
    // the cached one; the count stays at 2.
    QFile::remove(path);
    EXPECT_EQ(request(provider, path, 200, nullptr).size(), QSize(200, 100));
    EXPECT_EQ(cache->decodes(), 2);
    cache->clear();
    QString error;
    // With the cache empty the provider has to read the file again, and now its absence shows.
    EXPECT_TRUE(request(provider, path, 200, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace quendrel
