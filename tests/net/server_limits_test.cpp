// What a stranger on the network can make the server hold: connections in
// their handshake and open, bodies, unsent answers, framing. Each test
// plays the stranger from an address of its own in 127.0.0.0/8, so that
// what it is refused says nothing of the others.
#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/security/security_context.h"
#include "core/util/blocking_wait.h"
#include "net/http/json_response.h"
#include "net/server/https_server.h"
#include "support/event_loop.h"
#include "support/gate.h"
#include "support/raw_https_client.h"

namespace quendrel {
namespace {

using namespace std::chrono_literals;
using testing::Gate;
using testing::RawAnswer;
using testing::RawHttpsClient;
using testing::runUntil;
using Json = nlohmann::ordered_json;

const StoredSecurityContext& serverIdentity() {
    static const StoredSecurityContext identity = createSecurityContext();
    return identity;
}

constexpr qsizetype bigAnswerBytes = 8 * 1024;

QCoro::Task<HttpAnswer> info(std::shared_ptr<HttpRequest>) {
    co_return jsonResponse(200, std::nullopt, Json{{"alias", "Desk"}});
}

QCoro::Task<HttpAnswer> big(std::shared_ptr<HttpRequest>) {
    co_return plainResponse(200, QByteArray(bigAnswerBytes, 'b'));
}

QCoro::Task<HttpAnswer> length(std::shared_ptr<HttpRequest> request) {
    co_return plainResponse(200, request->contentLength
                                     ? QByteArray::number(*request->contentLength)
                                     : QByteArray("none"));
}

QCoro::Task<HttpAnswer> echo(std::shared_ptr<HttpRequest> request) {
    try {
        co_return plainResponse(200, co_await request->readBody(4096));
    } catch (const RequestBodyError& e) {
        co_return plainResponse(413, e.what());
    }
}

// Many times what a socket takes at once, in a pattern that shows a piece out of its place.
const QByteArray& hugeBody() {
    static const QByteArray bytes = [] {
        QByteArray made(3 * 1024 * 1024 + 17, '\0');
        for (qsizetype i = 0; i < made.size(); ++i) made[i] = char('a' + (i / 1000) % 26);
        return made;
    }();
    return bytes;
}

QCoro::Task<HttpAnswer> huge(std::shared_ptr<HttpRequest>) {
    co_return plainResponse(200, hugeBody());
}

QCoro::Task<HttpAnswer> waitFor(std::shared_ptr<HttpRequest>, Gate* gate) {
    co_await *gate;
    co_return plainResponse(200, "done");
}

class ServerLimitsTest : public ::testing::Test {
protected:
    ServerLimitsTest() {
        router.add("GET", QStringLiteral("/info"), info);
        router.add("GET", QStringLiteral("/big"), big);
        router.add("POST", QStringLiteral("/length"), length);
        router.add("POST", QStringLiteral("/echo"), echo);
    }

    void start(ConnectionLimits limits = {}) {
        server = std::make_unique<HttpsServer>(router, serverIdentity(), limits);
        blockingWait(server->listen(QHostAddress::LocalHost, 0));
        ASSERT_NE(server->port(), 0);
    }

    // A TLS client from `from`; connected when the server let it finish its
    // handshake.
    std::unique_ptr<RawHttpsClient> client(const QString& from, int timeoutMs = 10000) {
        auto made = std::make_unique<RawHttpsClient>();
        made->socket().bind(QHostAddress(from));
        made->connectTo(server->port(), timeoutMs);
        return made;
    }

    // A TCP connection from `from` that never starts its handshake.
    std::unique_ptr<QTcpSocket> silent(const QString& from) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(from));
        socket->connectToHost(QHostAddress::LocalHost, server->port());
        return socket;
    }

    // A TCP connection from `from` that starts its handshake and stalls in
    // it: the record header of a ClientHello whose rest never comes.
    std::unique_ptr<QTcpSocket> stalled(const QString& from) {
        auto socket = silent(from);
        socket->write(QByteArray("\x16\x03\x01\x02\x00\x01", 6));
        return socket;
    }

    bool answersInfo(RawHttpsClient& c) {
        if (!c.socket().isEncrypted()) return false;
        c.send(RawHttpsClient::request("GET", "/info"));
        const std::optional<RawAnswer> answer = c.readAnswer();
        return answer && answer->status == 200;
    }

    Router router;
    std::unique_ptr<HttpsServer> server;
};

int countClosed(const std::vector<std::unique_ptr<QTcpSocket>>& sockets) {
    return int(std::count_if(sockets.begin(), sockets.end(), [](const auto& s) {
        return s->state() == QAbstractSocket::UnconnectedState;
    }));
}

// --- handshakes ---------------------------------------------------------------

TEST_F(ServerLimitsTest, AcceptingGoesOnWhateverOthersLeaveInTheirHandshake) {
    // The rate of new connections is another test's matter.
    ConnectionLimits limits;
    limits.newConnectionBurst = 1000;
    start(limits);
    const struct {
        const char* name;
        bool closeAtOnce;  // a port scan connects and closes
    } cases[] = {{"connections that stay silent", false}, {"a burst of connects and closes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<QTcpSocket>> stranger;
        for (int i = 0; i < 40; ++i) stranger.push_back(silent(QStringLiteral("127.0.0.2")));
        ASSERT_TRUE(runUntil([&] {
            return std::all_of(stranger.begin(), stranger.end(), [](const auto& s) {
                return s->state() != QAbstractSocket::ConnectingState &&
                       s->state() != QAbstractSocket::HostLookupState;
            });
        }));
        if (c.closeAtOnce) {
            for (auto& socket : stranger) socket->abort();
        }
        auto honest = client(QStringLiteral("127.0.0.1"));
        EXPECT_TRUE(answersInfo(*honest));
        stranger.clear();
        testing::spin(50);
    }
    // Once they are gone, their address is served again.
    auto later = client(QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(answersInfo(*later));
}

TEST_F(ServerLimitsTest, OneAddressHoldsOnlyItsShareOfHandshakes) {
    ConnectionLimits limits;
    limits.maxHandshakesPerAddress = 3;
    limits.maxWaitingPerAddress = 2;
    limits.handshakeTimeout = 60s;
    start(limits);
    std::vector<std::unique_ptr<QTcpSocket>> stranger;
    // Three are in their handshake, two wait for a place, and those beyond
    // what the address may have waiting are closed at once.
    for (int i = 0; i < 7; ++i) {
        stranger.push_back(stalled(QStringLiteral("127.0.0.3")));
        ASSERT_TRUE(runUntil([&] {
            const int held = server->handshakeCount() + server->waitingCount();
            return held + countClosed(stranger) == i + 1 &&
                   server->handshakeCount() == std::min(i + 1, 3);
        })) << i;
    }
    EXPECT_EQ(countClosed(stranger), 2);
    testing::spin(200);
    EXPECT_EQ(countClosed(stranger), 2);
    EXPECT_EQ(server->handshakeCount(), 3);
    EXPECT_EQ(server->waitingCount(), 2);
    auto other = client(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(answersInfo(*other));
}

// Connections that never start their handshake take no place of one: they
// wait with nothing but their descriptor, and an honest peer goes past them.
TEST_F(ServerLimitsTest, SilentConnectionsFromManyAddressesTakeNoHandshakePlace) {
    ConnectionLimits limits;
    limits.maxHandshakes = 4;
    limits.handshakeTimeout = 60s;
    start(limits);
    std::vector<std::unique_ptr<QTcpSocket>> stranger;
    for (int i = 0; i < 8; ++i) stranger.push_back(silent(QStringLiteral("127.0.8.%1").arg(i + 1)));
    ASSERT_TRUE(runUntil([&] { return server->waitingCount() == 8; }));
    EXPECT_EQ(server->handshakeCount(), 0);
    auto honest = client(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(answersInfo(*honest));
    EXPECT_EQ(countClosed(stranger), 0);
}

// When every waiting place is taken, a newcomer takes the place of a silent
// connection from an address that has more waiting than its own.
TEST_F(ServerLimitsTest, AFullWaitingRoomGivesWayToAnAddressWithLessInIt) {
    ConnectionLimits limits;
    limits.maxWaiting = 6;
    limits.handshakeTimeout = 60s;
    start(limits);
    std::vector<std::unique_ptr<QTcpSocket>> stranger;
    for (int i = 0; i < 6; ++i) stranger.push_back(silent(QStringLiteral("127.0.8.1")));
    ASSERT_TRUE(runUntil([&] { return server->waitingCount() == 6; }));
    auto honest = client(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(answersInfo(*honest));
    EXPECT_TRUE(runUntil([&] { return countClosed(stranger) == 1; }));
    EXPECT_EQ(stranger.front()->state(), QAbstractSocket::UnconnectedState);
}

TEST_F(ServerLimitsTest, AHandshakeThatTakesTooLongIsClosed) {
    ConnectionLimits limits;
    limits.handshakeTimeout = 300ms;
    start(limits);
    std::vector<std::unique_ptr<QTcpSocket>> stranger;
    for (int i = 0; i < 3; ++i) stranger.push_back(silent(QStringLiteral("127.0.0.3")));
    EXPECT_TRUE(runUntil([&] { return countClosed(stranger) == 3; }));
    EXPECT_TRUE(runUntil([&] { return server->handshakeCount() == 0; }));
}

// --- connections -----------------------------------------------------------------

TEST_F(ServerLimitsTest, ConnectionsAreCappedPerAddressAndInTotal) {
    ConnectionLimits limits;
    limits.maxConnectionsPerAddress = 3;
    limits.maxConnections = 5;
    start(limits);
    std::vector<std::unique_ptr<RawHttpsClient>> first;
    for (int i = 0; i < 3; ++i) {
        first.push_back(client(QStringLiteral("127.0.0.4")));
        EXPECT_TRUE(answersInfo(*first.back())) << i;
    }
    auto fourth = client(QStringLiteral("127.0.0.4"), 3000);
    EXPECT_FALSE(fourth->socket().isEncrypted());

    std::vector<std::unique_ptr<RawHttpsClient>> second;
    for (int i = 0; i < 2; ++i) {
        second.push_back(client(QStringLiteral("127.0.0.5")));
        EXPECT_TRUE(answersInfo(*second.back())) << i;
    }
    EXPECT_EQ(server->connectionCount(), 5);
    // All places are taken: the connection whose peer kept it waiting
    // longest gives way to the newcomer.
    auto beyondTotal = client(QStringLiteral("127.0.0.5"));
    EXPECT_TRUE(answersInfo(*beyondTotal));
    EXPECT_TRUE(first.front()->waitForClosed());
    EXPECT_FALSE(first.back()->isClosed());
    EXPECT_EQ(server->connectionCount(), 5);
}

// A handler at work is no peer keeping its connection waiting.
TEST_F(ServerLimitsTest, AConnectionWhoseHandlerIsAtWorkNeverGivesWay) {
    ConnectionLimits limits;
    limits.maxConnections = 2;
    Gate held;
    router.add("GET", QStringLiteral("/held"), [&held](std::shared_ptr<HttpRequest> request) {
        return waitFor(std::move(request), &held);
    });
    start(limits);
    auto busy = client(QStringLiteral("127.0.0.1"));
    busy->send(RawHttpsClient::request("GET", "/held"));
    auto quiet = client(QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(answersInfo(*quiet));
    auto newcomer = client(QStringLiteral("127.0.0.3"));
    EXPECT_TRUE(answersInfo(*newcomer));
    EXPECT_TRUE(quiet->waitForClosed());
    held.open();
    const std::optional<RawAnswer> answer = busy->readAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "done");
}

// Beyond its rate an address's new connections wait for their handshake;
// they are not reset.
TEST_F(ServerLimitsTest, NewConnectionsFromOneAddressBeyondItsRateWait) {
    ConnectionLimits limits;
    limits.newConnectionBurst = 4;
    limits.newConnectionsPerSecond = 0.001;
    start(limits);
    for (int i = 0; i < 4; ++i) {
        auto c = client(QStringLiteral("127.0.0.6"));
        EXPECT_TRUE(answersInfo(*c)) << i;
    }
    auto tooFast = client(QStringLiteral("127.0.0.6"), 3000);
    EXPECT_FALSE(tooFast->socket().isEncrypted());
    EXPECT_FALSE(tooFast->isClosed());
    EXPECT_EQ(server->waitingCount(), 1);
    auto other = client(QStringLiteral("127.0.0.7"));
    EXPECT_TRUE(answersInfo(*other));
}

// --- admission ----------------------------------------------------------------

// A client without keep-alive opens one connection per request.
TEST_F(ServerLimitsTest, ManySequentialNewConnectionsFromOneAddressAreAllAnswered) {
    start();
    int answered = 0;
    for (int i = 0; i < 200; ++i) {
        auto c = client(QStringLiteral("127.0.0.1"));
        if (answersInfo(*c)) ++answered;
    }
    EXPECT_EQ(answered, 200);
}

TEST_F(ServerLimitsTest, ACrowdConnectingAtOnceFromManyAddressesIsServedWhole) {
    start();
    constexpr int crowd = 99;
    std::vector<std::unique_ptr<RawHttpsClient>> clients;
    for (int i = 0; i < crowd; ++i) {
        clients.push_back(std::make_unique<RawHttpsClient>());
        QSslSocket& socket = clients.back()->socket();
        socket.bind(QHostAddress(QStringLiteral("127.0.12.%1").arg(i + 1)));
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server->port());
    }
    runUntil(
        [&] {
            return std::all_of(clients.begin(), clients.end(), [](const auto& c) {
                return c->socket().isEncrypted() || c->isClosed();
            });
        },
        60000);
    int served = 0;
    for (auto& c : clients) served += answersInfo(*c) ? 1 : 0;
    EXPECT_EQ(served, crowd);
}

// Passes what the server sends a client on only when told to, so that the
// client's handshake stands half done on the server for as long as a test
// wants.
class HeldRelay {
public:
    explicit HeldRelay(quint16 serverPort) : m_serverPort(serverPort) {
        m_listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_listener, &QTcpServer::newConnection, [this] {
            m_client = m_listener.nextPendingConnection();
            m_server.bind(QHostAddress::LocalHost);
            m_server.connectToHost(QHostAddress::LocalHost, m_serverPort);
            QObject::connect(m_client, &QTcpSocket::readyRead, [this] { forwardUp(); });
            QObject::connect(&m_server, &QTcpSocket::connected, [this] { forwardUp(); });
            QObject::connect(&m_server, &QTcpSocket::readyRead, [this] {
                m_held += m_server.readAll();
                if (m_released) forwardDown();
            });
            QObject::connect(&m_server, &QTcpSocket::disconnected, [this] { m_serverGone = true; });
        });
    }
    quint16 port() const { return m_listener.serverPort(); }
    qsizetype heldBytes() const { return m_held.size(); }
    bool serverGone() const { return m_serverGone; }
    void release() {
        m_released = true;
        forwardDown();
    }

private:
    void forwardUp() {
        if (m_client && m_server.state() == QAbstractSocket::ConnectedState)
            m_server.write(m_client->readAll());
    }
    void forwardDown() {
        if (m_client) m_client->write(std::exchange(m_held, {}));
    }

    quint16 m_serverPort;
    QTcpServer m_listener;
    QTcpSocket* m_client = nullptr;
    QTcpSocket m_server;
    QByteArray m_held;
    bool m_released = false;
    bool m_serverGone = false;
};

TEST_F(ServerLimitsTest, AHandshakeUnderWayIsNotDisplacedByNewcomers) {
    ConnectionLimits limits;
    limits.handshakeTimeout = 60s;
    start(limits);
    HeldRelay relay(server->port());
    RawHttpsClient honest;
    honest.socket().connectToHostEncrypted(QStringLiteral("127.0.0.1"), relay.port());
    // The server has answered the ClientHello and waits for the client.
    ASSERT_TRUE(runUntil([&] { return relay.heldBytes() > 0 && server->handshakeCount() == 1; }));

    std::vector<std::unique_ptr<QTcpSocket>> newcomers;
    for (int i = 0; i < 2 * limits.maxHandshakes; ++i)
        newcomers.push_back(stalled(QStringLiteral("127.0.13.%1").arg(i + 1)));
    ASSERT_TRUE(runUntil([&] {
        return server->handshakeCount() + server->waitingCount() == 1 + int(newcomers.size());
    }));
    testing::spin(200);
    EXPECT_FALSE(relay.serverGone());
    relay.release();
    ASSERT_TRUE(runUntil([&] { return honest.socket().isEncrypted() || honest.isClosed(); }));
    EXPECT_TRUE(answersInfo(honest));
    EXPECT_EQ(countClosed(newcomers), 0);
}

// Places are kept for addresses whose certificate showed a paired device:
// strangers that fill all theirs are not displaced, and the paired device
// does not wait for them.
TEST_F(ServerLimitsTest, APairedAddressIsServedWhileStrangersHoldTheirPlaces) {
    ConnectionLimits limits;
    limits.maxHandshakes = 8;
    limits.pairedHandshakes = 2;
    limits.handshakeTimeout = 60s;
    start(limits);
    static const StoredSecurityContext pairedIdentity = createSecurityContext();
    server->setPairedCheck(
        [](const QString& fingerprint) { return fingerprint == pairedIdentity.certificateHash; });
    const auto pairedClient = [&] {
        auto made = std::make_unique<RawHttpsClient>(pairedIdentity);
        made->socket().bind(QHostAddress(QStringLiteral("127.0.0.1")));
        made->connectTo(server->port());
        return made;
    };
    // Once seen, the address is known as the paired device's.
    ASSERT_TRUE(answersInfo(*pairedClient()));

    std::vector<std::unique_ptr<QTcpSocket>> strangers;
    for (int i = 0; i < 4 * limits.maxHandshakes; ++i)
        strangers.push_back(stalled(QStringLiteral("127.0.14.%1").arg(i % 16 + 1)));
    ASSERT_TRUE(runUntil([&] {
        return server->handshakeCount() == limits.maxHandshakes - limits.pairedHandshakes &&
               server->waitingCount() == int(strangers.size()) - server->handshakeCount();
    }));
    auto paired = pairedClient();
    EXPECT_TRUE(answersInfo(*paired));
    // A stranger of its own waits behind the others.
    auto stranger = client(QStringLiteral("127.0.15.1"), 1000);
    EXPECT_FALSE(stranger->socket().isEncrypted());
    EXPECT_FALSE(stranger->isClosed());
    EXPECT_EQ(countClosed(strangers), 0);
}

// --- bodies and answers -------------------------------------------------------------

TEST_F(ServerLimitsTest, ABodyThatStopsArrivingIsCut) {
    ConnectionLimits limits;
    limits.bodyTimeout = 300ms;
    start(limits);
    auto stalled = client(QStringLiteral("127.0.0.1"));
    stalled->send("POST /echo HTTP/1.1\r\ncontent-length: 100\r\n\r\n0123456789");
    EXPECT_TRUE(stalled->waitForClosed(5000));
    EXPECT_TRUE(runUntil([&] { return server->connectionCount() == 0; }));
}

TEST_F(ServerLimitsTest, ABodyThatKeepsArrivingSlowlyIsNotCut) {
    ConnectionLimits limits;
    limits.bodyTimeout = 1500ms;
    start(limits);
    auto slow = client(QStringLiteral("127.0.0.1"));
    slow->send("POST /echo HTTP/1.1\r\ncontent-length: 20\r\n\r\n");
    const QByteArray body = "abcdefghijklmnopqrst";
    for (qsizetype at = 0; at < body.size(); at += 5) {
        slow->send(body.mid(at, 5));
        testing::spin(300);
    }
    const std::optional<RawAnswer> answer = slow->readAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, body);
}

TEST_F(ServerLimitsTest, ChunkFramingThatNeverEndsIsRefused) {
    ConnectionLimits limits;
    limits.maxChunkFramingBytes = 4096;
    start(limits);
    const QByteArray head = "POST /echo HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n";
    const struct {
        const char* name;
        QByteArray start;
        char filler;
    } cases[] = {
        {"a chunk extension", "5;name=", 'x'},
        {"a trailer", "0\r\nx-trailer: ", 'y'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stranger = client(QStringLiteral("127.0.0.1"));
        stranger->send(head + c.start);
        qint64 mostBuffered = 0;
        QTimer sample;
        QObject::connect(&sample, &QTimer::timeout,
                         [&] { mostBuffered = std::max(mostBuffered, server->bufferedBytes()); });
        sample.start(5);
        stranger->stream(4 * 1024 * 1024, [&](qint64, char* data, qsizetype size) {
            std::fill_n(data, size, c.filler);
        });
        const std::optional<RawAnswer> answer = stranger->readAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 413);
        EXPECT_EQ(answer->header("connection"), QByteArray("close"));
        EXPECT_TRUE(stranger->waitForClosed());
        // The socket's read buffer, a piece, and the framing allowed.
        EXPECT_LT(mostBuffered, 2 * 1024 * 1024);
    }
}

TEST_F(ServerLimitsTest, ContentLengthBeyondWhatASignedLengthHoldsIsRefused) {
    start();
    const struct {
        QByteArray length;
        int status;
        QByteArray seen;
    } cases[] = {
        {"9223372036854775807", 200, "9223372036854775807"},
        {"9223372036854775808", 413, {}},
        {"18446744073709551615", 413, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length.toStdString());
        auto caller = client(QStringLiteral("127.0.0.1"));
        caller->send("POST /length HTTP/1.1\r\ncontent-length: " + c.length + "\r\n\r\n");
        const std::optional<RawAnswer> answer = caller->readAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(answer->body, c.seen);
        }
    }
}

TEST_F(ServerLimitsTest, PipelinedRequestsWaitWhileTheirAnswersGoUnread) {
    ConnectionLimits limits;
    limits.maxUnsentAnswerBytes = 64 * 1024;
    start(limits);
    // A client that reads nothing until the end, with a small buffer so that
    // the answers back up to the server soon.
    QSslSocket reader;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    reader.setSslConfiguration(config);
    reader.setReadBufferSize(16 * 1024);
    reader.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server->port());
    ASSERT_TRUE(runUntil([&] { return reader.isEncrypted(); }));

    constexpr int requests = 2000;
    const QByteArray one = "GET /big HTTP/1.1\r\nhost: 127.0.0.1\r\n\r\n";
    QByteArray all;
    for (int i = 0; i < requests; ++i) all += one;
    reader.write(all);

    qint64 mostUnsent = 0;
    qint64 lastUnsent = -1;
    int quietTicks = 0;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        const qint64 unsent = server->unsentBytes();
        mostUnsent = std::max(mostUnsent, unsent);
        quietTicks = unsent == lastUnsent ? quietTicks + 1 : 0;
        lastUnsent = unsent;
    });
    sample.start(10);
    // Until the server has stopped moving: everything answered or held back.
    runUntil([&] { return quietTicks >= 50; }, 30000);
    EXPECT_LE(mostUnsent, limits.maxUnsentAnswerBytes + 2 * bigAnswerBytes);

    // Reading now, the client gets every answer.
    reader.setReadBufferSize(0);
    QByteArray received;
    const auto answers = [&] { return int(received.count("HTTP/1.1 200")); };
    QObject::connect(&reader, &QSslSocket::readyRead, [&] { received += reader.readAll(); });
    received += reader.readAll();
    EXPECT_TRUE(runUntil([&] { return answers() == requests; }, 30000)) << answers();
}

// An answer larger than the socket takes at once goes out piece by piece: whole, before the
// answer after it on its connection, and before the connection closes.
TEST_F(ServerLimitsTest, ALargeAnswerArrivesWholeBeforeTheNextAndBeforeTheClose) {
    router.add("GET", QStringLiteral("/huge"), huge);
    start();
    auto c = client(QStringLiteral("127.0.0.60"));
    ASSERT_TRUE(c->socket().isEncrypted());
    c->send(RawHttpsClient::request("GET", "/huge") + RawHttpsClient::request("GET", "/info") +
            RawHttpsClient::request("GET", "/huge", {}, {{"connection", "close"}}));
    const std::optional<RawAnswer> first = c->readAnswer(false, 30000);
    const std::optional<RawAnswer> second = c->readAnswer(false, 30000);
    const std::optional<RawAnswer> third = c->readAnswer(false, 30000);
    ASSERT_TRUE(first && second && third)
        << bool(first) << bool(second) << bool(third) << " unread " << c->unread().size()
        << " closed " << c->isClosed();
    EXPECT_TRUE(first->body == hugeBody()) << first->body.size();
    EXPECT_EQ(second->body, QByteArray(R"({"alias":"Desk"})"));
    EXPECT_TRUE(third->body == hugeBody()) << third->body.size();
    EXPECT_TRUE(runUntil([&] { return c->isClosed(); }));
}

}  // namespace
}  // namespace quendrel
