/*
 * Tests the settings page as a user meets it: each test opens it in a window over its own
 * settings, finds items by name, works them with mouse, wheel or keys, and checks both the screen
 * and the stored settings. Changes arrive through coroutines and transitions, so most results are
 * waited for. The platform and the language are shared by the whole process: a guard or the
 * fixture's set-up puts them in place before a window is made, and tests that switch language
 * return to English. The last tests follow the hover, focus and look of rows while dialogs open
 * and close.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QStyleHints>

#include "core/platform/platform.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "i18n/locale_settings.h"
#include "settings_window.h"
#include "support/wheel.h"
#include "translations.h"
#include "ui/settings/settings_labels.h"

namespace quendrel {
namespace {

using testing::SettingsWindow;
using testing::waitUntil;

// Replaces the platform for the whole process and lifts the override on leaving the scope, so a
// failed ASSERT_, which returns early, does not carry it into the next test. Make it before the
// window, so the page is built for that platform.
struct PlatformGuard {
    explicit PlatformGuard(Platform platform) { overridePlatform(platform); }
    ~PlatformGuard() { overridePlatform(std::nullopt); }
};

// A missing item gives empty text, so a wrong name fails a comparison instead of crashing the
// test.
QString textOf(QQuickItem* item) {
    return item ? item->property("text").toString() : QString();
}

// The text of the named label inside `entry`.
QString labelIn(QQuickItem* entry, const char* name, QQuickWindow* window) {
    // Searches inside the entry only, because names such as "entryTitle" are repeated from row to
    // row.
    const QList<QQuickItem*> found = testing::namedItems(window, name, entry);
    return found.isEmpty() ? QString() : textOf(found.first());
}

// A null item counts as not shown, so callers can pass the result of a lookup directly. The size
// is checked too, since an item can be visible and still take no room.
bool shownOnScreen(QQuickItem* item) {
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

class SettingsPageTest : public ::testing::Test {
protected:
    // Runs before each test, so expected texts are in English whatever language the test before it
    // left behind.
    void SetUp() override { LocaleSettings::instance().applyLocale(AppLocale::en); }
};

// `applicationCard` tells whether the platform has that card; the tray icon is only looked at when
// it does.
struct PlatformCase {
    const char* name;
    Platform platform;
    bool applicationCard;
    bool mirroredTrayIcon;
};

class SettingsPagePlatformTest : public SettingsPageTest,
                                 public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(SettingsPagePlatformTest, ShowsEveryEntryOfItsCards) {
    const PlatformCase& c = GetParam();
    PlatformGuard platform(c.platform);
    SettingsWindow w;
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w.openPage());
    const auto& t = currentTranslations();

    // Expected texts are taken from the current translations, so rewording one does not break the
    // test.
    EXPECT_EQ(textOf(w.item("settingsTitle")), t.settings().settings());
    struct Card {
        const char* name;
        QString title;
        QList<const char*> entries;
    };
    // Titles do not all come from the card texts: the receiving card takes its title from the
    // inbox texts and the sending card from the upload ones. The entries are object names, looked
    // for inside their own card.
    const QList<Card> cards{
        {"colorsAndUiCard",
         t.settings().cards().colorsAndUi(),
         {"languageEntry", "themeEntry", "primaryColorEntry"}},
        {"receivingCard",
         t.inbox().inbox(),
         {"passwordEntry", "gridViewTile", "filePreviewsTile", "deleteSavedTile"}},
        {"sendingCard", t.uploadResults().upload(), {"overwriteExistingTile", "uploadInfoTile"}},
        {"networkCard",
         t.settings().cards().network(),
         {"deviceNameEntry", "portEntry", "hideUnpairedTile", "blockUnpairedTile", "logEntry"}},
    };
    for (const Card& card : cards) {
        QQuickItem* item = w.item(card.name);
        ASSERT_TRUE(shownOnScreen(item)) << card.name;
        EXPECT_EQ(labelIn(item, "sectionTitle", w.window()), card.title) << card.name;
        for (const char* entry : card.entries) {
            const QList<QQuickItem*> inCard = testing::namedItems(w.window(), entry, item);
            // Exactly one: none would mean a missing row, and two a row repeated within the card.
            // It must be an ASSERT_, as first() is called on the list next.
            ASSERT_EQ(inCard.size(), 1) << entry;
            EXPECT_FALSE(labelIn(inCard.first(), "entryTitle", w.window()).isEmpty()) << entry;
        }
    }
    QQuickItem* application = w.item("applicationCard");
    // Where the card does not belong, it may be absent or just hidden; shownOnScreen() gives false
    // for both.
    EXPECT_EQ(shownOnScreen(application), c.applicationCard);
    if (c.applicationCard) {
        EXPECT_EQ(labelIn(application, "sectionTitle", w.window()),
                  t.settings().cards().application());
        EXPECT_TRUE(shownOnScreen(w.item("autostartTile")));
        EXPECT_TRUE(shownOnScreen(w.item("closeToTrayTile")));
        EXPECT_EQ(w.item("closeToTrayTile")->property("mirrorIcon").toBool(), c.mirroredTrayIcon);
    }
    // The cards are centred, at most 540 wide.
    QQuickItem* first = w.item("colorsAndUiCard");
    EXPECT_DOUBLE_EQ(first->width(), 540.0);
    // In a window 1000 wide, the 460 left over is split evenly, so the card starts at 230.
    EXPECT_DOUBLE_EQ(first->mapToScene(QPointF(0, 0)).x(), (1000.0 - 540.0) / 2);
}

// The lambda names each test after its platform, so a failure can be read without looking up an
// index.
INSTANTIATE_TEST_SUITE_P(Platforms, SettingsPagePlatformTest,
                         ::testing::Values(PlatformCase{"linux", Platform::linux, true, false},
                                           PlatformCase{"windows", Platform::windows, true, true},
                                           PlatformCase{"android", Platform::android, false, false},
                                           PlatformCase{"ios", Platform::ios, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsPageTest, NarrowWindowKeepsTheCardsOffTheEdges) {
    SettingsWindow w(400, 760);
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w.openPage());
    QQuickItem* card = w.item("networkCard");
    ASSERT_TRUE(card);
    // The window is narrower than the limit of 540, so the card takes 400 - 30 = 370 and leaves 15
    // at each side.
    EXPECT_DOUBLE_EQ(card->width(), 400.0 - 30);
    EXPECT_DOUBLE_EQ(card->mapToScene(QPointF(0, 0)).x(), 15.0);
}

// Pairs a tile with a pointer to the setting it should change, so one test body can read the right
// field for each tile.
struct SwitchCase {
    const char* tile;
    bool SettingsState::*stored;
};

class SettingsSwitchTest : public SettingsPageTest,
                           public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SettingsSwitchTest, RowTapAndSwitchBothStoreTheSetting) {
    const SwitchCase& c = GetParam();
    // The autostart and tray tiles sit on the application card, which of the platforms tested only
    // Linux and Windows show.
    PlatformGuard platform(Platform::linux);
    // Taller than the other windows here, which gives the lower cards room to be clicked without
    // scrolling.
    SettingsWindow w(1000, 1400);
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w.openPage());
    auto& f = w.fixture();
    QQuickItem* tile = w.item(c.tile);
    ASSERT_TRUE(shownOnScreen(tile)) << c.tile;
    // value(0) gives null for an empty list, where first() would not be allowed.
    QQuickItem* toggle = testing::namedItems(w.window(), "entrySwitch", tile).value(0);
    ASSERT_TRUE(toggle);
    // The test works from whatever the setting starts as, so it does not depend on the defaults of
    // the single settings.
    const bool before = f.value().*c.stored;
    ASSERT_EQ(toggle->property("checked").toBool(), before);

    // Anywhere on the row: its title.
    w.click(testing::namedItems(w.window(), "entryTitle", tile).value(0));
    // The stored value is awaited first and the switch after it, so a switch that moves without
    // storing anything fails here.
    ASSERT_TRUE(waitUntil([&] { return f.value().*c.stored == !before; })) << c.tile;
    EXPECT_TRUE(waitUntil([&] { return toggle->property("checked").toBool() == !before; }));

    // The switch itself.
    w.click(toggle);
    // The second click has to bring the setting back, which shows that the switch toggles too and
    // does not just set one value.
    ASSERT_TRUE(waitUntil([&] { return f.value().*c.stored == before; })) << c.tile;
    EXPECT_TRUE(waitUntil([&] { return toggle->property("checked").toBool() == before; }));
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, SettingsSwitchTest,
    ::testing::Values(SwitchCase{"autostartTile", &SettingsState::autostart},
                      SwitchCase{"closeToTrayTile", &SettingsState::closeToTray},
                      SwitchCase{"gridViewTile", &SettingsState::gridView},
                      SwitchCase{"filePreviewsTile", &SettingsState::filePreviews},
                      SwitchCase{"deleteSavedTile", &SettingsState::deleteSaved},
                      SwitchCase{"overwriteExistingTile", &SettingsState::overwriteExisting},
                      SwitchCase{"uploadInfoTile", &SettingsState::uploadInfo},
                      SwitchCase{"hideUnpairedTile", &SettingsState::hideUnpaired},
                      SwitchCase{"blockUnpairedTile", &SettingsState::blockUnpaired}),
    [](const auto& info) { return std::string(info.param.tile); });

TEST_F(SettingsPageTest, EntriesShowChangedSettingsAtOnce) {
    SettingsWindow w;
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w.openPage());
    auto& f = w.fixture();
    const auto& t = currentTranslations().settings();
    QQuickItem* password = w.item("passwordEntry");
    ASSERT_TRUE(password);
    // Looked up before the change: the circle exists all along and is merely hidden while no
    // colour of the user's own is set.
    QQuickItem* circle =
        testing::namedItems(w.window(), "trailingCircle", w.item("primaryColorEntry")).value(0);
    ASSERT_TRUE(circle);
    EXPECT_FALSE(circle->isVisible());
    EXPECT_EQ(labelIn(password, "entrySubtitle", w.window()), t.passwordEntry().unlocked());
    // Icons are labels whose text is the icon's name, so they can be compared like any other text.
    EXPECT_EQ(labelIn(password, "entryIcon", w.window()), QStringLiteral("no_encryption"));
    EXPECT_EQ(labelIn(w.item("primaryColorEntry"), "entrySubtitle", w.window()),
              t.accentColor().dynamicColor());
    EXPECT_EQ(labelIn(w.item("languageEntry"), "entrySubtitle", w.window()),
              t.languageChoice().systemDefault());

    // Each write is waited for, and the labels below are then read without further waiting: the
    // page has to follow within the write itself.
    blockingWait(f.settings().setPassword(QStringLiteral("secret")));
    blockingWait(f.settings().set(setting::primaryColor, QColor::fromRgba(0xFF9C27B0)));
    blockingWait(f.settings().set(setting::alias, QStringLiteral("Kitchen laptop")));
    blockingWait(f.settings().set(setting::port, 53320));
    blockingWait(f.settings().set(setting::locale, AppLocale::fr));
    blockingWait(f.settings().set(setting::themeMode, ThemeMode::light));

    // Four stars for a password of six letters, so the row gives away neither the text nor its
    // length.
    EXPECT_EQ(labelIn(password, "entrySubtitle", w.window()), QStringLiteral("****"));
    EXPECT_EQ(labelIn(password, "entryIcon", w.window()), QStringLiteral("lock"));
    ASSERT_TRUE(shownOnScreen(circle));
    EXPECT_EQ(circle->property("color").value<QColor>().rgba(), 0xFF9C27B0u);
    EXPECT_EQ(labelIn(w.item("primaryColorEntry"), "entrySubtitle", w.window()),
              t.accentColor().custom());
    EXPECT_EQ(labelIn(w.item("deviceNameEntry"), "entrySubtitle", w.window()),
              QStringLiteral("Kitchen laptop"));
    EXPECT_EQ(labelIn(w.item("portEntry"), "entrySubtitle", w.window()), QStringLiteral("53320"));
    // The language is named in its own tongue, not in English.
    EXPECT_EQ(labelIn(w.item("languageEntry"), "entrySubtitle", w.window()),
              QStringLiteral("Français"));
    EXPECT_EQ(labelIn(w.item("themeEntry"), "entrySubtitle", w.window()), t.themeModes().light());
}

TEST_F(SettingsPageTest, PasswordEntryOpensThePinDialogAndStoresItsAnswer) {
    SettingsWindow w;
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w.openPage());
    w.click(w.item("passwordEntry"));
    // A QPointer, as the dialog may be deleted when it closes and would leave a plain pointer
    // dangling.
    QPointer<QObject> dialog = w.openedView();
    ASSERT_TRUE(dialog);
    QQuickItem* field = w.item("pinField");
    ASSERT_TRUE(field);
    w.click(field);
    for (const char key : {'2', '4', '6', '8'}) QTest::keyClick(w.window(), key);
    w.click(w.item("okButton"));
    // Waited for, since the answer is stored after the dialog has closed. What is kept is a hash
    // and not the digits.
    EXPECT_TRUE(waitUntil([&] { return w.fixture().value().passwordHash.has_value(); }));
    // The entry was digits throughout, and the stored state has to say so.
    EXPECT_TRUE(w.fixture().value().passwordNum);
}

TEST_F(SettingsPageTest, ThemeEntryStoresTheChoiceAndTheAppTurnsDark) {
    SettingsWindow w;
    ASSERT_TRUE(w.ok());
    int styled = 0;
    SettingsPageHooks extra;
    // Counts a call only if the theme is already dark. If the hook ran before the theme changed,
    // the count would stay at 0 and the wait for 1 below would fail.
    extra.applySystemUiStyle = [&styled, &w] {
        // The chrome is styled once the new theme is in force.
        if (w.theme().dark()) ++styled;
    };
    ASSERT_TRUE(w.openPage(extra));
    ASSERT_FALSE(w.theme().dark());

    w.click(w.item("themeEntry"));
    QPointer<QObject> dialog = w.openedView();
    ASSERT_TRUE(dialog);
    for (int i = 0; i < 3; ++i) {
        // The bytes made by toUtf8() live until the end of this full expression, long enough for
        // the lookup; storing the pointer first would leave it dangling.
        QQuickItem* row = w.item(QStringLiteral("themeMode%1").arg(i).toUtf8().constData());
        ASSERT_TRUE(row) << i;
        EXPECT_EQ(row->property("text").toString(), themeModeLabel(i));
        // Nothing has been chosen yet, so the first row is the one marked.
        EXPECT_EQ(row->property("checked").toBool(), i == 0);
    }
    w.click(w.item("themeMode2"));

    EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->property("visible").toBool(); }));
    // Row 2 is the dark mode. The dialog being gone does not prove that the choice is stored, so
    // this is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return w.fixture().value().themeMode == ThemeMode::dark; }));
    EXPECT_TRUE(w.theme().dark());
    EXPECT_TRUE(waitUntil([&] { return styled == 1; }));
    EXPECT_EQ(labelIn(w.item("themeEntry"), "entrySubtitle", w.window()), themeModeLabel(2));
}

TEST_F(SettingsPageTest, BackButtonClosesThePage) {
    SettingsWindow w;
    ASSERT_TRUE(w.ok());
    QPointer<QObject> page = w.openPage();
    // The page is held as a QPointer, so that its deletion can be seen at the end.
    ASSERT_TRUE(page);
    QPointer<SettingsPageViewModel> vm = w.vm();
    ASSERT_TRUE(vm && vm->shown());
    w.click(w.item("backButton"));
    // Closing has two stages: the view model stops being shown, and the page object is then
    // destroyed. The model may go as well, hence the null check.
    EXPECT_TRUE(waitUntil([&] { return !vm || !vm->shown(); }));
    EXPECT_TRUE(waitUntil([&] { return page.isNull(); }));
}

TEST_F(SettingsPageTest, TheBackButtonStandsAtTheStartEdge) {
    // Arabic is written from right to left, so the start edge is the right one there and the left
    // one in English.
    for (const auto& [locale, atRight] :
         {std::pair{AppLocale::en, false}, std::pair{AppLocale::ar, true}}) {
        LocaleSettings::instance().applyLocale(locale);
        SettingsWindow w(620, 860);
        ASSERT_TRUE(w.ok());
        ASSERT_NE(w.openPage(), nullptr);
        QQuickItem* back = w.item("backButton");
        ASSERT_NE(back, nullptr);
        // 310 is the middle of a window 620 wide, so the comparison tells which half the button is
        // in.
        EXPECT_EQ(testing::centreOf(back).x() > 310, atRight) << int(locale);
    }
    LocaleSettings::instance().applyLocale(AppLocale::en);
}

// The page and the language dialog it opens are taller than the default window: both scroll by
// the wheel, a touchpad and the keys, the dialog also while it stands over the page.
TEST_F(SettingsPageTest, ThePageAndTheLanguageDialogScrollEveryWay) {
    SettingsWindow w(620, 860);
    ASSERT_TRUE(w.ok());
    SettingsPageHooks extra;
    // Gives the page the real language dialog, over the same settings that the page shows.
    extra.languageDialog = [&w] { return w.service().languageDialog(w.fixture().settings()); };
    ASSERT_NE(w.openPage(std::move(extra)), nullptr);
    enum class Way { wheel, touchpad, endKey };
    struct Case {
        const char* scroller;
        Way way;
    };
    // The order matters: the case with an empty name scrolls nothing but opens the language
    // dialog, and the dialog cases after it need it open.
    for (const Case& c :
         {Case{"settingsScroller", Way::wheel}, Case{"settingsScroller", Way::touchpad},
          Case{"settingsScroller", Way::endKey}, Case{"", Way::wheel},
          Case{"dialogScroller", Way::wheel}, Case{"dialogScroller", Way::touchpad},
          Case{"dialogScroller", Way::endKey}}) {
        if (!*c.scroller) {  // from here on over the page
            QQuickItem* page = w.item("settingsScroller");
            // The End key case has left the page scrolled; back at the top, the language row is in
            // its usual place for the click.
            page->setProperty("contentY", 0);
            w.click(w.item("languageEntry"));
            QObject* dialog = w.openedView();
            ASSERT_NE(dialog, nullptr);
            ASSERT_EQ(dialog->objectName(), "languageDialog");
            continue;
        }
        SCOPED_TRACE(std::string(c.scroller) + " way " + std::to_string(int(c.way)));
        QQuickItem* scroller = w.item(c.scroller);
        ASSERT_NE(scroller, nullptr);
        // Starts each way from the top, so movement left by the case before cannot pass for its
        // own.
        scroller->setProperty("contentY", 0);
        // The furthest contentY can go: the content's height less the part in view.
        const double bottom = scroller->property("contentHeight").toDouble() - scroller->height();
        // If everything fitted there would be nothing to scroll, and the checks below could not
        // mean anything.
        ASSERT_GT(bottom, 0);
        const QPoint at = testing::centreOf(scroller);
        switch (c.way) {
            case Way::wheel:
                // Negative steps scroll down, here and for the touchpad.
                testing::wheelNotches(w.window(), at, -3);
                break;
            case Way::touchpad:
                testing::touchpadScroll(w.window(), at, -200);
                break;
            case Way::endKey:
                // End must reach the bottom and Home the top, each to within one pixel. Page Down
                // then moves off the top again, so the check after the switch holds for the keys
                // as well.
                QTest::keyClick(w.window(), Qt::Key_End);
                EXPECT_TRUE(waitUntil([&] {
                    return std::abs(scroller->property("contentY").toDouble() - bottom) < 1;
                }));
                QTest::keyClick(w.window(), Qt::Key_Home);
                EXPECT_TRUE(
                    waitUntil([&] { return scroller->property("contentY").toDouble() < 1; }));
                QTest::keyClick(w.window(), Qt::Key_PageDown);
                break;
        }
        // Asks for clear movement from 0 and not for an exact distance, which may differ between
        // wheel, touchpad and keys.
        EXPECT_TRUE(waitUntil([&] { return scroller->property("contentY").toDouble() > 20; }));
    }
}

// A row that opened a dialog looks, once the dialog is gone, as the pointer and the keys leave
// it: hovered only while the pointer is over it, never pressed, and marked as focused only when
// the keys opened the dialog; whichever way the dialog closed.
TEST_F(SettingsPageTest, ARowLooksAsBeforeOnceItsDialogCloses) {
    enum class Open { mouse, keys };
    enum class Close { choice, cancel, escape, pressOutside };
    struct Case {
        const char* entry;
        Open open;
        Close close;
    };
    // A choice is made only from the theme dialog, because that branch clicks "themeMode0".
    const Case cases[] = {
        {"themeEntry", Open::mouse, Close::choice},
        {"themeEntry", Open::mouse, Close::cancel},
        {"themeEntry", Open::mouse, Close::escape},
        {"themeEntry", Open::mouse, Close::pressOutside},
        {"primaryColorEntry", Open::mouse, Close::cancel},
        {"primaryColorEntry", Open::mouse, Close::pressOutside},
        {"themeEntry", Open::keys, Close::escape},
        {"themeEntry", Open::keys, Close::cancel},
        {"themeEntry", Open::keys, Close::pressOutside},
    };
    // The pointer's hover shows, as on a desktop.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    // Off the cards and off every dialog.
    const QPoint away(980, 740);
    // The same in a right-to-left language, where the dialog and the row stand mirrored.
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar})
        for (const Case& c : cases) {
            // Set before the window is made, so the page is laid out in the right direction from
            // the start.
            LocaleSettings::instance().applyLocale(locale);
            SCOPED_TRACE(std::string(c.entry) + " open " + std::to_string(int(c.open)) + " close " +
                         std::to_string(int(c.close)) + " locale " + std::to_string(int(locale)));
            // A new window for each case, so no hover, focus or open dialog is carried over from
            // the one before.
            SettingsWindow w;
            ASSERT_TRUE(w.ok());
            // Not the first start, which offers the language dialog over a translated page.
            PersistenceService::setFirstStart(false);
            ASSERT_TRUE(w.openPage());
            QQuickItem* row = w.item(c.entry);
            ASSERT_TRUE(row);
            // The row's area in window coordinates, rounded out to whole pixels and then drawn in
            // by one on each side, so blended pixels at the edge do not count as a difference.
            const QRect face = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()))
                                   .toAlignedRect()
                                   .adjusted(1, 1, -1, -1);
            const auto look = [&] { return w.window()->grabWindow().copy(face); };
            QTest::mouseMove(w.window(), away);
            // A hover may fade out slowly; the picture to compare with has to be taken after that.
            testing::spin(400);
            const QImage atRest = look();
            // Tab, then Space on what has the focus.
            const auto reachByKeys = [&](QQuickItem* target) {
                // Stops as soon as the target has the focus and gives up after 40 presses, so a
                // row that the keys cannot reach fails the test instead of hanging it.
                for (int i = 0; i < 40 && w.window()->activeFocusItem() != target; ++i)
                    QTest::keyClick(w.window(), Qt::Key_Tab);
                return w.window()->activeFocusItem() == target;
            };

            if (c.open == Open::mouse) {
                w.click(row);
            } else {
                ASSERT_TRUE(reachByKeys(row));
                QTest::keyClick(w.window(), Qt::Key_Space);
            }
            QPointer<QObject> dialog = w.openedView();
            ASSERT_TRUE(dialog);
            // Makes sure that a dialog has opened over the page and that the page itself was not
            // returned.
            ASSERT_NE(dialog->objectName(), QStringLiteral("settingsPage"));
            switch (c.close) {
                case Close::choice:
                    w.click(w.item("themeMode0"));
                    break;
                case Close::cancel:
                    // The dialog is cancelled by the same means it was opened with, since a click
                    // in a keys case would bring in the pointer.
                    if (c.open == Open::mouse) {
                        w.click(w.item("cancelButton"));
                    } else {
                        ASSERT_TRUE(reachByKeys(w.item("cancelButton")));
                        QTest::keyClick(w.window(), Qt::Key_Space);
                    }
                    break;
                case Close::escape:
                    QTest::keyClick(w.window(), Qt::Key_Escape);
                    break;
                case Close::pressOutside:
                    // The press also takes the pointer off the row, which is why no hover is
                    // expected afterwards.
                    QTest::mouseClick(w.window(), Qt::LeftButton, {}, away);
                    break;
            }
            ASSERT_TRUE(
                waitUntil([&] { return !dialog || !dialog->property("visible").toBool(); }));
            // Lets the row's own transitions run out before its state is read.
            testing::spin(300);
            // Escape leaves the pointer where it clicked the row.
            const bool pointerOver = c.open == Open::mouse && c.close == Close::escape;
            EXPECT_EQ(row->property("hovered").toBool(), pointerOver);
            EXPECT_FALSE(row->property("pressed").toBool());
            EXPECT_FALSE(row->property("down").toBool());
            if (c.open == Open::mouse) {
                EXPECT_FALSE(row->property("visualFocus").toBool());
            }
            // The theme dialog's first choice is the stored one, so nothing else on the row
            // changed.
            if (!pointerOver && QLatin1String(c.entry) == QLatin1String("themeEntry")) {
                // Waited for, as the last of a fading highlight may need another moment. The
                // colour row is left out of the picture check.
                EXPECT_TRUE(waitUntil([&] { return look() == atRest; }))
                    << "the row still looks highlighted";
            }
        }
    LocaleSettings::instance().applyLocale(AppLocale::en);
}

// A row the pointer rests on keeps its hover, without a flicker, while the keys open and close
// another row's dialog, also when the window saw the pointer come in at a place the
// application's last cursor position does not show (a second pointer, as under a real display
// server).
TEST_F(SettingsPageTest, ARowUnderThePointerStaysHoveredThroughAnotherRowsDialog) {
    enum class Close { escape, cancel };
    // Hover has to be on for the whole test, as the resting row's hover is what it watches.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar})
        for (const Close close : {Close::escape, Close::cancel}) {
            LocaleSettings::instance().applyLocale(locale);
            SCOPED_TRACE("locale " + std::to_string(int(locale)) + " close " +
                         std::to_string(int(close)));
            SettingsWindow w;
            ASSERT_TRUE(w.ok());
            PersistenceService::setFirstStart(false);
            ASSERT_TRUE(w.openPage());
            QQuickItem* rested = w.item("passwordEntry");
            QQuickItem* opener = w.item("themeEntry");
            ASSERT_TRUE(rested && opener);
            // Puts the application's last cursor position off the cards, so that it disagrees with
            // the entry event sent below.
            QTest::mouseMove(w.window(), QPoint(980, 740));
            // The window learns of the pointer by its coming in, as a display server tells it.
            const QPointF at = rested->mapToScene(QPointF(rested->width() / 2, 10));
            // The event takes a local, a scene and a global position. For the window itself the
            // first two are the same, so `at` is given twice.
            QEnterEvent enter(at, at, w.window()->mapToGlobal(at));
            QCoreApplication::sendEvent(w.window(), &enter);
            ASSERT_TRUE(waitUntil([&] { return rested->property("hovered").toBool(); }));
            // Made after the row became hovered, so that first change is not counted. The signal
            // is given by name because the item's static type does not declare it.
            QSignalSpy flickers(rested, SIGNAL(hoveredChanged()));

            const auto reachByKeys = [&](QQuickItem* target) {
                for (int i = 0; i < 40 && w.window()->activeFocusItem() != target; ++i)
                    QTest::keyClick(w.window(), Qt::Key_Tab);
                return w.window()->activeFocusItem() == target;
            };
            // The dialog is opened by keys alone, so the pointer stays where it rests and any loss
            // of hover comes from the dialog.
            ASSERT_TRUE(reachByKeys(opener));
            QTest::keyClick(w.window(), Qt::Key_Space);
            QPointer<QObject> dialog = w.openedView();
            ASSERT_TRUE(dialog);
            ASSERT_NE(dialog->objectName(), QStringLiteral("settingsPage"));
            if (close == Close::escape) {
                QTest::keyClick(w.window(), Qt::Key_Escape);
            } else {
                ASSERT_TRUE(reachByKeys(w.item("cancelButton")));
                QTest::keyClick(w.window(), Qt::Key_Space);
            }
            ASSERT_TRUE(
                waitUntil([&] { return !dialog || !dialog->property("visible").toBool(); }));
            // The focus coming back to the row that opened the dialog marks the end of closing.
            ASSERT_TRUE(waitUntil([&] { return w.window()->activeFocusItem() == opener; }));
            // A few frames: the window hands its hover out again on each, so a dropped hover
            // would be back by then.
            QSignalSpy frames(w.window(), &QQuickWindow::frameSwapped);
            ASSERT_TRUE(waitUntil([&] {
                // An idle window draws no new frames, so each round of waiting has to ask for one.
                w.window()->update();
                return frames.count() >= 5;
            }));
            EXPECT_TRUE(rested->property("hovered").toBool());
            // The check above would also pass if the hover were dropped and restored. That would
            // emit two changes, and the spy counts them.
            EXPECT_EQ(flickers.count(), 0) << "the row lost its hover and got it back";
            // This row was worked by the keys alone, so it must not look as if the pointer were on
            // it.
            EXPECT_FALSE(opener->property("hovered").toBool());
        }
    LocaleSettings::instance().applyLocale(AppLocale::en);
}

}  // namespace
}  // namespace quendrel
