#include <memory>

#include <gtest/gtest.h>

#include "app/view_model_services.h"
#include "core/state/receive_history_notifier.h"
#include "core/util/blocking_wait.h"
#include "support/event_loop.h"
#include "support/fake_dialog_service.h"
#include "support/gate.h"
#include "support/state_fixture.h"
#include "ui/home/home_view_model.h"

namespace quendrel {
namespace {

// The server-failure sheet is answered with its restart button only after the person took their
// time; by then the view model may be gone, and then the answer must change nothing.
TEST(HomeViewModel, ASlowAnswerFindsTheViewModelGoneAndDoesNothing) {
    using Kind = FakeDialogService::Kind;
    for (bool gone : {false, true}) {
        testing::ContainerFixture fx;
        FakeDialogService dialogs;
        testing::Gate answered;
        dialogs.holdAnswersAt(&answered);
        dialogs.answerSingleAction(false);
        auto home = std::make_unique<HomeViewModel>(homeServices(*fx.container), dialogs);

        home->showServerFailure();
        ASSERT_EQ(dialogs.count(Kind::singleActionSheet), 1);
        if (gone) home.reset();
        answered.open();
        EXPECT_EQ(fx.container->serverProvider().value().has_value(), !gone) << gone;
        EXPECT_EQ(dialogs.count(Kind::infoSnackBar), gone ? 0 : 1) << gone;
        EXPECT_EQ(fx.transfer.deviceAnnouncements, gone ? 0 : 1) << gone;
    }
}

// The count follows every kind of change to the history, whether it follows the records the
// change added and took out or is counted again, and says so each time.
TEST(HomeViewModel, TheUnreadCountFollowsEveryChangeOfTheHistory) {
    testing::ContainerFixture fx;
    FakeDialogService dialogs;
    ReceiveHistoryNotifier& history = fx.container->receiveHistoryProvider();
    const auto add = [&](const char* name) {
        blockingWait(
            history.addEntry("P", QString::fromUtf8(name), 1, FileType::other, std::nullopt));
    };
    add("before.txt");  // already there when the view model comes
    HomeViewModel home(homeServices(*fx.container), dialogs);
    int told = 0;
    QObject::connect(&home, &HomeViewModel::unreadCountChanged, [&] { ++told; });

    struct Step {
        const char* what;
        std::function<void()> change;
        int unread;
    };
    const std::vector<Step> steps{
        {"a first arrival", [&] { add("a.txt"); }, 2},
        {"another arrival", [&] { add("b.txt"); }, 3},
        {"a file of a name already listed", [&] { add("a.txt"); }, 3},
        {"one marked read",
         [&] {
             blockingWait(history.markAsRead(
                 [](const HistoryEntry& e) { return e.fileName == QStringLiteral("b.txt"); }));
         },
         2},
        {"an arrival after that", [&] { add("c.txt"); }, 3},
        {"the oldest removed",
         [&] {
             blockingWait(history.removeEntries(
                 [](const HistoryEntry& e) { return e.fileName == QStringLiteral("before.txt"); }));
         },
         2},
        {"all marked read",
         [&] { blockingWait(history.markAsRead([](const HistoryEntry&) { return true; })); }, 0},
        {"an arrival on a read history", [&] { add("d.txt"); }, 1},
        {"cleared", [&] { blockingWait(history.clearEntries()); }, 0},
        {"an arrival on an empty history", [&] { add("e.txt"); }, 1},
    };
    for (const Step& step : steps) {
        const int toldBefore = told;
        step.change();
        int recounted = 0;
        for (const auto& entry : history.value()) recounted += entry->unread;
        EXPECT_EQ(recounted, step.unread) << step.what;
        EXPECT_EQ(home.unreadCount(), step.unread) << step.what;
        EXPECT_EQ(home.unreadBadge(), step.unread == 0 ? QString() : QString::number(step.unread))
            << step.what;
        // The badge hears of it within a frame.
        EXPECT_TRUE(testing::waitUntil([&] { return told > toldBefore; })) << step.what;
    }
}

}  // namespace
}  // namespace quendrel
