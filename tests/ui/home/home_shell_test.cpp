/*
 * Runs the home window inside a HomeHarness and drives it with clicks, keys, hand-made drag events
 * and direct calls on its controller. The checks compare two sides, the items shown in the window
 * and the state held in the container, since a change on one has to reach the other. Most steps
 * need the event loop to run before their effect can be read, through settle() or waitUntil(). The
 * locale and the platform override outlive a single harness, so tests that change them put them
 * back.
 */
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "core/platform/platform.h"
#include "core/state/favorites_notifier.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/selected_files_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "i18n/locale_settings.h"
#include "support/event_loop.h"
#include "support/home_harness.h"
#include "ui/dialogs/qml_dialog_service.h"

namespace quendrel {
namespace {

using testing::HomeHarness;

// Lets the event loop run for a fixed time so that layout and bindings catch up. It suits checks
// that something did not happen; where there is a condition to wait for, the tests use
// waitUntil().
void settle() {
    testing::spin(50);
}

TEST(HomeShell, LayoutSwitchesAt700) {
    struct Case {
        int width;
        bool narrow;
    };
    // 699 and 700 are the two sides of the switch, and 700 already counts as wide. Each width gets
    // a new harness, so this covers the layout at start and not a resize.
    for (const Case& c : {Case{699, true}, Case{700, false}, Case{620, true}, Case{1000, false}}) {
        HomeHarness h(QSize(c.width, 700));
        ASSERT_NE(h.window, nullptr);
        settle();
        EXPECT_EQ(h.shown("appBar"), c.narrow) << c.width;
        EXPECT_EQ(h.shown("bottomBar"), c.narrow) << c.width;
        EXPECT_EQ(h.shown("sidePanel"), !c.narrow) << c.width;
        EXPECT_TRUE(h.shown("floatingButton"));
    }
}

TEST(HomeShell, TabsTitlesAndServerFailure) {
    HomeHarness h(QSize(620, 860));
    settle();
    // Tab 1 is the one selected at start; later tests rely on this when they check for a move to
    // another tab.
    EXPECT_EQ(h.home.currentTab(), 1);
    EXPECT_EQ(h.item("appBarTitle")->property("text").toString(), "Upload");
    h.home.changeTab(2);
    settle();
    EXPECT_EQ(h.item("appBarTitle")->property("text").toString(), "Devices");
    // The provider must agree with the controller, as the title alone would not show that the
    // shared state has changed.
    EXPECT_EQ(h.fx.container->homeTabProvider().value(), HomeTab::devices);

    // No server: the error button appears only once start-up has finished.
    EXPECT_TRUE(h.shown("settingsButton"));
    h.home.markInitialised();
    settle();
    EXPECT_TRUE(h.shown("errorButton"));

    using Kind = FakeDialogService::Kind;
    // The fake service replies with the answer set beforehand, so it has to be set before the run
    // that asks for it.
    h.dialogs.answerSingleAction(std::nullopt);  // dismissed: nothing happens
    blockingWait(h.home.runServerFailure());
    EXPECT_EQ(h.dialogs.count(Kind::infoSnackBar), 0);
    h.dialogs.answerSingleAction(false);  // its button restarts the server
    blockingWait(h.home.runServerFailure());
    // Stops the test if there is no call, since the next line reads element 0. The dismissed run
    // left the count at 0, so that element belongs to the second run.
    ASSERT_EQ(h.dialogs.count(Kind::infoSnackBar), 1);
    EXPECT_EQ(h.dialogs.callsOf(Kind::infoSnackBar)[0].title, "Server restarted");
}

// A tab chosen by a click and one chosen by the program (dropped files open the Send tab) must
// both show in the bottom bar, in either order.
TEST(HomeShell, TheBottomBarFollowsTheTabAfterAClick) {
    HomeHarness h(QSize(620, 860));
    settle();
    QQuickItem* bar = h.shownItem("bottomBar");
    QQuickItem* devicesTab = h.shownItem("bottomTab2");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(devicesTab, nullptr);
    h.click(devicesTab);
    settle();
    EXPECT_EQ(h.home.currentTab(), 2);
    EXPECT_EQ(bar->property("currentIndex").toInt(), 2);
    // The order matters: assigning to a bound QML property drops its binding, so a click that set
    // currentIndex in that way would leave the bar at 2 here.
    h.home.changeTab(0);
    settle();
    EXPECT_EQ(bar->property("currentIndex").toInt(), 0);
    EXPECT_EQ(h.item("appBarTitle")->property("text").toString(), "Inbox");
}

TEST(HomeShell, UnreadBadgeAndDroppedFolders) {
    HomeHarness h(QSize(620, 860));
    auto& history = h.fx.container->receiveHistoryProvider();
    for (int i = 0; i < 3; ++i) {
        blockingWait(
            history.addEntry("P", QStringLiteral("f%1").arg(i), 1, FileType::other, std::nullopt));
    }
    EXPECT_EQ(h.home.unreadBadge(), "3");
    settle();
    EXPECT_TRUE(h.anyShown("countBadge"));

    blockingWait(h.home.dropFiles({QUrl::fromLocalFile(h.fx.store.dir.path())}));  // a folder only
    // dropFiles() has run to its end by now, so an empty selection means the folder was passed
    // over and not that it is still being read.
    EXPECT_TRUE(h.fx.container->selectedFilesProvider().value().isEmpty());
}

// What another program's drag brings into the window, as the window system hands it over.
struct OutsideDrag {
    QQuickWindow* window;
    // The events hold a pointer to this object, so it has to live as long as the drag. QMimeData
    // cannot be copied, which is why it is created in place and filled afterwards.
    QMimeData data;
    QPoint at;

    // Sends the enter event and then a move at the same point. sendEvent() delivers at once and
    // does not take ownership, so the events can live on the stack.
    void enter() {
        QDragEnterEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &event);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &move);
    }
    void leave() {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(window, &event);
    }
    // Follows enter() in the tests here, as a real drop follows a drag that has come into the
    // window.
    void drop() {
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &event);
    }
};

// Creates a one-byte file and returns its path. The file is closed when the function returns and
// is removed together with dir, so the caller must keep dir alive while the path is in use.
QString writeFile(const QTemporaryDir& dir, const QString& name) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return file.fileName();
}

TEST(HomeShell, OnlyDragsCarryingFilesShowTheDropScreen) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "a.txt");
    struct Case {
        const char* name;
        bool urls;
        bool shown;
    };
    for (const Case& c : {Case{"files", true, true}, Case{"text only", false, false}}) {
        SCOPED_TRACE(c.name);
        HomeHarness h(QSize(620, 860));
        settle();
        OutsideDrag drag{h.window, {}, QPoint(300, 400)};
        if (c.urls) drag.data.setUrls({QUrl::fromLocalFile(path)});
        // Both cases carry text, so the presence of text cannot be what decides; the file URLs are
        // the one difference.
        drag.data.setText(QStringLiteral("words"));
        drag.enter();
        settle();
        EXPECT_EQ(h.shown("dropLayer"), c.shown);
        drag.leave();
        settle();
        EXPECT_FALSE(h.shown("dropLayer"));
        // The first pass left without dropping, and this one drops. The layer must go away after
        // both, and a file must be selected after the drop alone.
        drag.enter();
        drag.drop();
        settle();
        EXPECT_FALSE(h.shown("dropLayer"));
        EXPECT_EQ(h.fx.container->selectedFilesProvider().value().size(), c.urls ? 1 : 0);
    }
}

// The sheets the tabs open themselves, not through the dialog host, close on a drop as well.
TEST(HomeShell, AFileDropClosesTheSheetsTheTabsOpened) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "a.txt");
    // A part that is visible while the sheet is open, the platform to run as, or none for the real
    // one, and the item whose click opens the sheet.
    struct Case {
        const char* sheetPart;
        std::optional<Platform> platform;
        const char* opener;
    };
    for (const Case& c : {Case{"overwriteSwitch", std::nullopt, "floatingButton"},
                          Case{"addAnyFiles", Platform::android, "addSurface"}}) {
        SCOPED_TRACE(c.sheetPart);
        // Set before the harness is built and reset after the inner block has destroyed it, so the
        // window lives under one platform from start to end.
        overridePlatform(c.platform);
        {
            HomeHarness h(QSize(620, 860));
            settle();
            h.click(h.shownItem(c.opener));
            ASSERT_TRUE(testing::waitUntil([&] { return h.anyShown(c.sheetPart); }));
            OutsideDrag drag{h.window, {}, QPoint(300, 200)};
            drag.data.setUrls({QUrl::fromLocalFile(path)});
            drag.enter();
            drag.drop();
            // The sheet has to close because of the drop itself, as nothing else is pressed after
            // it opened.
            EXPECT_TRUE(testing::waitUntil([&] { return !h.anyShown(c.sheetPart); }));
            EXPECT_EQ(h.fx.container->selectedFilesProvider().value().size(), 1);
        }
        overridePlatform(std::nullopt);
    }
}

TEST(HomeShell, ControlQQuitsWhileAModalDialogIsOpen) {
    HomeHarness h(QSize(620, 860));
    ASSERT_TRUE(h.activate());
    // The harness works with a fake dialog service, so this test attaches a real one to the
    // window's host to get a modal view that can take the keyboard.
    QmlDialogService dialogs;
    dialogs.attach(QmlDialogService::findHost(h.window));
    auto task = dialogs.confirm(QStringLiteral("Delete?"), std::nullopt);
    QObject* view = nullptr;
    // Waits for the view to be fully open; a key sent earlier would not show what a modal dialog
    // does with it.
    ASSERT_TRUE(testing::waitUntil([&] {
        view = dialogs.host()->property("lastView").value<QObject*>();
        return view && view->property("opened").toBool();
    }));

    QTest::keyClick(h.window, Qt::Key_Q, Qt::ControlModifier);
    // The shortcut belongs to Linux: one quit is counted there and none on other platforms.
    EXPECT_EQ(h.quits, h.shell.isLinux() ? 1 : 0);
    EXPECT_TRUE(view->property("visible").toBool());  // the dialog itself took no key
    // Escape ends the dialog, so the task completes before the service and the window go away.
    QTest::keyClick(h.window, Qt::Key_Escape);
    EXPECT_TRUE(testing::waitUntil([&] { return task.isReady(); }));
}

TEST(HomeShell, WideningClosesTheDrawerAndFreesThePage) {
    HomeHarness h(QSize(620, 860));
    ASSERT_NE(h.window, nullptr);
    settle();
    QObject* drawer = h.object("drawer");
    ASSERT_NE(drawer, nullptr);
    h.click(h.item("menuButton"));
    // The drawer must be fully open before the resize, or its closing would prove nothing.
    ASSERT_TRUE(testing::waitUntil([&] { return drawer->property("opened").toBool(); }));

    h.window->resize(1000, 860);
    EXPECT_TRUE(testing::waitUntil([&] { return !drawer->property("visible").toBool(); }));
    settle();
    // The drawer and the side panel both have a destination0, so the search is limited to the
    // panel.
    QQuickItem* inbox = h.shownItem("destination0", h.item("sidePanel"));
    ASSERT_NE(inbox, nullptr);
    // A modal layer left behind by the drawer would swallow this click. The window starts on tab
    // 1, so reaching 0 shows that the page is free again.
    h.click(inbox);
    EXPECT_EQ(h.home.currentTab(), 0);
}

// Puts English back whatever the test did.
struct LocaleGuard {
    ~LocaleGuard() { applyLocale(AppLocale::en); }
};

TEST(HomeShell, RightToLeftLocalesMirrorTheLayout) {
    // Declared before the harnesses and so destroyed after them: English returns once both windows
    // are gone.
    LocaleGuard guard;
    struct Case {
        AppLocale locale;
        bool mirrored;
    };
    // English comes twice, so that the way back from a mirrored layout is checked as well as the
    // way into it.
    const Case cases[] = {{AppLocale::en, false}, {AppLocale::ar, true}, {AppLocale::en, false}};
    // Both windows stay open through all the rounds, so the locale change has to reach a layout
    // that already exists.
    HomeHarness wide(QSize(1000, 700));
    HomeHarness narrow(QSize(620, 860));
    wide.home.changeTab(0);  // the Inbox in grid view: the button shows the list icon
    ASSERT_TRUE(wide.home.gridView());
    QObject* drawer = narrow.object("drawer");
    ASSERT_NE(drawer, nullptr);
    for (const Case& c : cases) {
        applyLocale(c.locale);
        settle();
        QQuickItem* panel = wide.item("sidePanel");
        ASSERT_NE(panel, nullptr);
        const qreal panelX = panel->mapToScene(QPointF(0, 0)).x();
        // Mirrored, the panel must touch the right edge, which puts its left side at 1000 minus
        // its own width.
        EXPECT_EQ(panelX, c.mirrored ? 1000 - panel->width() : 0) << int(c.locale);
        QQuickItem* icon = wide.item("floatingIcon");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->property("name").toString(), "view_list");
        EXPECT_EQ(icon->property("mirrored").toBool(), c.mirrored) << int(c.locale);
        // The floating button stands at the end edge.
        EXPECT_EQ(testing::centreOf(wide.item("floatingButton")).x() < 500, c.mirrored);

        narrow.click(narrow.item("menuButton"));
        ASSERT_TRUE(testing::waitUntil([&] { return drawer->property("opened").toBool(); }));
        // Read after the drawer has opened, because x changes while it slides in. Mirrored, it
        // must end at 620 minus its width.
        const qreal drawerX = drawer->property("x").toReal();
        const qreal drawerWidth = drawer->property("width").toReal();
        EXPECT_EQ(drawerX, c.mirrored ? 620 - drawerWidth : 0) << int(c.locale);
        // An open drawer would cover the menu button that the next round clicks.
        QMetaObject::invokeMethod(drawer, "close");
        ASSERT_TRUE(testing::waitUntil([&] { return !drawer->property("visible").toBool(); }));
    }
}

// A Latin name in a right-to-left row starts at the row's start edge, beside its icon, as the
// layout does, not at the far side its own direction would give it.
TEST(HomeShell, LatinNamesKeepToTheStartEdgeRightToLeft) {
    LocaleGuard guard;
    HomeHarness h(QSize(1000, 700));
    // A nearby device, a favourite and a history entry fill the pages with rows, as the labels
    // checked below would not be shown on empty ones.
    h.fx.container->nearbyDevicesProvider().registerDevice(
        Device{.ip = "127.0.0.2", .port = 53317, .fingerprint = "fp-n", .alias = "Laptop"});
    blockingWait(h.fx.container->favoritesProvider().dispatch(AddFavoriteAction{
        FavoriteDevice{.id = "1", .fingerprint = "fp-1", .ip = "127.0.0.3", .alias = "Alpha"}}));
    // The inbox starts in grid view, so it is switched to the list before its row labels are
    // looked up.
    blockingWait(h.fx.container->settingsProvider().set(setting::gridView, false));
    blockingWait(h.fx.container->receiveHistoryProvider().addEntry("Laptop", "a.txt", 1,
                                                                   FileType::text, std::nullopt));
    struct Case {
        int tab;
        const char* label;
    };
    const Case cases[] = {
        {1, "deviceTitle"}, {0, "rowFileName"}, {0, "rowSubtitle"}, {2, "deviceName"}};
    for (const auto& [locale, start] :
         {std::pair{AppLocale::en, Qt::AlignLeft}, std::pair{AppLocale::ar, Qt::AlignRight}}) {
        applyLocale(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + " in " + std::to_string(int(locale)));
            h.home.changeTab(c.tab);
            settle();
            QQuickItem* label = h.shownItem(c.label);
            ASSERT_NE(label, nullptr);
            // The effective alignment includes mirroring, which horizontalAlignment alone would
            // not show. The start edge is the left in English and the right in Arabic.
            EXPECT_EQ(label->property("effectiveHorizontalAlignment").toInt(), int(start));
        }
    }
}

}  // namespace
}  // namespace quendrel

namespace quendrel {
namespace {

// A free coroutine that receives the pointer as a parameter, so its frame keeps its own copy. A
// lambda that was itself a coroutine would read its capture through the lambda object, which may
// be gone by then.
QCoro::Task<> countOpening(int* openings) {
    ++*openings;
    co_return;
}

struct SettingsWayCase {
    const char* name;
    QSize size;
    // Through the app bar's button; else through the drawer (narrow) or the side panel (wide).
    bool appBarButton;
};

class HomeSettingsTest : public ::testing::TestWithParam<SettingsWayCase> {};

TEST_P(HomeSettingsTest, OpensTheSettingsPage) {
    const SettingsWayCase& c = GetParam();
    HomeHarness h(c.size);
    ASSERT_NE(h.window, nullptr);
    ASSERT_TRUE(h.activate());
    int openings = 0;
    // Has to be in place before the click, since it stands in for opening the page and counts the
    // calls.
    h.home.setOpenSettings([&openings] { return countOpening(&openings); });
    settle();
    if (c.appBarButton) {
        h.click(h.item("settingsButton"));
    } else if (c.size.width() < 700) {
        QObject* drawer = h.object("drawer");
        h.click(h.item("menuButton"));
        ASSERT_TRUE(testing::waitUntil([&] { return drawer->property("opened").toBool(); }));
        // The side panel is hidden in the narrow layout: the one shown is the drawer's.
        h.click(h.shownItem("destination3"));
        // Choosing a destination must also close the drawer, with no further click.
        EXPECT_TRUE(testing::waitUntil([&] { return !drawer->property("visible").toBool(); }));
    } else {
        h.click(h.shownItem("destination3", h.item("sidePanel")));
    }
    // Exactly one: 0 would mean that the way leads nowhere, and 2 that one click was handled
    // twice.
    EXPECT_EQ(openings, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, HomeSettingsTest,
                         ::testing::Values(SettingsWayCase{"appBar", QSize(620, 860), true},
                                           SettingsWayCase{"drawer", QSize(620, 860), false},
                                           SettingsWayCase{"sidePanel", QSize(1000, 860), false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quendrel
