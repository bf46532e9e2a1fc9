/*
 * Drives the language dialog through a shared fixture by pressing tiles and buttons, then reads
 * the result from the stored setting, the locale in force, the tray refresh count and the dialog
 * itself. Tile 0 follows the system and removes the stored key, while each tile after it stores
 * one language. Choosing a tile stores first and applies afterwards, so a refused write leaves the
 * locale, the tray and the dialog as they were. Unless a test changes it, the app starts in
 * English with nothing stored, on a system set to French.
 */
#include <QApplication>
#include <QMenu>

#include "core/store/persistence_service.h"
#include "i18n/system_locale_watcher.h"
#include "language_fixture.h"
#include "translations.h"
#include "ui/tray/tray_helper.h"

namespace quendrel {
namespace {

using LanguageDialog = LanguageFixture;

// Every tile's label, whatever the language in force: the system's tile in the current
// language, every other language named in itself.
const QStringList ownNames{
    QStringLiteral("English"),    QStringLiteral("العربية"),    QStringLiteral("Čeština"),
    QStringLiteral("Deutsch"),    QStringLiteral("Ελληνικά"),   QStringLiteral("Español"),
    QStringLiteral("Suomi"),      QStringLiteral("Français"),   QStringLiteral("Indonesian"),
    QStringLiteral("Italiano"),   QStringLiteral("日本語"),     QStringLiteral("한국어"),
    QStringLiteral("Nederlands"), QStringLiteral("Polski"),     QStringLiteral("Português"),
    QStringLiteral("Română"),     QStringLiteral("Русский"),    QStringLiteral("Svenska"),
    QStringLiteral("Türkçe"),     QStringLiteral("Українська"), QStringLiteral("简体中文"),
    QStringLiteral("繁體中文")};

// A tile that is not there gives a marker entry instead of a null dereference, so a failed
// comparison shows the position that is missing.
QStringList tileTexts(LanguageFixture& f, int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = f.tile(i);
        texts << (item ? item->property("text").toString() : QStringLiteral("<missing>"));
    }
    return texts;
}

// Looks at the system tile and the 22 languages after it. Returning a list instead of one index
// makes a second checked tile, or none at all, show up in the comparison.
QList<int> checkedTiles(LanguageFixture& f) {
    QList<int> checked;
    for (int i = 0; i < 23; ++i) {
        QQuickItem* item = f.tile(i);
        if (item && item->property("checked").toBool()) checked << i;
    }
    return checked;
}

struct LocaleCase {
    const char* name;
    AppLocale current;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LocaleCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.name;
}

class LanguageDialogLabels : public LanguageFixture,
                             public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(LanguageDialogLabels, nameEveryLanguageInItselfAndTheRestInTheCurrentOne) {
    // Applied before the translations are fetched and the dialog is opened, so that the
    // expectations and the dialog are in the same language.
    LocaleSettings::instance().applyLocale(GetParam().current);
    const Translations& t = currentTranslations();
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "dialogTitle"), t.settings().language());
    EXPECT_EQ(textOf(view, "cancelButton"), t.answers().cancel());
    QStringList expected{t.settings().languageChoice().systemDefault()};
    expected << ownNames;
    EXPECT_EQ(tileTexts(*this, 23), expected);
    // tileTexts stops after 23 entries, so a language added to the dialog but not to ownNames is
    // caught only here.
    EXPECT_EQ(tile(23), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, LanguageDialogLabels,
                         ::testing::Values(LocaleCase{"english", AppLocale::en},
                                           LocaleCase{"japanese", AppLocale::ja},
                                           LocaleCase{"arabic", AppLocale::ar}),
                         [](const auto& info) { return std::string(info.param.name); });

// The texts are literals, because the test above takes its expectations from the translations and
// would accept a changed wording.
TEST_F(LanguageDialog, theSystemTileIsEnglishSystemWhileTheAppIsInEnglish) {
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "dialogTitle"), "Language");
    EXPECT_EQ(tile(0)->property("text").toString(), "System");
}

TEST_F(LanguageDialog, selectsTheStoredChoiceAndFollowsItWhileOpen) {
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(checkedTiles(*this), QList<int>{0});

    // Changed elsewhere (another window of the settings, a reset) while the dialog is shown.
    blockingWait(settings.set(setting::locale, AppLocale::ja));
    // Japanese is the eleventh entry of ownNames, and the system tile in front takes index 0,
    // which makes this tile 11. The dialog was not reopened, so the mark has moved in the open
    // view.
    EXPECT_EQ(checkedTiles(*this), QList<int>{11});
    blockingWait(settings.set(setting::locale, std::nullopt));
    EXPECT_EQ(checkedTiles(*this), QList<int>{0});
}

TEST_F(LanguageDialog, choosingGermanWhileFollowingAFrenchSystemStoresAndAppliesItAndCloses) {
    LocaleSettings::instance().useDeviceLocale();
    ASSERT_EQ(currentLocale(), AppLocale::fr);
    TrayHelper tray;
    // The hook holds the local tray by reference, so it may run only while this test's body does.
    onTrayRefresh = [&tray] { tray.initTray(); };
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "dialogTitle"), "Langue");

    tapTile(view, 4);

    ASSERT_TRUE(dialogClosed());
    // Read from the store itself, which holds the language tag as text; the next line checks the
    // typed value.
    EXPECT_EQ(persistence->store().getString(QStringLiteral("locale")), "de");
    EXPECT_EQ(settings.value().locale, AppLocale::de);
    EXPECT_EQ(currentLocale(), AppLocale::de);
    EXPECT_FALSE(LocaleSettings::instance().followsDeviceLocale());
    EXPECT_EQ(trayRefreshes, 1);
    // The tray menu was rebuilt in German.
    QStringList trayEntries;
    // A QMenu is a window of its own, so it is listed among the top-level widgets. The entries of
    // every menu found are gathered, and one match is enough.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            for (QAction* action : menu->actions()) trayEntries << action->text();
        }
    }
    EXPECT_TRUE(trayEntries.contains(currentTranslations().tray().showApp()))
        << trayEntries.join(", ").toStdString();
    // The tray was compared with the translations in force, so this ties that check to German.
    EXPECT_EQ(currentTranslations().tray().showApp(),
              LocaleSettings::instance().translations(AppLocale::de).tray().showApp());

    // The interface speaks German: the next dialog is in German.
    QObject* again = openDialog();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(textOf(again, "dialogTitle"), "Sprache");
    EXPECT_EQ(checkedTiles(*this), QList<int>{4});

    // The system's language no longer counts.
    SystemLocaleWatcher watcher(locale());
    // The same report of Spanish switches the language in the next test, where the system is being
    // followed.
    watcher.onSystemLocalesChanged({QStringLiteral("es-ES")});
    EXPECT_EQ(currentLocale(), AppLocale::de);
}

TEST_F(LanguageDialog, theSystemTileRemovesTheKeyAndTakesTheSystemsLanguageAtOnce) {
    // The stored key and the language in force are set separately, to give the state that choosing
    // German leaves behind.
    blockingWait(settings.set(setting::locale, AppLocale::de));
    LocaleSettings::instance().applyLocale(AppLocale::de);
    ASSERT_TRUE(persistence->store().contains(QStringLiteral("locale")));
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(checkedTiles(*this), QList<int>{4});

    tapTile(view, 0);

    ASSERT_TRUE(dialogClosed());
    // Following the system is stored as the absence of the key, not as a value of its own, and
    // contains() tells the two apart.
    EXPECT_FALSE(persistence->store().contains(QStringLiteral("locale")));
    EXPECT_EQ(settings.value().locale, std::nullopt);
    // French is taken from the fixture's system at once, before a watcher has reported anything.
    EXPECT_EQ(currentLocale(), AppLocale::fr);
    EXPECT_TRUE(LocaleSettings::instance().followsDeviceLocale());
    EXPECT_EQ(trayRefreshes, 1);
    // Following again: the system's next language is taken.
    SystemLocaleWatcher watcher(locale());
    watcher.onSystemLocalesChanged({QStringLiteral("es-ES")});
    EXPECT_EQ(currentLocale(), AppLocale::es);
}

// Hebrew has no tile, so following the system falls back to English. German is applied first, so
// that English at the end cannot simply be the language the test began with.
TEST_F(LanguageDialog, aSystemLanguageTheAppLacksGivesEnglish) {
    locale().setDeviceLocaleSource([] { return QStringLiteral("he-IL"); });
    blockingWait(settings.set(setting::locale, AppLocale::de));
    LocaleSettings::instance().applyLocale(AppLocale::de);
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    tapTile(view, 0);
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(currentLocale(), AppLocale::en);
}

TEST_F(LanguageDialog, aFailedStoreAppliesNothingAndLeavesTheDialogOpen) {
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    // Refused only once the dialog is open, so that the refusal meets the write made by the tap
    // and not the opening.
    refuseStoreWrites(store.storePath());

    tapTile(view, 4);
    // The handler has run to its end once the store refused: its write is synchronous.
    QTest::qWait(0);

    EXPECT_FALSE(dialogTask->isReady());
    EXPECT_TRUE(view->property("visible").toBool());
    EXPECT_EQ(currentLocale(), AppLocale::en);
    EXPECT_EQ(settings.value().locale, std::nullopt);
    // The mark shows the stored choice, not the tile last pressed, so German must not stay checked
    // after the failure.
    EXPECT_EQ(checkedTiles(*this), QList<int>{0});
    EXPECT_EQ(trayRefreshes, 0);
    EXPECT_EQ(w.snackBar(), nullptr);
}

TEST_F(LanguageDialog, theSelectedTileDoesNothing) {
    blockingWait(settings.set(setting::locale, AppLocale::ja));
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    // Writing the same language again would leave the value as it was, so the number of commits is
    // compared. It is taken after the setup, whose own write must not count.
    const qint64 commits = persistence->store().commitCount();
    tapTile(view, 11);
    // Lets pending events run, so that a late close would be seen.
    QTest::qWait(0);
    EXPECT_FALSE(dialogTask->isReady());
    EXPECT_EQ(persistence->store().commitCount(), commits);
    EXPECT_EQ(trayRefreshes, 0);
}

TEST_F(LanguageDialog, cancelClosesAndChangesNothing) {
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    const qint64 commits = persistence->store().commitCount();
    pressItem(w.window(), child(view, "cancelButton"));
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(persistence->store().commitCount(), commits);
    EXPECT_EQ(currentLocale(), AppLocale::en);
    EXPECT_EQ(trayRefreshes, 0);
}

TEST_F(LanguageDialog, theLastTilesAreReachedByScrolling) {
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    // 23 tiles do not fit this window; the content scrolls to the last.
    w.window()->resize(1000, 500);
    // Lets the resize be handled before the scroller's state is read.
    QTest::qWait(0);
    auto* scroller = itemOf(view, "dialogScroller");
    ASSERT_NE(scroller, nullptr);
    EXPECT_TRUE(scroller->property("interactive").toBool());
    // Traditional Chinese is the last of the 22 names, and the system tile in front puts it at
    // index 22.
    tapTile(view, 22);
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(currentLocale(), AppLocale::zhHant);
}

TEST_F(LanguageDialog, itsTextsFollowTheSystemsLanguageWhileOpen) {
    LocaleSettings::instance().useDeviceLocale();
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "dialogTitle"), "Langue");
    // The view is not reopened: the texts of the same object have to change from French to German.
    locale().followDeviceLocaleTag(QStringLiteral("de-DE"));
    EXPECT_EQ(textOf(view, "dialogTitle"), "Sprache");
    EXPECT_EQ(textOf(view, "cancelButton"),
              LocaleSettings::instance().translations(AppLocale::de).answers().cancel());
}

struct PlatformCase {
    const char* name;
    Platform platform;
    bool exportButton;
};

// Needed for the same reason as the overload for LocaleCase, and likewise kept beside its type.
void PrintTo(const PlatformCase& c, std::ostream* os) {
    *os << c.name;
}

class LanguageDialogExportButton : public LanguageFixture,
                                   public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(LanguageDialogExportButton, isThereOnDesktopsOnly) {
    // Set before the dialog opens, so that it is built with this platform in force.
    overridePlatform(GetParam().platform);
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    // The button exists on every platform and is merely hidden on android and ios, so the lookup
    // must succeed there too.
    QObject* button = child(view, "exportButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("visible").toBool(), GetParam().exportButton);
    EXPECT_EQ(textOf(view, "exportToolTip"), "Edit Translation");
}

INSTANTIATE_TEST_SUITE_P(Cases, LanguageDialogExportButton,
                         ::testing::Values(PlatformCase{"linux", Platform::linux, true},
                                           PlatformCase{"windows", Platform::windows, true},
                                           PlatformCase{"macos", Platform::macos, true},
                                           PlatformCase{"android", Platform::android, false},
                                           PlatformCase{"ios", Platform::ios, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LanguageDialog, theExportButtonSavesTheChosenLanguagesFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The export goes by the stored choice, which is set here without a call to applyLocale().
    blockingWait(settings.set(setting::locale, AppLocale::zhHant));
    // The answer for the file picker has to be in place before the button is pressed. The file
    // does not exist yet, so its appearance shows that the export has written it.
    pickedPath = dir.filePath(QStringLiteral("picked.json"));
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    pressItem(w.window(), child(view, "exportButton"));
    ASSERT_TRUE(DialogWindow::waitFor([&] { return QFile::exists(*pickedPath); }));
    EXPECT_EQ(suggestedNames, QStringList{"Quendrel (zh-Hant).json"});
    // Compared byte by byte, so even a reformatted copy of the same JSON would fail.
    EXPECT_EQ(fileBytes(*pickedPath), assetBytes(QStringLiteral("strings_zh-Hant.i18n.json")));
    // The dialog stays.
    EXPECT_TRUE(view->property("visible").toBool());
    EXPECT_FALSE(dialogTask->isReady());
}

TEST_F(LanguageDialog, followingTheSystemTheExportButtonSavesTheEnglishFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The source is replaced before useDeviceLocale() is called, so that German comes into force
    // and not the fixture's French.
    locale().setDeviceLocaleSource([] { return QStringLiteral("de-DE"); });
    LocaleSettings::instance().useDeviceLocale();
    pickedPath = dir.filePath(QStringLiteral("picked.json"));
    QObject* view = openDialog();
    ASSERT_NE(view, nullptr);
    // No language is stored, so the export has no chosen one to go by and takes English, although
    // the interface is German.
    EXPECT_EQ(checkedTiles(*this), QList<int>{0});
    pressItem(w.window(), child(view, "exportButton"));
    ASSERT_TRUE(DialogWindow::waitFor([&] { return QFile::exists(*pickedPath); }));
    // Named with the product name of the language shown, and English's tag.
    EXPECT_EQ(suggestedNames,
              QStringList{LocaleSettings::instance().translations(AppLocale::de).appName() +
                          " (en).json"});
    // The English asset carries no tag in its file name, unlike strings_zh-Hant.i18n.json, but the
    // suggested name still does.
    EXPECT_EQ(fileBytes(*pickedPath), assetBytes(QStringLiteral("strings.i18n.json")));
}

}  // namespace
}  // namespace quendrel
