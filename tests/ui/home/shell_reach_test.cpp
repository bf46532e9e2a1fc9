// The shell as a person meets it in a real window: texts that read in the interface's
// direction, counts that keep within their totals, keys that press what has the focus, and
// things that neither cover each other nor fall out of reach.

#include <algorithm>
#include <cstdlib>

#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include "core/platform/image_picker.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/util/blocking_wait.h"
#include "i18n/locale_settings.h"
#include "support/event_loop.h"
#include "support/home_harness.h"

namespace quendrel {
namespace {

using testing::HomeHarness;
using testing::waitUntil;

// Gives bindings and layout a short fixed time to catch up where there is no single condition to
// wait for.
void settle() {
    testing::spin(60);
}

// Switches the interface's language as the program does: its texts, and the toolkit's layout
// direction that the toolkit's own catalogue turns with it. English again at the end.
struct Language {
    // The language lasts as long as the object. Declared before a HomeHarness, it makes the window
    // come up in that language and outlive the window's destruction; declared after one, it
    // switches a running window.
    explicit Language(AppLocale locale) { use(locale); }
    ~Language() { use(AppLocale::en); }
    // The texts and the direction have to change together, because Qt's layout direction is set
    // separately from the locale. Arabic is the one locale treated as right to left here. The
    // final settle lets open windows follow before the caller measures anything.
    static void use(AppLocale locale) {
        applyLocale(locale);
        QGuiApplication::setLayoutDirection(locale == AppLocale::ar ? Qt::RightToLeft
                                                                    : Qt::LeftToRight);
        settle();
    }
};

// Maps the item's local rectangle, from (0, 0) to its width and height, into the scene, so that
// items with different parents can be compared directly.
QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The popup's drawn face in scene coordinates.
QRectF popupRect(QObject* popup) {
    // A null popup or one without a background item gives an empty rectangle at the origin, so
    // callers assert on the popup before they rely on its position.
    auto* face = popup ? popup->property("background").value<QQuickItem*>() : nullptr;
    return face ? sceneRect(face) : QRectF();
}

// Returns the bar found by the last poll. Null means that the host had none, which callers assert
// on before using it.
QObject* openedSnackBar(const HomeHarness& h) {
    QObject* bar = nullptr;
    waitUntil([&] {
        bar = h.tabDialogs.host()->property("currentSnackBar").value<QObject*>();
        return bar && bar->property("opened").toBool();
    });
    return bar;
}

TEST(ShellReach, AToastReadsInTheInterfacesDirectionWhateverItsFirstLetter) {
    // The text begins with Latin letters and goes on in Arabic, so alignment guessed from the
    // first letter would be left in both languages. Expecting right under Arabic shows that the
    // interface's direction decides.
    const QString text = QStringLiteral("Kitchen-PC: ") + QString::fromUtf8("تم رفع 3 ملفات");
    for (const auto& [locale, start] :
         {std::pair{AppLocale::en, Qt::AlignLeft}, std::pair{AppLocale::ar, Qt::AlignRight}}) {
        SCOPED_TRACE(int(locale));
        Language language(locale);
        HomeHarness h(QSize(620, 860));
        ASSERT_NE(h.window, nullptr);
        h.tabDialogs.showInfoSnackBar(text);
        QObject* bar = openedSnackBar(h);
        ASSERT_NE(bar, nullptr);
        auto* label = bar->findChild<QQuickItem*>(QStringLiteral("snackBarText"));
        ASSERT_NE(label, nullptr);
        // The effective alignment is read because it includes mirroring, while the plain
        // horizontalAlignment property would not show it.
        EXPECT_EQ(label->property("effectiveHorizontalAlignment").toInt(), int(start));
    }
}

// The badge's pixels, inside its rounded ends.
QImage badgeImage(const HomeHarness& h) {
    QQuickItem* badge = h.shownItem("countBadge");
    // Without a visible badge the image is null, which the caller asserts on before comparing.
    if (!badge) return {};
    // Four units come off each side and two off the top and bottom, so a 30 x 18 badge leaves 22 x
    // 14. The rectangle is used directly on the grabbed image, which takes one scene unit as one
    // pixel.
    const QRect inner = sceneRect(badge).adjusted(4, 2, -4, -2).toAlignedRect();
    return h.window->grabWindow().copy(inner).convertToFormat(QImage::Format_Grayscale8);
}

// The share of pixels two images of one size differ in clearly.
double differingShare(const QImage& a, const QImage& b) {
    // Compares only the area both images have, as rounding to whole pixels can make their sizes
    // differ slightly.
    const int width = std::min(a.width(), b.width());
    const int height = std::min(a.height(), b.height());
    // With no common area the images count as wholly different, so an empty grab cannot pass as a
    // match, and the division below never meets zero.
    if (width == 0 || height == 0) return 1;
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Only a grey difference above 80 of 255 counts, which ignores small shifts in edge
            // smoothing but catches a glyph in another place.
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 80) ++differing;
        }
    }
    return double(differing) / (width * height);
}

TEST(ShellReach, TheUnreadBadgeShowsNinetyNinePlusRightToLeftToo) {
    HomeHarness h(QSize(620, 860));
    ASSERT_NE(h.window, nullptr);
    // 120 unread entries go well past 99. The names differ because an arrival under a name already
    // listed does not raise the unread count.
    for (int i = 0; i < 120; ++i) {
        blockingWait(h.fx.container->receiveHistoryProvider().addEntry(
            QStringLiteral("Phone"), QStringLiteral("f%1.txt").arg(i), 10, FileType::text,
            QStringLiteral("phone")));
    }
    ASSERT_TRUE(waitUntil([&] { return h.home.unreadBadge() == "99+"; }));
    ASSERT_TRUE(waitUntil([&] { return h.anyShown("countBadge"); }));
    testing::spin(800);  // the badge's slide-in
    const QImage leftToRight = badgeImage(h);
    ASSERT_FALSE(leftToRight.isNull());
    // Switches the window that is already open, so both images show the same badge with the same
    // count and only the direction differs.
    Language arabic(AppLocale::ar);
    testing::spin(800);
    const QImage rightToLeft = badgeImage(h);
    ASSERT_FALSE(rightToLeft.isNull());
    // Text reordered to +99 would move strokes across the badge and exceed this share. In an image
    // of 22 x 14, which is 308 pixels, 12 may differ (0.039) but 13 may not (0.042).
    EXPECT_LT(differingShare(leftToRight, rightToLeft), 0.04);
}

// Two files of three, both done: the card says the last one, never one past it, in the
// locale's words.
TEST(ShellReach, TheReceiveCardCountsKeepWithinTheTotalInTheLocalesWords) {
    struct Case {
        AppLocale locale;
        const char* position;
        const char* bytes;
    };
    // The Arabic byte text starts with an invisible right-to-left mark (U+200F), which is part of
    // the string compared and must be kept when the text is edited.
    const Case cases[] = {{AppLocale::en, "2 of 2", "3 KB of 3 KB"},
                          {AppLocale::de, "2 von 2", "3 KB von 3 KB"},
                          {AppLocale::ar, "2 من 2", "\u200F3 KB من 3 KB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Language language(c.locale);
        HomeHarness h(QSize(620, 860));
        h.home.changeTab(0);
        ReceiveSessionState session{
            .sessionId = QStringLiteral("s1"),
            .status = SessionStatus::sending,
            .sender =
                Device{.fingerprint = QStringLiteral("phone"), .alias = QStringLiteral("Phone")},
        };
        // Both files are finished with progress 1, so the bytes add up to 1000 + 2000 = 3000,
        // shown as 3 KB of 3 KB. The session and file ids given to setProgress must match those in
        // the session, or the progress would belong to other files.
        for (const auto& [id, size] : {std::pair{"one", 1000}, std::pair{"two", 2000}}) {
            session.files.insert(QString::fromLatin1(id),
                                 ReceivingFile{.file = FileDto{.id = QString::fromLatin1(id),
                                                               .fileName = QString::fromLatin1(id),
                                                               .size = size},
                                               .status = FileStatus::finished});
            h.fx.container->progressProvider().setProgress(QStringLiteral("s1"),
                                                           QString::fromLatin1(id), 1);
        }
        // The skipped file must count towards neither total: with it, the card would say 3 files
        // and 8 KB instead of 2 and 3 KB.
        session.files.insert(QStringLiteral("skip"),
                             ReceivingFile{.file = FileDto{.id = QStringLiteral("skip"),
                                                           .fileName = QStringLiteral("skip"),
                                                           .size = 5000},
                                           .status = FileStatus::skipped});
        // The session is published last, when its files and their progress are complete, so the
        // card does not first appear with partial numbers. The previous state is ignored and
        // replaced as a whole.
        h.fx.container->serverProvider().setState([&](const std::optional<ServerState>&) {
            return std::optional<ServerState>(ServerState{.port = 1, .session = session});
        });
        ASSERT_TRUE(waitUntil([&] { return h.shownItem("cardPosition") != nullptr; }));
        EXPECT_EQ(h.shownItem("cardPosition")->property("text").toString(),
                  QString::fromUtf8(c.position));
        EXPECT_EQ(h.shownItem("cardBytes")->property("text").toString(),
                  QString::fromUtf8(c.bytes));
    }
}

// Lives outside the test because countedPick has no parameter through which to reach a local
// counter. It keeps its value between tests, so a test that uses it sets it to zero first.
int filePicks = 0;
// Stands in for the file picker: it counts the call and finishes at once with no files, so no
// system dialog opens and nothing is added between the two presses.
QCoro::Task<std::optional<QList<PickedFile>>> countedPick() {
    ++filePicks;
    co_return std::nullopt;
}

QQuickItem* focusRing(const HomeHarness& h) {
    return h.item("focusRing");
}

TEST(ShellReach, TheFirstTabReachesAddFilesAndReturnOrEnterPressesIt) {
    HomeHarness h(QSize(1000, 800));
    // Without an active window no item has active focus, and the Tab key below would have nothing
    // to move.
    ASSERT_TRUE(h.activate());
    filePicks = 0;
    h.sendTab.setFilePicker(&countedPick);
    settle();
    QTest::keyClick(h.window, Qt::Key_Tab);
    settle();
    QQuickItem* focused = h.window->activeFocusItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), "addSurface");

    QTest::keyClick(h.window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return filePicks == 1; }));
    // The keypad's Enter is a different key code from Return and has to be handled as well. The
    // count runs on from the first press, so 2 means exactly one more pick.
    QTest::keyClick(h.window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(waitUntil([&] { return filePicks == 2; }));
}

// The focused control has a ring of its own; the pointer over another control gives that one
// no ring, and a click gives none at all.
TEST(ShellReach, KeyboardFocusHasAMarkThatHoverDoesNotGive) {
    // As on a desktop with a mouse; the offscreen platform leaves hovering off.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    HomeHarness h(QSize(1000, 800));
    ASSERT_TRUE(h.activate());
    settle();
    QQuickItem* ring = focusRing(h);
    ASSERT_NE(ring, nullptr);
    // Nothing has been reached by keyboard yet, so the ring must start hidden; otherwise its
    // appearance after Tab would prove nothing.
    EXPECT_FALSE(ring->isVisible());

    QTest::keyClick(h.window, Qt::Key_Tab);
    QQuickItem* focused = h.window->activeFocusItem();
    ASSERT_NE(focused, nullptr);
    ASSERT_TRUE(waitUntil([&] { return ring->isVisible(); }));
    // The ring can be visible before its position has settled, so its geometry is compared only
    // after a further spin.
    testing::spin(100);
    EXPECT_TRUE(sceneRect(ring).contains(sceneRect(focused)));

    QQuickItem* other = h.shownItem("floatingButton");
    ASSERT_NE(other, nullptr);
    QTest::mouseMove(h.window, testing::centreOf(other));
    testing::spin(100);
    // Hovering must neither hide the ring nor draw it to the hovered button: it still encloses the
    // focused item and stays clear of the other one.
    EXPECT_TRUE(ring->isVisible());
    EXPECT_TRUE(sceneRect(ring).contains(sceneRect(focused)));
    EXPECT_FALSE(sceneRect(ring).intersects(sceneRect(other)));

    // A click moves the focus without the keyboard: no ring.
    h.click(h.shownItem("floatingButton"));
    settle();
    EXPECT_FALSE(ring->isVisible());
}

// At 400 x 500 the chips push the buttons past the window's edge: the row shows that it scrolls,
// and the keyboard brings each button into sight.
TEST(ShellReach, AtFourHundredByFiveHundredTheInboxRowReachesTheLock) {
    HomeHarness h(QSize(400, 500));
    ASSERT_TRUE(h.activate());
    // Each sender has its own name and fingerprint, so each gets its own chip. With at least four
    // chips awaited below, one more than the senders, the row is wide enough to overflow at this
    // window size.
    for (const char* sender : {"Work laptop", "Anna's Phone", "Kitchen tablet"}) {
        blockingWait(h.fx.container->receiveHistoryProvider().addEntry(
            QString::fromLatin1(sender), QString::fromLatin1(sender) + QStringLiteral(".txt"), 10,
            FileType::text, QString::fromLatin1(sender)));
    }
    h.home.changeTab(0);
    ASSERT_TRUE(
        waitUntil([&] { return h.shownItem("lockButton") && h.items("senderChip").size() >= 4; }));
    settle();
    QQuickItem* row = h.shownItem("chipRow");
    QQuickItem* lock = h.shownItem("lockButton");
    ASSERT_TRUE(row && lock);
    ASSERT_FALSE(sceneRect(row).contains(sceneRect(lock)));  // the case this is about
    EXPECT_TRUE(h.shownItem("chipRowScrollBar"));

    // Two Tab presses are expected to pass the mark-all-read button and land on the lock, so
    // another focusable control placed before or between them breaks this test.
    QTest::keyClick(h.window, Qt::Key_Tab);
    EXPECT_EQ(h.window->activeFocusItem(), h.shownItem("markAllReadButton"));
    QTest::keyClick(h.window, Qt::Key_Tab);
    ASSERT_EQ(h.window->activeFocusItem(), lock);
    // Focus moves at once but the row may take time to scroll, so the lock's position is polled.
    // The earlier check that it began outside the row is what gives this one its meaning.
    EXPECT_TRUE(waitUntil([&] { return sceneRect(row).contains(sceneRect(lock)); }));
    // The press is recognised by the pin request that reaches the harness's fake dialog service,
    // which shows that the lock is usable and not merely in view.
    QTest::keyClick(h.window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return h.dialogs.count(FakeDialogService::Kind::pin) == 1; }));
}

TEST(ShellReach, TheFloatingButtonRisesAboveAToast) {
    for (const QSize size : {QSize(620, 860), QSize(1000, 800)}) {
        SCOPED_TRACE(size.width());
        HomeHarness h(size);
        ASSERT_NE(h.window, nullptr);
        settle();
        h.tabDialogs.showInfoSnackBar(QStringLiteral("Sent"));
        QObject* bar = openedSnackBar(h);
        ASSERT_NE(bar, nullptr);
        QQuickItem* button = h.shownItem("floatingButton");
        ASSERT_NE(button, nullptr);
        // Polled because the button takes time to move. Its lower edge must end at least 8 units
        // above the toast, with half a unit allowed for rounding: for a toast starting at 700, a
        // bottom edge of 692.5 still passes.
        EXPECT_TRUE(waitUntil([&] {
            return sceneRect(button).bottom() + 8 <= popupRect(bar).top() + 0.5;
        })) << sceneRect(button).bottom()
            << " " << popupRect(bar).top();
    }
}

TEST(ShellReach, TheShowLessTipLeavesTheAddressesInSight) {
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    HomeHarness h(QSize(1000, 800));
    ASSERT_TRUE(h.activate());
    // Hiding the windows type leaves Laptop listed and puts Desk into the hidden section, which is
    // what makes the expand toggle appear.
    blockingWait(h.fx.container->settingsProvider().setHideDeviceTypes({DeviceType::windows}));
    auto device = [](const char* ip, const char* alias, DeviceType type) {
        return Device{.ip = QString::fromLatin1(ip),
                      .port = 49284,
                      .fingerprint = QString::fromLatin1(alias),
                      .alias = QString::fromLatin1(alias),
                      .deviceType = type};
    };
    h.fx.container->nearbyDevicesProvider().registerDevice(
        device("10.0.0.2", "Laptop", DeviceType::linux));
    h.fx.container->nearbyDevicesProvider().registerDevice(
        device("10.0.0.3", "Desk", DeviceType::windows));
    ASSERT_TRUE(waitUntil([&] { return h.shownItem("expandToggle") != nullptr; }));
    settle();
    QQuickItem* toggle = h.shownItem("expandToggle");
    h.click(toggle);
    // The second address exists only once the hidden section is open, so two of them show that the
    // click took effect.
    ASSERT_TRUE(waitUntil([&] { return h.items("deviceIp").size() >= 2; }));
    testing::spin(700);  // the hidden section fades in
    // One pixel beside the centre, so that this counts as pointer movement even if the click left
    // the pointer at the centre.
    QTest::mouseMove(h.window, testing::centreOf(toggle) + QPoint(1, 0));
    QObject* tip = h.window->findChild<QObject*>(QStringLiteral("expandToolTip"));
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(waitUntil([&] { return tip->property("opened").toBool(); }));
    EXPECT_EQ(tip->property("text").toString(), "Show Less");
    const QRectF tipRect = popupRect(tip);
    for (QQuickItem* address : h.items("deviceIp")) {
        // An item that exists but is not shown cannot be covered, so its rectangle is left out.
        if (!address->isVisible()) continue;
        EXPECT_FALSE(tipRect.intersects(sceneRect(address)))
            << address->property("text").toString().toStdString();
    }
}

// The camera and the gallery exist on phones only; what the stand-ins say reaches the person in
// the interface's language.
TEST(ShellReach, ThePhoneOnlyStandInsSpeakTheInterfacesLanguage) {
    struct Case {
        AppLocale locale;
        bool camera;
        const char* message;
    };
    // The cases cross the two sources with three languages without trying every pair; each message
    // is the full translated text, so an edit to a translation has to be repeated here.
    const Case cases[] = {
        {AppLocale::en, true, "The camera is not available on this system"},
        {AppLocale::en, false, "The gallery is not available on this system"},
        {AppLocale::ar, true, "الكاميرا غير متاحة على هذا النظام"},
        {AppLocale::de, false, "Die Galerie ist auf diesem System nicht verfügbar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Language language(c.locale);
        HomeHarness h(QSize(620, 860));
        ImagePicker standIn;
        h.sendTab.setImagePicker(&standIn);
        if (c.camera) {
            h.sendTab.takePhoto();
        } else {
            h.sendTab.pickGallery(false);
        }
        using Kind = FakeDialogService::Kind;
        // Exactly one error is expected, and asserting it first makes reading the first recorded
        // call below valid. The fake keeps the snack bar's message in the title field.
        ASSERT_TRUE(waitUntil([&] { return h.dialogs.count(Kind::errorSnackBar) == 1; }));
        EXPECT_EQ(h.dialogs.callsOf(Kind::errorSnackBar)[0].title, QString::fromUtf8(c.message));
    }
}

}  // namespace
}  // namespace quendrel
