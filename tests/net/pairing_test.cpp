#include <optional>

#include <gtest/gtest.h>

#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "receiver_fixture.h"

namespace quendrel {
namespace {

using testing::Call;
using testing::Gate;
using testing::Peer;
using testing::peerA;
using testing::peerB;
using testing::PendingReply;
using testing::ReceiverFixture;
using testing::Reply;

Call pairCall(const Peer& peer, const Peer* as, QString pairId = QStringLiteral("their-id")) {
    const PairDto body{.info = peer.description(), .pairId = pairId};
    return Call{.route = "pair", .body = toJsonText(body).c_str(), .as = as};
}

Call pairCall(const Peer& peer) {
    return pairCall(peer, &peer);
}

// The person answers as soon as the page shows.
void answerOnAsk(ReceiverFixture& fx, bool accept) {
    fx.dialogs.setOnAsk([&fx, accept](const FakeDialogService::Call& call) {
        if (call.kind == FakeDialogService::Kind::pairingRequest) {
            fx.server().respondToPairRequest(accept);
        }
    });
}

bool pairingPending(ReceiverFixture& fx) {
    return fx.server().value() && fx.server().value()->pairResponseHandler != nullptr;
}

TEST(PairRoute, ApprovedRequestAnswersWithANewPairId) {
    ReceiverFixture fx;
    fx.window.focused = false;
    answerOnAsk(fx, true);
    const Reply reply = fx.send(pairCall(peerA));

    EXPECT_EQ(reply.status, 200);
    const PairDto answer = fromJsonText<PairDto>(reply.body.toStdString());
    EXPECT_EQ(answer.info.alias, "Desk");
    EXPECT_EQ(answer.info.fingerprint, fx.ownFingerprint());
    EXPECT_EQ(answer.info.port, std::optional<int>(fx.port()));
    EXPECT_EQ(answer.pairId.size(), 32);
    EXPECT_EQ(answer.pairId[12], u'1');  // time-based

    ASSERT_EQ(fx.dialogs.count(FakeDialogService::Kind::pairingRequest), 1);
    const FavoriteDevice candidate = *fx.dialogs.calls().front().candidate;
    EXPECT_EQ(candidate, (FavoriteDevice{.id = answer.pairId,
                                         .fingerprint = peerA.fingerprint(),
                                         .ip = "127.0.0.1",
                                         .port = 53317,
                                         .alias = "Alpha",
                                         .deviceType = DeviceType::android,
                                         .deviceModel = "Phone",
                                         .pairId = "their-id"}));
    EXPECT_EQ(fx.window.shows, 1);
    EXPECT_EQ(fx.logs(), (QStringList{"[TCP] Received /PAIR from Alpha, 127.0.0.1",
                                      "[TCP] Approved pairing with Alpha, 127.0.0.1"}));
    EXPECT_FALSE(pairingPending(fx));
    EXPECT_FALSE(fx.server().value()->pairFingerprint.has_value());
}

TEST(PairRoute, DeclinedRequestIsRefused) {
    ReceiverFixture fx;
    answerOnAsk(fx, false);
    const Reply reply = fx.send(pairCall(peerA));
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.message(), "Pairing request declined");
    EXPECT_EQ(fx.logs(), (QStringList{"[TCP] Received /PAIR from Alpha, 127.0.0.1",
                                      "[TCP] Declined pairing with Alpha, 127.0.0.1"}));
    EXPECT_FALSE(pairingPending(fx));
    EXPECT_EQ(fx.window.shows, 0);  // it was in front already
}

TEST(PairRoute, APageClosedWithoutAnAnswerDeclines) {
    ReceiverFixture fx;
    const Reply reply = fx.send(pairCall(peerA));
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.message(), "Pairing request declined");
}

TEST(PairRoute, WithoutANavigatorTheRequestIsDeclinedAtOnce) {
    ReceiverFixture fx;
    fx.dialogs.setNavigatorMounted(false);
    const Reply reply = fx.send(pairCall(peerA));
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.message(), "Pairing request declined");
    EXPECT_EQ(fx.dialogs.calls().size(), 0u);
}

TEST(PairRoute, ARequestWhoseCallerLeftEndsAndFreesPairingForOthers) {
    ReceiverFixture fx;
    Gate person;
    fx.dialogs.holdAnswersAt(&person);
    PendingReply first = fx.start(pairCall(peerA));
    ASSERT_TRUE(testing::waitUntil([&] { return pairingPending(fx); }));
    first.drop();
    EXPECT_TRUE(testing::waitUntil([&] { return !pairingPending(fx); }));
    EXPECT_TRUE(fx.logs().contains("[TCP] Declined pairing with Alpha, 127.0.0.1"));

    // The person answers the page that is still open; another device may
    // ask meanwhile and is heard.
    person.open();
    answerOnAsk(fx, true);
    const Reply other = fx.send(pairCall(peerB));
    EXPECT_EQ(other.status, 200);
}

TEST(PairRoute, OneRequestWaitsAtATime) {
    ReceiverFixture fx;
    Gate person;
    fx.dialogs.holdAnswersAt(&person);
    const PendingReply first = fx.start(pairCall(peerA));
    ASSERT_TRUE(testing::waitUntil([&] { return pairingPending(fx); }));
    EXPECT_EQ(fx.server().value()->pairFingerprint, std::optional<QString>(peerA.fingerprint()));

    const Reply other = fx.send(pairCall(peerB));
    EXPECT_EQ(other.status, 409);
    EXPECT_EQ(other.message(), "Blocked by another session");
    const Reply again = fx.send(pairCall(peerA));
    EXPECT_EQ(again.status, 429);
    EXPECT_EQ(again.message(), "Blocked by another session");
    EXPECT_EQ(fx.dialogs.count(FakeDialogService::Kind::pairingRequest), 1);
    EXPECT_FALSE(first.done());

    fx.server().respondToPairRequest(true);
    fx.server().respondToPairRequest(false);  // too late to count
    ASSERT_TRUE(testing::waitUntil([&] { return first.done(); }));
    EXPECT_EQ(first.get().status, 200);
    EXPECT_FALSE(pairingPending(fx));
    person.open();
}

TEST(PairRoute, RefusedWithoutAskingWhenTheCertificateIsNotTheCallers) {
    for (const Peer* as : {&peerB, static_cast<const Peer*>(nullptr)}) {
        ReceiverFixture fx;
        const Reply reply = fx.send(pairCall(peerA, as));
        EXPECT_EQ(reply.status, 403);
        EXPECT_EQ(reply.message(), "Certificate does not match");
        EXPECT_EQ(fx.dialogs.calls().size(), 0u);
        EXPECT_TRUE(fx.logs().isEmpty());
        EXPECT_FALSE(pairingPending(fx));
    }
}

TEST(PairRoute, AForeignVersionIsNotAllowed) {
    ReceiverFixture fx;
    PairDto body{.info = peerA.description(), .pairId = "x"};
    body.info.version = "2.1";
    const Reply reply = fx.send({.route = "pair", .body = toJsonText(body).c_str(), .as = &peerA});
    EXPECT_EQ(reply.status, 405);
    EXPECT_EQ(reply.message(), "Not allowed");
    EXPECT_EQ(fx.dialogs.calls().size(), 0u);
}

TEST(PairRoute, BlockingUnpairedDevicesLetsOnlyFormerPartnersAsk) {
    struct Case {
        const char* name;
        bool known;
        bool withPairId;
        bool asked;
    };
    for (const Case& c :
         {Case{"stranger", false, false, false}, Case{"entry without pair id", true, false, false},
          Case{"paired before", true, true, true}}) {
        SCOPED_TRACE(c.name);
        ReceiverFixture fx;
        blockingWait(fx.container->settingsProvider().set(setting::blockUnpaired, true));
        if (c.known) {
            fx.pair(peerA);
            if (!c.withPairId) {
                FavoriteDevice entry = fx.container->favoritesProvider().value().front();
                entry.pairId.reset();
                blockingWait(fx.container->favoritesProvider().dispatch(AddFavoriteAction{entry}));
            }
        }
        answerOnAsk(fx, true);
        const Reply reply = fx.send(pairCall(peerA));
        EXPECT_EQ(reply.status, c.asked ? 200 : 404);
        if (!c.asked) {
            EXPECT_EQ(reply.message(), "Not available");
        }
        EXPECT_EQ(fx.dialogs.count(FakeDialogService::Kind::pairingRequest), c.asked ? 1 : 0);
    }
}

TEST(PairRoute, PairingAgainKeepsTheNameAndPermissionsGivenBefore) {
    ReceiverFixture fx;
    fx.pair(peerA, {.allowUpload = false,
                    .allowOverwrite = false,
                    .hideDevice = true,
                    .editedAlias = "Kitchen"});
    answerOnAsk(fx, true);
    const Reply reply = fx.send(pairCall(peerA, &peerA, "new-their-id"));
    ASSERT_EQ(reply.status, 200);
    const FavoriteDevice candidate = *fx.dialogs.calls().front().candidate;
    EXPECT_NE(candidate.id, ReceiverFixture::pairIdOf(peerA));
    EXPECT_EQ(candidate.pairId, std::optional<QString>("new-their-id"));
    EXPECT_EQ(candidate.editedAlias, std::optional<QString>("Kitchen"));
    EXPECT_FALSE(candidate.allowUpload);
    EXPECT_FALSE(candidate.allowOverwrite);
    EXPECT_TRUE(candidate.hideDevice);
}

}  // namespace
}  // namespace quendrel
