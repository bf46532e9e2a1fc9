/*
 * Sends requests to a receiver built by the fixture and checks the reply together with what the
 * request left behind: log lines, registered devices, paired entries, sessions and window shows.
 * Refusals matter as much as successes, so those tests mostly start from a request that would be
 * accepted and change one detail. Some effects follow after the reply has gone out, and the tests
 * must wait for them before they look.
 */
#include <optional>

#include <gtest/gtest.h>

#include "core/platform/platform.h"
#include "core/records/session_records.h"
#include "core/state/progress_notifier.h"
#include "core/state/send_notifier.h"
#include "core/store/persistence_service.h"
#include "fake_http_request.h"
#include "receiver_fixture.h"
#include "support/case_name.h"

namespace quendrel {
namespace {

using testing::Call;
using testing::jsonBody;
using testing::peerA;
using testing::peerB;
using testing::ReceiverFixture;
using testing::Reply;

// The info and hello routes must both answer with this object. The fingerprint and port are read
// from the fixture, while the other values are fixed and have to agree with its setup.
Json ownDescription(ReceiverFixture& fx) {
    return Json{{"alias", "Desk"},       {"deviceModel", "Desktop"},
                {"deviceType", "linux"}, {"fingerprint", fx.ownFingerprint().toStdString()},
                {"port", fx.port()},     {"version", "F10"}};
}

// --- info ----------------------------------------------------------------------

TEST(InfoRoute, DescribesThisDevice) {
    ReceiverFixture fx;
    const Reply reply = fx.send({.method = "GET", .route = "info", .query = {{"deviceId", "x"}}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "application/json");
    EXPECT_EQ(reply.json(), ownDescription(fx));
    // A query without announce leaves no log line, unlike the announcements below.
    EXPECT_TRUE(fx.logs().isEmpty());
}

TEST(InfoRoute, HeadAnswersLikeGetWithoutABody) {
    ReceiverFixture fx;
    const Reply reply = fx.send({.method = "HEAD", .route = "info"});
    EXPECT_EQ(reply.status, 200);
    // HTTP allows no body in the answer to HEAD, even though GET on this route returns the
    // description.
    EXPECT_TRUE(reply.body.isEmpty());
}

// The request also carries announce=true, which would normally be logged. The empty log shows that
// the fingerprint is checked before the announcement is handled.
TEST(InfoRoute, ItsOwnFingerprintIsSelfDiscovered) {
    ReceiverFixture fx;
    const Reply reply =
        fx.send({.method = "GET",
                 .route = "info",
                 .query = {{"deviceId", fx.ownFingerprint()}, {"announce", "true"}}});
    EXPECT_EQ(reply.status, 412);
    EXPECT_EQ(reply.message(), "Self-discovered");
    EXPECT_TRUE(fx.logs().isEmpty());
}

TEST(InfoRoute, AnAnnouncementIsAskedBackOnThisServersPort) {
    ReceiverFixture fx;
    const Device back{.ip = "127.0.0.1", .port = 53317, .fingerprint = "f", .alias = "Alpha"};
    // The fingerprint equals the deviceId of the announcement, so the device that gets registered
    // is the one that announced itself.
    fx.recorded.answerBack = back;
    const Reply reply = fx.send(
        {.method = "GET", .route = "info", .query = {{"deviceId", "f"}, {"announce", "true"}}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(fx.logs(), QStringList{"[TCP] Received /INFO from 127.0.0.1"});
    // Asking back goes on after the reply, so the list may still be empty at this point. The
    // assertion also guards front() below, which is undefined on an empty list.
    ASSERT_TRUE(testing::waitUntil([&] { return !fx.recorded.registered.empty(); }));
    // The announcement carries no port, so the caller's address is combined with this server's own
    // port. The port in back comes too late to be used for asking.
    EXPECT_EQ(fx.recorded.askedBack, QStringList{"127.0.0.1:" + QString::number(fx.port())});
    EXPECT_EQ(fx.recorded.registered.front(), back);
}

TEST(InfoRoute, AKnownAddressIsNotAskedBack) {
    ReceiverFixture fx;
    fx.recorded.knownAddress = true;
    fx.send({.method = "GET", .route = "info", .query = {{"announce", "true"}}});
    // Nothing signals that a question was not asked, so a late one gets a little time to show up.
    testing::spin(20);
    EXPECT_EQ(fx.logs(), QStringList{"[TCP] Received /INFO from 127.0.0.1"});
    EXPECT_TRUE(fx.recorded.askedBack.isEmpty());
}

// --- hello ---------------------------------------------------------------------

class MalformedBodyTest : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

// The request comes with a proper certificate, so the body alone causes the refusal. It has to
// come before a device is registered or a dialog is opened.
TEST_P(MalformedBodyTest, IsRefusedBeforeAnything) {
    ReceiverFixture fx;
    const auto& [route, body] = GetParam();
    const Reply reply = fx.send({.route = route, .body = body, .as = &peerA});
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.message(), "Request body malformed");
    EXPECT_TRUE(fx.recorded.registered.empty());
    EXPECT_EQ(fx.dialogs.calls().size(), 0u);
}

// Four routes with five bodies make 20 tests. The bodies range from text that does not parse,
// through an array and a field of the wrong type, to an object whose info is incomplete.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MalformedBodyTest,
    ::testing::Combine(::testing::Values("hello", "pair", "notify", "pre-upload"),
                       ::testing::Values("", "not json", "[]", "{\"alias\": 5}",
                                         "{\"pairId\": \"x\", \"info\": {\"alias\": \"A\"}}")),
    [](const auto& info) {
        // GoogleTest needs unique names made of letters, digits and underscores. The empty body
        // and "[]" offer no such characters, so they are given words instead.
        const std::string_view text(std::get<1>(info.param));
        const std::string what = text.empty()   ? std::string("empty")
                                 : text == "[]" ? std::string("array")
                                                : testing::caseName(text);
        return testing::caseName(std::get<0>(info.param)) + "_" + what;
    });

TEST(HelloRoute, RegistersTheCallerAndMovesItsPairedEntry) {
    ReceiverFixture fx;
    // The entry starts with an address and port that differ from the caller's, so the move is
    // visible, and with an edited alias that has to survive it.
    fx.pair(peerA, {.ip = "10.0.0.9", .port = 1, .editedAlias = "Mine"});
    RegisterDto hello = peerA.description();
    hello.port.reset();  // the server's own port stands in
    const Reply reply =
        fx.send({.route = "hello", .body = toJsonText(hello).c_str(), .as = &peerA});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), ownDescription(fx));
    EXPECT_EQ(fx.logs(), QStringList{"[TCP] Received /HELLO from Alpha, 127.0.0.1"});
    ASSERT_EQ(fx.recorded.registered.size(), 1u);
    // The address is that of the connection and the port is the server's own, because the body
    // gave none.
    EXPECT_EQ(fx.recorded.registered.front(), (Device{.ip = "127.0.0.1",
                                                      .port = fx.port(),
                                                      .fingerprint = peerA.fingerprint(),
                                                      .alias = "Alpha",
                                                      .deviceModel = "Phone",
                                                      .deviceType = DeviceType::android}));
    // The paired entry must follow to the same address and port as the registered device.
    const FavoriteDevice& moved = fx.container->favoritesProvider().value().front();
    EXPECT_EQ(moved.ip, "127.0.0.1");
    EXPECT_EQ(moved.port, fx.port());
    EXPECT_EQ(moved.editedAlias, std::optional<QString>("Mine"));
}

TEST(HelloRoute, ACallerWhoseCertificateDiffersIsAnsweredButNotBelieved) {
    // The body claims to be peerA, but the certificate is peerB's or absent. The cast is needed
    // because a bare nullptr has another type than &peerB, and the list's element type could not
    // be deduced.
    for (const testing::Peer* as : {&peerB, static_cast<const testing::Peer*>(nullptr)}) {
        ReceiverFixture fx;
        fx.pair(peerA, {.ip = "10.0.0.9", .port = 1});
        const Reply reply =
            fx.send({.route = "hello", .body = toJsonText(peerA.description()).c_str(), .as = as});
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(fx.logs(), QStringList{"[TCP] Received /HELLO from Alpha, 127.0.0.1"});
        // The caller still gets 200 and a log line, but its claim must neither register a device
        // nor move the paired entry. Otherwise anyone knowing a fingerprint could redirect that
        // entry.
        EXPECT_TRUE(fx.recorded.registered.empty());
        EXPECT_EQ(fx.container->favoritesProvider().value().front().ip, "10.0.0.9");
    }
}

TEST(HelloRoute, ItsOwnFingerprintAndForeignVersionsAreRefused) {
    struct Case {
        QString fingerprint;
        QString version;
        int status;
        const char* message;
    };
    // One fixture serves the three cases, since none of them may leave a trace. The checks after
    // the loop therefore cover them together.
    ReceiverFixture fx;
    // The first case has the right version and fails on the fingerprint; the other two have a
    // foreign fingerprint and fail on the version, an empty one included.
    for (const Case& c : {Case{fx.ownFingerprint(), "F10", 412, "Self-discovered"},
                          Case{peerA.fingerprint(), "2.0", 405, "Not allowed"},
                          Case{peerA.fingerprint(), "", 405, "Not allowed"}}) {
        RegisterDto hello = peerA.description();
        hello.fingerprint = c.fingerprint;
        hello.version = c.version;
        const Reply reply =
            fx.send({.route = "hello", .body = toJsonText(hello).c_str(), .as = &peerA});
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.message(), c.message);
    }
    EXPECT_TRUE(fx.logs().isEmpty());
    EXPECT_TRUE(fx.recorded.registered.empty());
}

// --- notify --------------------------------------------------------------------

TEST(NotifyRoute, OnlyAPairedDeviceWithItsCertificateIsHeard) {
    struct Case {
        const char* name;
        const testing::Peer* as;
        bool withPairId;
        int status;
        const char* message;
    };
    // The first case is the accepted one. Each of the others changes either the certificate or the
    // stored entry, while the request body stays the same.
    for (const Case& c : {Case{"paired", &peerA, true, 200, "OK"},
                          Case{"other certificate", &peerB, true, 401, "Unpaired devices"},
                          Case{"no certificate", nullptr, true, 401, "Unpaired devices"},
                          Case{"entry without pair id", &peerA, false, 401, "Unpaired devices"}}) {
        SCOPED_TRACE(c.name);
        ReceiverFixture fx;
        FavoriteDevice entry;
        fx.pair(peerA, entry);
        // The pair id is taken off after pairing and the entry stored again. Waiting for the
        // dispatch makes sure the request meets the changed entry.
        if (!c.withPairId) {
            entry = fx.container->favoritesProvider().value().front();
            entry.pairId.reset();
            blockingWait(fx.container->favoritesProvider().dispatch(AddFavoriteAction{entry}));
        }
        const Json body{{"pairId", ReceiverFixture::pairIdOf(peerA).toStdString()}, {"code", 7}};
        const Reply reply = fx.send({.route = "notify", .body = jsonBody(body), .as = c.as});
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.message(), c.message);
        // The line is logged with the code from the body whether or not the caller is accepted.
        EXPECT_EQ(fx.logs(), QStringList{"[TCP] Received /NOTIFY:7 from 127.0.0.1"});
    }
}

TEST(NotifyRoute, AnUnknownPairIdIsUnpaired) {
    ReceiverFixture fx;
    // Nothing was paired in this fixture, so presenting a certificate is not enough to be heard.
    const Reply reply = fx.send({.route = "notify",
                                 .body = R"({"pairId": "nobody", "code": 1, "text": "hi"})",
                                 .as = &peerA});
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.message(), "Unpaired devices");
}

// --- cancel --------------------------------------------------------------------

ReceiveSessionState openSession(const QString& senderIp, SessionStatus status) {
    // The id is fixed, so a request naming s1 matches this session and one naming s2 does not.
    return ReceiveSessionState{
        .sessionId = "s1", .status = status, .sender = Device{.ip = senderIp, .alias = "Alpha"}};
}

TEST(CancelRoute, TheSenderEndsItsSessionAfterTheAnswer) {
    ReceiverFixture fx;
    fx.server().setState([](const auto& s) {
        auto next = s;
        next->session = openSession("127.0.0.1", SessionStatus::sending);
        return next;
    });
    // Progress is stored under the session's id so that its removal can be seen at the end.
    fx.container->progressProvider().setProgress("s1", "f1", 0.5);
    const Reply reply = fx.send({.route = "cancel", .query = {{"sessionId", "s1"}}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), Json::object());
    EXPECT_EQ(fx.logs(), QStringList{"[TCP] Received /CANCEL from 127.0.0.1"});
    // The cancelled state, with its end time, can be read from the last session as soon as the
    // reply is here, whether or not the session itself is already gone.
    ASSERT_TRUE(fx.lastSession().has_value());
    EXPECT_EQ(fx.lastSession()->status, SessionStatus::canceledBySender);
    EXPECT_TRUE(fx.lastSession()->endTime.has_value());

    // The session is dropped after the answer, so its absence has to be waited for. The progress
    // and the reported outcome are checked once it is gone.
    ASSERT_TRUE(testing::waitUntil([&] { return !fx.session(); }));
    EXPECT_TRUE(fx.container->progressProvider().sessionProgress("s1").isEmpty());
    EXPECT_EQ(fx.reports.ended,
              (std::vector<ReceiveOutcome>{
                  {.kind = ReceiveOutcome::Kind::canceledBySender, .senderName = "Alpha"}}));
}

TEST(CancelRoute, OnlyTheSendersOwnRunningSessionMayBeCancelled) {
    struct Case {
        const char* name;
        SessionStatus status;
        std::optional<QString> sessionId;
        QString from;
    };
    // A request from the loopback address with id s1 while the session is sending would be
    // accepted, as the test above shows. Each case departs from that in one point: address, id,
    // missing id or status.
    for (const Case& c : {Case{"another address", SessionStatus::sending, "s1", "127.0.0.2"},
                          Case{"another session", SessionStatus::sending, "s2", "127.0.0.1"},
                          Case{"no session id", SessionStatus::sending, std::nullopt, "127.0.0.1"},
                          Case{"already finished", SessionStatus::finished, "s1", "127.0.0.1"}}) {
        SCOPED_TRACE(c.name);
        ReceiverFixture fx;
        fx.server().setState([&](const auto& s) {
            auto next = s;
            next->session = openSession("127.0.0.1", c.status);
            return next;
        });
        // A send session to the same peer is not looked at while receiving.
        fx.container->sendSessionsProvider().putSession(
            SendSessionState{.sessionId = "mine",
                             .remoteSessionId = c.sessionId.value_or("s1"),
                             .status = SessionStatus::sending,
                             .target = Device{.ip = c.from}});
        Call call{.route = "cancel", .from = c.from};
        // Without an id the parameter is left out altogether, which is not the same as sending it
        // empty.
        if (c.sessionId) call.query = {{"sessionId", *c.sessionId}};
        const Reply reply = fx.send(call);
        EXPECT_EQ(reply.status, 403);
        EXPECT_EQ(reply.message(), "No permission");
        EXPECT_EQ(fx.session()->status, c.status);
        // Where the request carries an id, the send session matches it in id, address and status.
        // The empty list thus shows that an open receive session, even a finished one, keeps send
        // sessions out of consideration.
        EXPECT_TRUE(fx.recorded.cancelledSends.isEmpty());
    }
}

TEST(CancelRoute, TheReceiverOfOurUploadCancelsIt) {
    struct Case {
        const char* name;
        QString target;
        SessionStatus status;
        QString query;
        bool cancelled;
    };
    // Only the first case matches in target, status and id. The others miss exactly one of these
    // and must get 403.
    for (const Case& c :
         {Case{"ours", "127.0.0.1", SessionStatus::sending, "remote", true},
          Case{"other target", "127.0.0.2", SessionStatus::sending, "remote", false},
          Case{"not sending", "127.0.0.1", SessionStatus::waiting, "remote", false},
          Case{"other id", "127.0.0.1", SessionStatus::sending, "else", false}}) {
        SCOPED_TRACE(c.name);
        ReceiverFixture fx;
        // The session has two ids: the peer knows it as "remote", while this side calls it "mine".
        // The request names the former, and the cancellation must be recorded under the latter.
        fx.container->sendSessionsProvider().putSession(
            SendSessionState{.sessionId = "mine",
                             .remoteSessionId = "remote",
                             .status = c.status,
                             .target = Device{.ip = c.target}});
        const Reply reply = fx.send({.route = "cancel", .query = {{"sessionId", c.query}}});
        EXPECT_EQ(reply.status, c.cancelled ? 200 : 403);
        EXPECT_EQ(reply.json(),
                  (c.cancelled ? Json::object() : Json{{"message", "No permission"}}));
        EXPECT_EQ(fx.recorded.cancelledSends, c.cancelled ? QStringList{"mine"} : QStringList{});
    }
}

// --- show ----------------------------------------------------------------------

TEST(ShowRoute, TheInstanceTokenFromThisComputerShowsTheWindow) {
    ReceiverFixture fx;
    // The token is read from the fixture's own store, so it must exist there before the request is
    // sent.
    const QString token = *fx.persistence->get(setting::instanceToken);
    const Reply reply = fx.send({.route = "show", .query = {{"token", token}}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), Json::object());
    // The window must be shown exactly once for one request.
    EXPECT_EQ(fx.window.shows, 1);
    EXPECT_TRUE(fx.logs().isEmpty());
}

TEST(ShowRoute, AnythingElseIsRefusedWithAnEmptyBody) {
    struct Case {
        const char* name;
        std::optional<QString> token;  // none: the right one
        bool withToken;
        QString from;
        Platform platform;
    };
    // The phone case sends the right token from this computer, which leaves the platform as the
    // reason for the refusal.
    for (const Case& c :
         {Case{"wrong token", "0123456789abcdef01234567", true, "127.0.0.1", Platform::linux},
          Case{"no token", std::nullopt, false, "127.0.0.1", Platform::linux},
          Case{"a phone", std::nullopt, true, "127.0.0.1", Platform::android}}) {
        SCOPED_TRACE(c.name);
        ReceiverFixture fx;
        // The fixture is built before the override, so its setup still runs on the real platform.
        overridePlatform(c.platform);
        Call call{.route = "show", .from = c.from};
        if (c.withToken) {
            // The argument of value_or is evaluated even when the case has its own token, so the
            // stored one must be present there too.
            call.query = {
                {"token", c.token.value_or(*fx.persistence->get(setting::instanceToken))}};
        }
        const Reply reply = fx.send(call);
        // The override does not belong to the fixture and would outlast it, so it is undone before
        // the next case builds a new one.
        overridePlatform(std::nullopt);
        EXPECT_EQ(reply.status, 403);
        // Unlike the refusals of cancel, this one carries no message.
        EXPECT_EQ(reply.json(), Json::object());
        EXPECT_EQ(fx.window.shows, 0);
        EXPECT_TRUE(fx.logs().isEmpty());
    }
}

// Tests send nothing beyond this computer, so the handler is asked directly.
TEST(ShowRoute, AnotherComputerIsRefusedEvenWithTheToken) {
    ReceiverFixture fx;
    auto request = std::make_shared<testing::FakeHttpRequest>();
    // No client fills in the request here, so method, full path and remote address are set by
    // hand. With the right token in the query, the remote address is what gets it refused.
    request->method = "POST";
    request->path = "/korvit/quendrel/show";
    request->remoteIp = "192.168.1.20";
    request->query = {{"token", *fx.persistence->get(setting::instanceToken)}};
    const HttpAnswer answer = blockingWait(fx.handlers().show().handleShow(request));
    EXPECT_EQ(answer.status, 403);
    // The handler's answer is compared as raw text, because it has not passed through a Reply that
    // could parse it.
    EXPECT_EQ(answer.body, "{}");
    EXPECT_EQ(fx.window.shows, 0);
}

// --- the rest ------------------------------------------------------------------

TEST(Routes, AnUnknownRouteOrMethodIsNotFound) {
    ReceiverFixture fx;
    // The routes pair and info exist, but not for the methods used here; the third route does not
    // exist at all. A wrong method is answered with 404 just like an unknown path.
    for (const Call& call : {Call{.method = "GET", .route = "pair"}, Call{.route = "info"},
                             Call{.method = "GET", .route = "nothing"}}) {
        const Reply reply = fx.send(call);
        EXPECT_EQ(reply.status, 404);
        // The text is the whole body, not a message inside a JSON object as in the other refusals.
        EXPECT_EQ(reply.body, "Route not found");
    }
}

}  // namespace
}  // namespace quendrel
