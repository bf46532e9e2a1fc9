/*
 * Checks how the server's state treats pairing answers and an open receive session. No server is
 * started: the tests put a ServerState in place with setState() and call the notifier on it. An
 * answer travels through an AnswerChannel that the state and the test share, so its outcome is
 * read from the channel. Session changes are followed through value(), openSession() and the
 * changed signal.
 */
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/handles.h"
#include "core/state/progress_notifier.h"
#include "core/state/server_notifier.h"
#include "support/state_fixture.h"

namespace quendrel {
namespace {

using testing::ContainerFixture;

TEST(ServerNotifier, OnlyTheFirstPairingAnswerCounts) {
    ContainerFixture fx;
    ServerNotifier& server = fx.container->serverProvider();
    auto channel = std::make_shared<AnswerChannel>();
    std::vector<bool> delivered;
    // Connected before any answer is given, so a second delivery would show up as a second
    // element.
    QObject::connect(channel.get(), &AnswerChannel::answered,
                     [&](bool accepted) { delivered.push_back(accepted); });
    server.setState([&](const auto&) {
        return ServerState{.alias = "Desk", .port = 49284, .pairResponseHandler = channel};
    });

    server.respondToPairRequest(true);
    server.respondToPairRequest(false);

    EXPECT_EQ(delivered, std::vector<bool>{true});
    // The later refusal must not overwrite the stored answer either.
    EXPECT_EQ(channel->answer(), std::optional<bool>(true));
}

// A page answers as it closes, which can be after a second request arrived: that answer must
// stay with the request the page was for.
TEST(ServerNotifier, AnAnswerBoundToARequestNeverReachesALaterOne) {
    ContainerFixture fx;
    ServerNotifier& server = fx.container->serverProvider();
    // Replaces the whole state, so the given channel is the one waited on and the earlier one is
    // no longer in the state.
    const auto waitFor = [&](std::shared_ptr<AnswerChannel> channel) {
        server.setState([&](const auto&) {
            return ServerState{.alias = "Desk", .port = 49284, .pairResponseHandler = channel};
        });
    };
    // Taken while no request waits, so it is bound to none and must stay without effect even when
    // called after requests have arrived.
    const auto nobodyYet = server.pairRequestResponder();
    auto first = std::make_shared<AnswerChannel>();
    waitFor(first);
    // Has to be taken before the second request is put in place: a responder belongs to the
    // channel that waits at the moment it is asked for.
    const auto answerFirst = server.pairRequestResponder();
    auto second = std::make_shared<AnswerChannel>();
    waitFor(second);

    // Both stale responders are called while the second request waits; only the first channel may
    // get an answer.
    nobodyYet(true);
    answerFirst(false);
    EXPECT_EQ(first->answer(), std::optional<bool>(false));
    EXPECT_EQ(second->answer(), std::nullopt);

    // One asked for now is bound to the second request.
    server.pairRequestResponder()(true);
    EXPECT_EQ(second->answer(), std::optional<bool>(true));
}

TEST(ServerNotifier, AnswerWithoutAWaitingRequestChangesNothing) {
    ContainerFixture fx;
    ServerNotifier& server = fx.container->serverProvider();
    server.respondToPairRequest(true);  // stopped
    // An answer to a stopped server must not bring a state into being.
    EXPECT_FALSE(server.value().has_value());
    server.setState([](const auto&) { return ServerState{.alias = "Desk", .port = 49284}; });
    server.respondToPairRequest(true);  // running, nobody waits
    EXPECT_EQ(server.value()->pairResponseHandler, nullptr);
}

TEST(ServerNotifier, ClosingTheSessionKeepsThePairingAndDropsTheProgress) {
    ContainerFixture fx;
    ServerNotifier& server = fx.container->serverProvider();
    ProgressNotifier& progress = fx.container->progressProvider();
    auto channel = std::make_shared<AnswerChannel>();
    // Session and pairing are both under way, so closing the one can be seen to leave the other
    // alone.
    server.setState([&](const auto&) {
        return ServerState{
            .alias = "Desk",
            .port = 49284,
            .session = ReceiveSessionState{.sessionId = "s1", .status = SessionStatus::sending},
            .pairFingerprint = "peer",
            .pairResponseHandler = channel,
        };
    });
    progress.setProgress("s1", "f1", 0.5);
    // Same file id in another session: dropping progress by file instead of by session would lose
    // this value.
    progress.setProgress("s2", "f1", 0.25);

    server.closeReceiveSession();

    ASSERT_TRUE(server.value().has_value());
    EXPECT_FALSE(server.value()->session.has_value());
    EXPECT_EQ(server.value()->pairFingerprint, std::optional<QString>("peer"));
    EXPECT_EQ(server.value()->pairResponseHandler, channel);
    EXPECT_TRUE(progress.sessionProgress("s1").isEmpty());
    EXPECT_EQ(progress.progress("s2", "f1"), 0.25);

    // Closing twice is allowed and keeps the running server's state.
    server.closeReceiveSession();  // nothing open any more
    EXPECT_EQ(server.value()->alias, "Desk");
}

// A file's change is made in the held session itself; a watcher's earlier copy keeps what it
// saw, and a change meant for another session, or for none, changes nothing.
TEST(ServerNotifier, ASessionChangedInPlaceLeavesEarlierCopiesAsTheyWere) {
    ContainerFixture fx;
    ServerNotifier& server = fx.container->serverProvider();
    int changes = 0;
    QObject::connect(&server, &HolderBase::changed, [&] { ++changes; });
    // There is no state yet, so the change has nothing to apply to and must not create one.
    server.changeSession("s1", [](ReceiveSessionState& s) { s.status = SessionStatus::finished; });
    EXPECT_FALSE(server.value().has_value());
    EXPECT_EQ(server.openSession(), nullptr);

    ReceiveSessionState open{.sessionId = "s1", .status = SessionStatus::sending};
    // More files than one block of the session's map holds.
    for (int i = 0; i < 200; ++i) {
        open.files.insert(QString::number(i), ReceivingFile{.file = {.id = QString::number(i)}});
    }
    server.setState(
        [&](const auto&) { return ServerState{.alias = "Desk", .port = 49284, .session = open}; });
    // Stands for a watcher's copy, taken before the change. The copy may not see what is changed
    // in the held session afterwards.
    const std::optional<ServerState> before = server.value();
    // Setting the state up was announced too; only the changes below are to be counted.
    changes = 0;

    server.changeSession(
        "s1", [](ReceiveSessionState& s) { s.files.find("150")->status = FileStatus::finished; });
    // Would empty the files if it were applied, which the size check below would notice.
    server.changeSession("other", [](ReceiveSessionState& s) { s.files = {}; });

    EXPECT_EQ(changes, 1);
    ASSERT_NE(server.openSession(), nullptr);
    // The pointer leads into the held state itself and not to a copy of the session.
    EXPECT_EQ(server.openSession(), &*server.value()->session);
    EXPECT_EQ(server.openSession()->files.find("150")->status, FileStatus::finished);
    EXPECT_EQ(server.openSession()->files.size(), 200);
    // No status was given when the files were inserted, so queue is what they start with.
    EXPECT_EQ(before->session->files.find("150")->status, FileStatus::queue);
    EXPECT_EQ(*before->session, open);
}

}  // namespace
}  // namespace quendrel
