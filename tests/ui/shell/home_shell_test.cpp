/*
 * Runs the whole shell in a window and checks what it shows against what the view model and
 * container hold. Each test builds its own harness, so tabs, history and recorded dialog calls
 * start afresh. After a change the tests let events run before they read QML items, while values
 * on the view model and providers are read directly.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "ui/shell/home_harness.h"
#include "support/event_loop.h"
#include "state/receive_history_notifier.h"
#include "state/selected_files_notifier.h"
#include "util/blocking_wait.h"

namespace quendrel {
namespace {

using testing::HomeHarness;

void settle() { testing::spin(50); }

TEST(HomeShell, LayoutSwitchesAt700) {
    struct Case {
        int width;
        bool narrow;
    };
    // 699 and 700 sit on either side of the switch: 699 is the last narrow width, 700 the first
    // wide one. 620 and 1000 check sizes well inside each layout.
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
    EXPECT_EQ(h.home.currentTab(), 1);
    EXPECT_EQ(h.item("appBarTitle")->property("text").toString(), "Upload");
    h.home.changeTab(2);
    settle();
    EXPECT_EQ(h.item("appBarTitle")->property("text").toString(), "Devices");
    // The container's provider must follow too: tab index 2 arrives there as HomeTab::devices.
    EXPECT_EQ(h.fx.container->homeTabProvider().value(), HomeTab::devices);

    // No server: the error button appears only once start-up has finished.
    EXPECT_TRUE(h.shown("settingsButton"));
    h.home.markInitialised();
    settle();
    EXPECT_TRUE(h.shown("errorButton"));

    using Kind = FakeDialogService::Kind;
    h.dialogs.answerSingleAction(std::nullopt);  // dismissed: nothing happens
    blockingWait(h.home.runServerFailure());
    EXPECT_EQ(h.dialogs.count(Kind::infoSnackBar), 0);
    h.dialogs.answerSingleAction(false);  // its button restarts the server
    blockingWait(h.home.runServerFailure());
    // The dismissed run left the count at 0, so this one call comes from the second run. It is an
    // ASSERT because the next line indexes the list.
    ASSERT_EQ(h.dialogs.count(Kind::infoSnackBar), 1);
    EXPECT_EQ(h.dialogs.callsOf(Kind::infoSnackBar)[0].title, "Server restarted");
}

TEST(HomeShell, UnreadBadgeAndDroppedFolders) {
    HomeHarness h(QSize(620, 860));
    auto& history = h.fx.container->receiveHistoryProvider();
    for (int i = 0; i < 3; ++i) {
        blockingWait(history.addEntry("P", QStringLiteral("f%1").arg(i), 1, FileType::other, std::nullopt));
    }
    EXPECT_EQ(h.home.unreadBadge(), "3");
    settle();
    EXPECT_TRUE(h.anyShown("countBadge"));

    blockingWait(h.home.dropFiles({QUrl::fromLocalFile(h.fx.store.dir.path())}));  // a folder only
    EXPECT_TRUE(h.fx.container->selectedFilesProvider().value().isEmpty());
}

}  // namespace
}  // namespace quendrel
