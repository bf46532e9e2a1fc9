/*
 * Runs the receiving server inside a fixture, sends it requests over loopback and checks its
 * published state, its log lines and the answers. The first tests start, stop and restart it; the
 * next stop it, or drop the requester, while a pairing or an upload is pending; others probe body
 * limits and what reaches the log. The last one turns the roles round and lets a small local
 * server hear the receiver's cancel. Tests that interrupt a request first wait until it has
 * visibly reached the server, since otherwise the interruption could come too early.
 */
#include <memory>
#include <optional>
#include <vector>

#include <QTcpServer>

#include <gtest/gtest.h>

#include "core/log/logger.h"
#include "core/state/receive_history_notifier.h"
#include "core/store/persistence_service.h"
#include "net/http/json_response.h"
#include "net/http/request_body.h"
#include "net/server/https_server.h"
#include "net/server/router.h"
#include "receiver_fixture.h"

namespace quendrel {
namespace {

using testing::Call;

using testing::jsonBody;
using testing::peerA;
using testing::peerB;
using testing::PendingReply;
using testing::preUploadBody;
using testing::ReceiverFixture;
using testing::Reply;

// Every record of the diagnostic log while it lives.
class LogCapture {
public:
    // The listener captures this, so the object has to stay where it was built for as long as the
    // listener is installed.
    LogCapture()
        : m_previous(setLogListener([this](const LogRecord& r) { m_records.push_back(r); })) {}
    // Puts back the listener that was there before. Nested captures therefore have to end in the
    // reverse order of their making, as local variables do.
    ~LogCapture() { setLogListener(m_previous); }

    QStringList of(const QString& logger) const {
        QStringList lines;
        for (const LogRecord& r : m_records) {
            if (r.loggerName == logger) lines << r.message;
        }
        return lines;
    }
    // This is the live vector, not a copy: a reference to one of its records may dangle as soon as
    // another record is logged.
    const std::vector<LogRecord>& records() const { return m_records; }

private:
    // Must stay declared before m_previous. Members are initialised in this order, and
    // initialising m_previous installs the listener, which may append to the vector from then on.
    std::vector<LogRecord> m_records;
    LogListener m_previous;
};

TEST(ServerLifecycle, StartsAndStopsWithItsLogLines) {
    // Declared before the fixture, whose construction starts the server; the other way round the
    // first two expected lines would be missed.
    LogCapture log;
    ReceiverFixture fx;
    const int port = fx.port();
    ASSERT_GT(port, 0);
    EXPECT_EQ(fx.server().value()->alias, "Desk");
    blockingWait(fx.server().stopServer());
    EXPECT_FALSE(fx.server().value().has_value());
    EXPECT_EQ(log.of("Server"),
              (QStringList{"Starting server...",
                           QString("Server started. (Port: %1, HTTPS only)").arg(port),
                           "Stopping server...", "Server stopped."}));
    // An empty state alone would not prove that the port was given up, so a real connection is
    // tried, for up to 2000 ms.
    testing::RawHttpsClient client;
    EXPECT_FALSE(client.connectTo(quint16(port), 2000));
}

TEST(ServerLifecycle, ASecondStartChangesNothing) {
    LogCapture log;
    ReceiverFixture fx;
    const std::optional<ServerState> before = fx.server().value();
    // A refused second start yields an empty result rather than an exception, and neither the new
    // alias nor the new port replaces the running ones.
    EXPECT_FALSE(blockingWait(fx.server().startServer("Other", 0)).has_value());
    EXPECT_EQ(fx.server().value(), before);
    EXPECT_EQ(log.of("Server").last(), "Server already running.");
}

TEST(ServerLifecycle, ABlankAliasIsTheComputersName) {
    ReceiverFixture fx;
    blockingWait(fx.server().stopServer());
    // Only spaces and a tab, so not an empty string but still blank. Port 0 leaves the choice of a
    // free port to the system.
    const std::optional<ServerState> started = blockingWait(fx.server().startServer("  \t ", 0));
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->alias, "workstation");
    const Reply info = fx.send({.method = "GET", .route = "info"});
    EXPECT_EQ(info.json()["alias"], "workstation");
}

TEST(ServerLifecycle, APortOutOfRangeIsTheDefaultPort) {
    ReceiverFixture fx;
    blockingWait(fx.server().stopServer());
    std::optional<ServerState> started;
    try {
        // 70000 is above 65535, the highest TCP port. The start is expected to fall back to the
        // default port instead of failing.
        started = blockingWait(fx.server().startServer("Desk", 70000));
    } catch (const ServerError& e) {
        // The default port is a fixed number that another program on the machine may hold, which
        // says nothing about the rule under test.
        GTEST_SKIP() << "the default port is taken here: " << e.what();
    }
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->port, 49284);
    EXPECT_EQ(fx.send({.method = "GET", .route = "info"}).json()["port"], 49284);
}

TEST(ServerLifecycle, AFailedStartLeavesTheServerStopped) {
    LogCapture log;
    ReceiverFixture fx;
    blockingWait(fx.server().stopServer());
    // Keeps listening until the test ends, so the start below meets a port that is really in use.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    EXPECT_THROW(blockingWait(fx.server().startServer("Desk", taken.serverPort())), ServerError);
    EXPECT_FALSE(fx.server().value().has_value());
    // Another program holds the port: the log says so at WARNING, with the reason, and the
    // holder keeps it for the screens to say in words.
    const LogRecord& last = log.records().back();
    // The record is held by reference into the capture's vector, so these checks have to come
    // before the next start logs more lines.
    EXPECT_EQ(last.loggerName, "Server");
    EXPECT_EQ(last.level, LogLevel::warning);
    EXPECT_EQ(last.message, "The server could not start");
    EXPECT_EQ(last.error.value_or(QString()),
              QStringLiteral("Port %1 is already in use").arg(taken.serverPort()));
    const ServerStartFailure portTaken{.port = taken.serverPort(), .portTaken = true};
    EXPECT_EQ(fx.server().lastStartFailure(), portTaken);
    // A start that succeeds forgets it.
    blockingWait(fx.server().startServer("Desk", 0));
    EXPECT_FALSE(fx.server().lastStartFailure().has_value());
}

TEST(ServerLifecycle, ARestartTakesTheSettings) {
    ReceiverFixture fx;
    // restartServer takes no alias or port, so the new values can reach it only through the
    // settings. Both are stored before the restart.
    blockingWait(fx.container->settingsProvider().set(setting::alias, "Renamed"));
    blockingWait(fx.container->settingsProvider().set(setting::port, 0));
    const std::optional<ServerState> restarted = blockingWait(fx.server().restartServer());
    ASSERT_TRUE(restarted.has_value());
    EXPECT_EQ(restarted->alias, "Renamed");
    EXPECT_EQ(fx.send({.method = "GET", .route = "info"}).json()["alias"], "Renamed");
}

// --- stopping while requests wait ---------------------------------------------------

TEST(ServerStop, APairingRequestThatWaitsIsDeclined) {
    ReceiverFixture fx;
    testing::Gate person;
    // The gate keeps the dialog's answer back until person.open(). Being declared after the
    // fixture, the gate is also destroyed before it, so it is opened before the test ends.
    fx.dialogs.holdAnswersAt(&person);
    const PairDto body{.info = peerA.description(), .pairId = "p"};
    const PendingReply waiting =
        fx.start({.route = "pair", .body = toJsonText(body).c_str(), .as = &peerA});
    // Once the dialog has been counted, the request is known to be waiting for a person. Stopping
    // earlier could catch it before it got that far.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return fx.dialogs.count(FakeDialogService::Kind::pairingRequest) == 1; }));

    blockingWait(fx.server().stopServer());
    ASSERT_TRUE(testing::waitUntil(
        [&] { return fx.logs().contains("[TCP] Declined pairing with Alpha, 127.0.0.1"); }));
    // The requester gets no HTTP answer: either its connection is already seen as closed, or the
    // reply carries status 0, which no server sends.
    EXPECT_TRUE(waiting.connectionClosed() || waiting.get().status == 0);
    EXPECT_FALSE(fx.server().value().has_value());
    // The page, closed late, answers nobody.
    fx.server().respondToPairRequest(true);
    person.open();
    // Gives the late answer time to be processed. Without this turn of the event loop, the absence
    // of an approval line would prove little.
    testing::spin(20);
    EXPECT_FALSE(fx.logs().contains("[TCP] Approved pairing with Alpha, 127.0.0.1"));
}

// Nobody could take the answer, and waiting for it would keep every other
// device from pairing: the request ends when its requester goes away.
TEST(ServerStop, ARequesterThatWentAwayEndsItsRequest) {
    ReceiverFixture fx;
    testing::Gate person;
    fx.dialogs.holdAnswersAt(&person);
    const PairDto body{.info = peerA.description(), .pairId = "p"};
    PendingReply waiting =
        fx.start({.route = "pair", .body = toJsonText(body).c_str(), .as = &peerA});
    ASSERT_TRUE(testing::waitUntil(
        [&] { return fx.dialogs.count(FakeDialogService::Kind::pairingRequest) == 1; }));
    waiting.drop();
    // The handler is present while a pairing request awaits its answer, so its disappearance marks
    // the end of the request. The server itself goes on running, which is why its state can still
    // be dereferenced.
    ASSERT_TRUE(testing::waitUntil([&] { return !fx.server().value()->pairResponseHandler; }));
    EXPECT_FALSE(fx.server().value()->pairFingerprint.has_value());
    EXPECT_EQ(fx.logs().last(), "[TCP] Declined pairing with Alpha, 127.0.0.1");

    // The person's late answer changes nothing.
    fx.server().respondToPairRequest(true);
    testing::spin(50);
    EXPECT_EQ(fx.logs().last(), "[TCP] Declined pairing with Alpha, 127.0.0.1");
    person.open();
    // The next requester is asked as usual.
    fx.dialogs.holdAnswersAt(nullptr);
    // The gate has been taken away, so this dialog is not held. That an answer comes back at all,
    // here a refusal, shows that the abandoned request no longer blocks pairing.
    EXPECT_EQ(fx.send({.route = "pair", .body = toJsonText(body).c_str(), .as = &peerA}).status,
              403);
}

TEST(ServerStop, AnUploadInProgressFailsAndLeavesNothing) {
    ReceiverFixture fx;
    fx.pair(peerA);
    const Reply offered = fx.send(
        {.route = "pre-upload",
         .body = jsonBody(preUploadBody(ReceiverFixture::pairIdOf(peerA), {{"f1", "a.txt", 8}})),
         .as = &peerA});
    ASSERT_EQ(offered.status, 200);
    const Json session = offered.json();
    // Only 4 of the 8 bytes go out at first, which keeps the file unfinished for as long as the
    // test needs. The session id and the token come from the answer to the offer.
    const PendingReply upload =
        fx.start({.route = "upload",
                  .query = {{"sessionId", QString::fromStdString(session["sessionId"])},
                            {"fileId", "f1"},
                            {"token", QString::fromStdString(session["files"]["f1"])}},
                  .body = "12345678",
                  .as = &peerA,
                  .sendFirst = 4});
    // The session is tested for presence before its file is looked up, and the stop comes only
    // once the file is marked as sending, so that it interrupts a transfer in progress.
    ASSERT_TRUE(testing::waitUntil([&] {
        return fx.session() && fx.session()->files.find("f1")->status == FileStatus::sending;
    }));

    blockingWait(fx.server().stopServer());
    // Only the beginning of the line is compared, because the reason after the colon depends on
    // how the connection broke.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return fx.logs().last().startsWith("[TCP] Failed to save file a.txt: "); }));
    // Hidden entries are listed too, so a partial file under a dotted name would also be found.
    EXPECT_TRUE(
        QDir(fx.inbox).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(fx.container->receiveHistoryProvider().value().isEmpty());
    EXPECT_TRUE(upload.get().status == 0);
}

TEST(ServerStop, DestroyingTheHolderWithRequestsWaitingIsSafe) {
    // Held by pointer so that the test can choose when each part goes: first the container, with
    // the request still pending, and later the rest of the fixture.
    auto fx = std::make_unique<ReceiverFixture>();
    testing::Gate person;
    fx->dialogs.holdAnswersAt(&person);
    const PairDto body{.info = peerA.description(), .pairId = "p"};
    const PendingReply waiting =
        fx->start({.route = "pair", .body = toJsonText(body).c_str(), .as = &peerA});
    ASSERT_TRUE(testing::waitUntil(
        [&] { return fx->dialogs.count(FakeDialogService::Kind::pairingRequest) == 1; }));
    fx->container.reset();
    testing::spin(50);
    EXPECT_TRUE(waiting.connectionClosed());
    // The dialog is let go only now, when the container it was opened for no longer exists.
    person.open();
    // Destroyed by hand while the gate is still alive. At the end of the scope the gate, declared
    // later, would go first.
    fx.reset();
}

// --- limits and secrets ------------------------------------------------------------

TEST(ServerLimits, AJsonBodyBeyondTheLimitIsMalformed) {
    ReceiverFixture fx;
    fx.pair(peerA);
    QByteArray huge = jsonBody(preUploadBody(ReceiverFixture::pairIdOf(peerA), {{"f", "a", 1}}));
    // Inserted just after the opening brace, so the text remains one valid JSON object. The run of
    // x alone is as long as the limit, and the rest of the offer takes the body over it.
    huge.insert(1, "\"pad\": \"" + QByteArray(ReceiveSession::maxOfferBodyBytes, 'x') + "\", ");
    // Its length says it all: the body is held back, so the answer is all that is awaited (not
    // the time 64 MiB take to go over, nor a reset of the connection with them half sent).
    const Reply reply =
        fx.send({.route = "pre-upload", .body = huge, .as = &peerA, .sendFirst = 0});
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.message(), "Request body malformed");
    EXPECT_FALSE(fx.session().has_value());
}

// An offer written out by hand: building it as a tree would take longer than reading it.
QByteArray offerOfFiles(int count) {
    QByteArray text =
        "{\"pairId\":\"" + ReceiverFixture::pairIdOf(peerA).toUtf8() + "\",\"files\":{";
    for (int i = 0; i < count; ++i) {
        // Ids are padded with zeros to 32 characters, so their order as text is their order as
        // numbers: 9 comes before 10, which it would not do unpadded.
        const QByteArray id = QByteArray::number(i).rightJustified(32, '0');
        if (i > 0) text += ',';
        text += '"' + id + "\":{\"id\":\"" + id + "\",\"fileName\":\"DCIM/Camera/IMG_20240612_" +
                QByteArray::number(i) + "_HDR.jpg\",\"size\":3000000,\"fileType\":\"image/jpeg\"," +
                "\"timestamp\":1718000000000,\"alias\":\"Pixel of Someone\"}";
    }
    // The first brace closes the files object and the second the offer. A count of 0 gives an
    // empty files object, still valid JSON.
    return text + "}}";
}

// Reading and answering a 100,000-file offer takes some seconds, many more in the sanitizer
// build; these tests are about what is accepted, not how fast.
constexpr int largeOfferWaitMs = 110'000;  // well inside the 900 s a shard of the suite may take

// A gallery's "select all".
TEST(ServerLimits, AnOfferOfAHundredThousandFilesOpensItsSession) {
    ReceiverFixture fx;
    fx.pair(peerA);
    const QByteArray offer = offerOfFiles(100'000);
    // Guards the test's own premise. An entry takes about 220 bytes, so 100,000 of them make some
    // 22 MB, well above the 16,777,216 bytes asked for here.
    ASSERT_GT(offer.size(), 16 * 1024 * 1024);
    const Reply reply =
        fx.start({.route = "pre-upload", .body = offer, .as = &peerA}).get(largeOfferWaitMs);
    // On failure only the first 200 bytes are printed, since the full answer has an entry for each
    // file.
    ASSERT_EQ(reply.status, 200) << reply.body.left(200).toStdString();
    EXPECT_EQ(reply.json()["files"].size(), 100'000u);
    ASSERT_TRUE(fx.session().has_value());
    EXPECT_EQ(fx.session()->files.size(), 100'000);
    EXPECT_EQ(fx.session()->files.keys().last(),
              QByteArray::number(99'999).rightJustified(32, '0'));
}

TEST(ServerLimits, AnOfferOfMoreFilesThanTheCapIsMalformed) {
    ReceiverFixture fx;
    fx.pair(peerA);
    // One file more than the cap is enough to have the whole offer refused; it is not cut down to
    // the files that would fit.
    const Reply reply = fx.start({.route = "pre-upload",
                                  .body = offerOfFiles(int(ReceiveSession::maxOfferedFiles) + 1),
                                  .as = &peerA})
                            .get(largeOfferWaitMs);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.message(), "Request body malformed");
    EXPECT_FALSE(fx.session().has_value());
}

// Only a paired device's offer may be large: the bodies of every other route, and all that a
// caller who is not paired sends, are small.
TEST(ServerLimits, SmallBodiesHaveASmallCap) {
    ReceiverFixture fx;
    fx.pair(peerA);
    // Adds a field holding size times the letter x right after the opening brace. The body stays
    // valid JSON and ends up longer than size, so passing the cap itself as size already exceeds
    // it.
    const auto padded = [](const QByteArray& body, qint64 size) {
        QByteArray text = body;
        return text.insert(1, "\"pad\":\"" + QByteArray(size, 'x') + "\",");
    };
    const qint64 over = maxSmallJsonBodyBytes;
    struct Case {
        const char* route;
        QByteArray body;
        const testing::Peer* as;
    };
    // Without their padding these are ordinary bodies for their routes. The pairing and the offer
    // come from peerB, which is not paired; the offer even names peerA's pair id, and that does
    // not earn it the larger limit.
    const Case cases[] = {
        {"hello", jsonBody(toJson(peerA.description())), &peerA},
        {"pair", jsonBody(toJson(PairDto{.info = peerB.description(), .pairId = "p"})), &peerB},
        {"notify", jsonBody(toJson(NotifyDto{.pairId = ReceiverFixture::pairIdOf(peerA)})), &peerA},
        {"pre-upload",
         jsonBody(preUploadBody(ReceiverFixture::pairIdOf(peerA), {{"f", "a.txt", 1}})), &peerB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        const Reply reply = fx.send({.route = c.route, .body = padded(c.body, over), .as = c.as});
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.message(), "Request body malformed");
    }
    // The oversized pairing request was refused before anybody was asked about it.
    EXPECT_EQ(fx.dialogs.count(FakeDialogService::Kind::pairingRequest), 0);
    // The same offer from the paired device is read.
    const Reply offer = fx.send(
        {.route = "pre-upload",
         .body = padded(
             jsonBody(preUploadBody(ReceiverFixture::pairIdOf(peerA), {{"f", "a.txt", 1}})), over),
         .as = &peerA});
    // Body and padding match the refused case, and only the sender differs, so the limit must
    // depend on who is calling.
    EXPECT_EQ(offer.status, 200);
}

TEST(ServerLimits, UploadTokensAreNeverLogged) {
    LogCapture log;
    ReceiverFixture fx;
    fx.pair(peerA);
    const Json session =
        fx.send({.route = "pre-upload",
                 .body = jsonBody(preUploadBody(ReceiverFixture::pairIdOf(peerA),
                                                {{"f1", "a.txt", 1}, {"f2", "b.txt", 1}})),
                 .as = &peerA})
            .json();
    const QString token = QString::fromStdString(session["files"]["f1"]);
    // Kept as a value so that exactly the same call can be sent twice. The second file, f2, is not
    // uploaded, so the session still has a file outstanding when the token is used again.
    const Call upload{.route = "upload",
                      .query = {{"sessionId", QString::fromStdString(session["sessionId"])},
                                {"fileId", "f1"},
                                {"token", token}},
                      .body = "x",
                      .as = &peerA};
    EXPECT_EQ(fx.send(upload).status, 200);
    EXPECT_EQ(fx.send(upload).status, 403);  // reused
    // With nothing captured, the loop below would pass without checking anything.
    ASSERT_FALSE(log.records().empty());
    for (const LogRecord& r : log.records()) {
        EXPECT_FALSE(r.message.contains(token)) << r.message.toStdString();
        EXPECT_FALSE(r.error.value_or(QString()).contains(token));
    }
    for (const QString& line : fx.logs()) EXPECT_FALSE(line.contains(token));
}

// --- the receiver's cancel reaches the sender ------------------------------------

QCoro::Task<HttpAnswer> answerOk() {
    co_return jsonResponse(200);
}

TEST(ReceiverCancel, TheSenderIsToldOverTheShortClient) {
    // The sender's own server, answering "cancel" as the sender would.
    Router router;
    std::optional<std::pair<QString, std::optional<QString>>> heard;
    // This lambda is not a coroutine itself: it notes what it heard during the call and then
    // returns the task of answerOk. The captured reference is thus not needed after the call
    // returns.
    router.add("POST", "/korvit/quendrel/cancel", [&heard](std::shared_ptr<HttpRequest> request) {
        heard.emplace(request->remoteIp, request->queryValue("sessionId"));
        return answerOk();
    });
    // The router is moved into the server, so its routes have to be added before this line.
    HttpsServer sender(std::move(router), peerA.identity());
    sender.listen(QHostAddress::LocalHost, 0);

    // A receiver whose cancel notice is the real one.
    testing::StoreFixture store;
    PersistenceOptions options = store.options();
    options.makeIdentity = [] { return testing::testIdentity(0); };
    auto persistence = blockingWait(PersistenceService::initialize(options));
    ContainerOverrides o;
    // A plain pointer: the local persistence keeps ownership and, being declared before the
    // container, is destroyed after it.
    o.persistence = persistence.get();
    o.deviceRawInfo = DeviceInfo{.deviceType = DeviceType::linux};
    o.makeServer = [](StateContainer& c) {
        return makeHttpsServer(
            c, HttpsServerOptions{.bindAddress = QHostAddress(QHostAddress::LocalHost)});
    };
    StateContainer container(o);
    attachServerPeers(container);
    ServerNotifier& server = container.serverProvider();
    // The session is written straight into the state, without starting the server or sending an
    // offer. The sender's address, port and fingerprint are those of the local server above, so
    // that the cancel notice finds it.
    server.setState([&](const auto&) {
        return ServerState{
            .alias = "Desk",
            .session = ReceiveSessionState{
                .sessionId = "s1",
                .status = SessionStatus::sending,
                .sender = Device{
                    .ip = "127.0.0.1", .port = sender.port(), .fingerprint = peerA.fingerprint()}}};
    });

    server.cancelReceiveSession();
    // Checked without waiting: the session is gone locally as soon as the call returns, whereas
    // the notice to the sender arrives later and has to be waited for.
    EXPECT_FALSE(server.value()->session.has_value());
    ASSERT_TRUE(testing::waitUntil([&] { return heard.has_value(); }));
    EXPECT_EQ(heard->first, "127.0.0.1");
    EXPECT_EQ(heard->second, std::optional<QString>("s1"));
}

}  // namespace
}  // namespace quendrel
