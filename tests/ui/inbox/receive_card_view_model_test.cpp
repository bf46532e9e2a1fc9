#include <optional>

#include <gtest/gtest.h>

#include "core/state/server_notifier.h"
#include "core/state/state_container.h"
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
    InboxTabViewModel vm{*fx.container, dialogs};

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

}  // namespace
}  // namespace quendrel
