#include <functional>
#include <optional>
#include <vector>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/view_model_services.h"
#include "core/state/favorites_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/state_container.h"
#include "core/util/blocking_wait.h"
#include "support/event_loop.h"
#include "support/fake_dialog_service.h"
#include "support/state_fixture.h"
#include "ui/inbox/inbox_tab_view_model.h"

namespace quendrel {
namespace {

using Kind = FakeDialogService::Kind;

ReceivingFile receiving(const char* id, FileStatus status,
                        std::optional<ReceiveFailure> failure = std::nullopt) {
    return ReceivingFile{
        .file =
            FileDto{.id = QString::fromLatin1(id), .fileName = QString::fromLatin1(id), .size = 10},
        .status = status,
        .failure = failure};
}

// The Inbox's card over a real container whose server state the test writes as the server
// would: a session runs, ends with a status, and is closed.
class ReceiveCardViewModelTest : public ::testing::Test {
protected:
    testing::ContainerFixture fx;
    FakeDialogService dialogs;
    InboxTabViewModel vm{inboxServices(*fx.container), dialogs};

    void open(const QString& id, SessionStatus status, std::initializer_list<ReceivingFile> files) {
        ReceiveSessionState session{.sessionId = id,
                                    .status = status,
                                    .sender = Device{.fingerprint = QStringLiteral("p1"),
                                                     .alias = QStringLiteral("Phone")}};
        for (const ReceivingFile& f : files) session.files.insert(f.file.id, f);
        fx.container->serverProvider().setState([&](const std::optional<ServerState>&) {
            return std::optional<ServerState>(ServerState{.port = 1, .session = session});
        });
    }
    void close() { fx.container->serverProvider().closeReceiveSession(); }
    bool sessionOpen() const { return fx.container->serverProvider().value()->session.has_value(); }
};

TEST_F(ReceiveCardViewModelTest, AFailedSessionKeepsItsCardUntilClosedAndTheCloseStopsNothing) {
    open("s1", SessionStatus::sending,
         {receiving("a", FileStatus::finished), receiving("b", FileStatus::sending),
          receiving("c", FileStatus::sending)});
    EXPECT_TRUE(vm.hasSession());
    EXPECT_FALSE(vm.cardFailed());
    open("s1", SessionStatus::finishedWithErrors,
         {receiving("a", FileStatus::finished),
          receiving("b", FileStatus::failed, ReceiveFailure::diskFull),
          receiving("c", FileStatus::failed, ReceiveFailure::senderStopped)});
    close();
    EXPECT_TRUE(vm.hasSession());
    EXPECT_TRUE(vm.cardFailed());
    EXPECT_EQ(vm.cardSender().toStdString(), "Phone");
    EXPECT_EQ(vm.cardFailure().toStdString(), "Phone: 2 files failed (the disk is full)");

    vm.cancelIncomingTransfer();
    EXPECT_FALSE(vm.hasSession());
    EXPECT_FALSE(vm.cardFailed());
    EXPECT_EQ(vm.cardFailure().toStdString(), "");
    // Nothing was cancelled, so nothing says it was.
    EXPECT_EQ(dialogs.count(Kind::infoSnackBar), 0);
}

TEST_F(ReceiveCardViewModelTest,
       ClosingTheCardBeforeTheServerClosesTheSessionLeavesTheSessionAlone) {
    open("s1", SessionStatus::finishedWithErrors,
         {receiving("a", FileStatus::failed, ReceiveFailure::folderNotWritable)});
    ASSERT_TRUE(vm.cardFailed());
    vm.cancelIncomingTransfer();
    EXPECT_FALSE(vm.hasSession());
    EXPECT_TRUE(sessionOpen());
    close();
    EXPECT_FALSE(vm.hasSession());
}

TEST_F(ReceiveCardViewModelTest, TheNextSessionReplacesAFailureCard) {
    open("s1", SessionStatus::finishedWithErrors,
         {receiving("a", FileStatus::failed, ReceiveFailure::nameTooLong)});
    close();
    ASSERT_TRUE(vm.cardFailed());
    open("s2", SessionStatus::sending, {receiving("x", FileStatus::sending)});
    EXPECT_TRUE(vm.hasSession());
    EXPECT_FALSE(vm.cardFailed());
    // Its cancel is a cancel again.
    vm.cancelIncomingTransfer();
    EXPECT_FALSE(sessionOpen());
    EXPECT_EQ(dialogs.count(Kind::infoSnackBar), 1);
    EXPECT_FALSE(vm.hasSession());
}

TEST_F(ReceiveCardViewModelTest, SessionsThatEndWithoutFailedFilesCloseTheCard) {
    for (const SessionStatus status : {SessionStatus::finished, SessionStatus::canceledBySender,
                                       SessionStatus::canceledByReceiver}) {
        SCOPED_TRACE(static_cast<int>(status));
        // A cancelled session's unfinished files are no failures of this device.
        open("s1", status,
             {receiving("a", FileStatus::finished), receiving("b", FileStatus::failed)});
        EXPECT_FALSE(vm.cardFailed());
        close();
        EXPECT_FALSE(vm.hasSession());
    }
}

// The card's figures walk every file of the session, so while files move they are made once per
// frame as the card reads them. Whatever the steps, one at a time or many within a frame, the
// card shows what figuring the session at once shows, and the end of a session closed at once
// by the server is not lost.
TEST_F(ReceiveCardViewModelTest, TheCardShowsWhatFiguringEachChangeAtOnceShows) {
    const QString id = QStringLiteral("s1");
    ServerNotifier& server = fx.container->serverProvider();
    ProgressNotifier& progress = fx.container->progressProvider();
    const auto fileIs = [&](const char* file, FileStatus status) {
        server.changeSession(id, [&](ReceiveSessionState& session) {
            session.files.find(QString::fromLatin1(file))->status = status;
        });
    };
    const auto moved = [&](const char* file, double share) {
        progress.setProgress(id, QString::fromLatin1(file), share);
    };
    const auto expectFiguredAtOnce = [&](const char* name) {
        const ReceiveSessionState* session = server.openSession();
        ASSERT_TRUE(session) << name;
        EXPECT_EQ(vm.card(), receiveCardFigures(*session, progress.sessionProgress(id),
                                                fx.container->favoritesProvider().value()))
            << name;
    };
    struct Step {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Step> steps{
        {"a file moves", [&] { moved("a", 0.5); }},
        {"it is done",
         [&] {
             moved("a", 1);
             fileIs("a", FileStatus::finished);
         }},
        {"the next starts", [&] { fileIs("b", FileStatus::sending); }},
        {"many changes within one frame",
         [&] {
             for (double share : {0.25, 0.5, 0.75, 1.0}) moved("b", share);
             fileIs("b", FileStatus::finished);
             fileIs("c", FileStatus::sending);
             moved("c", 0.2);
         }},
        {"the sender is paired meanwhile",
         [&] {
             blockingWait(fx.container->favoritesProvider().dispatch(
                 AddFavoriteAction{FavoriteDevice{.id = QStringLiteral("p1-id"),
                                                  .fingerprint = QStringLiteral("p1"),
                                                  .ip = QStringLiteral("127.0.0.9"),
                                                  .port = 1,
                                                  .alias = QStringLiteral("Phone"),
                                                  .editedAlias = QStringLiteral("My phone")}}));
         }},
        {"a file fails", [&] { fileIs("c", FileStatus::failed); }},
    };
    fx.container->changeTab(HomeTab::inbox);
    open(id, SessionStatus::sending,
         {receiving("a", FileStatus::sending), receiving("b", FileStatus::queue),
          receiving("c", FileStatus::queue)});
    expectFiguredAtOnce("the start");
    for (const Step& step : steps) {
        QSignalSpy told(&vm, &InboxTabViewModel::sessionChanged);
        step.apply();
        // The card hears of it within a frame, however many changes came.
        ASSERT_TRUE(testing::waitUntil([&] { return !told.isEmpty(); })) << step.name;
        EXPECT_EQ(told.size(), 1) << step.name;
        expectFiguredAtOnce(step.name);
    }

    // The session ends with its last file failed, and the server closes it within the same
    // turn of the loop: the card keeps the ending's figures.
    server.changeSession(id, [](ReceiveSessionState& session) {
        session.status = SessionStatus::finishedWithErrors;
        session.files.find(QStringLiteral("c"))->failure = ReceiveFailure::diskFull;
    });
    const ReceiveCardFigures ending =
        receiveCardFigures(*server.openSession(), progress.sessionProgress(id),
                           fx.container->favoritesProvider().value());
    close();
    EXPECT_EQ(vm.card(), ending);
    EXPECT_EQ(vm.card().done, 3);
    EXPECT_TRUE(vm.cardFailed());
    EXPECT_EQ(vm.cardFailure().toStdString(), "My phone: 1 file failed (the disk is full)");
}

// A card behind another tab is not figured nor told while hidden; it is as the tab shows.
TEST_F(ReceiveCardViewModelTest, ACardBehindAnotherTabIsToldAsTheTabShows) {
    const QString id = QStringLiteral("s1");
    fx.container->changeTab(HomeTab::send);
    open(id, SessionStatus::sending, {receiving("a", FileStatus::sending)});
    testing::spin(100);
    QSignalSpy told(&vm, &InboxTabViewModel::sessionChanged);
    fx.container->progressProvider().setProgress(id, QStringLiteral("a"), 0.5);
    testing::spin(100);
    EXPECT_TRUE(told.isEmpty());
    fx.container->changeTab(HomeTab::inbox);
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(vm.cardPercent().toStdString(), "50%");
}

}  // namespace
}  // namespace quendrel
