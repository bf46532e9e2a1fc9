// A hello that answers an announcement, and the info request that asks back a
// device that announced itself, are tried again while nobody answers: a busy
// device is listed once it answers, one that never does is given up.

#include <functional>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/util/detached.h"
#include "net/client/http_clients.h"
#include "net/discovery/discovery_node.h"
#include "net/discovery/network_nearby_devices.h"
#include "net/discovery/retry_pauses.h"
#include "support/event_loop.h"
#include "support/raw_https_server.h"

using namespace quendrel;
using namespace std::chrono_literals;
using quendrel::testing::DiscoveryNode;
using quendrel::testing::RawHttpsServer;
using quendrel::testing::testIdentity;
using quendrel::testing::waitUntil;

namespace {

// Short pauses, so that a test sees every retry in a moment.
RetryPauses quickRetries() {
    return RetryPauses{.first = 20ms, .total = 10s, .maxRetries = 5};
}

NetworkNearbyDevices& registryOf(DiscoveryNode& node) {
    return static_cast<NetworkNearbyDevices&>(node.nearby());
}

// Takes every connection on a port of 127.0.0.1 and resets it at once, as a
// device does whose server is not up yet or that has too much to do.
struct RefusingPort {
    QTcpServer server;
    int refused = 0;

    RefusingPort() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                socket->abort();
                socket->deleteLater();
                ++refused;
            }
        });
    }
    int port() const { return server.serverPort(); }
};

// Passes every connection on to a port of 127.0.0.1, but only after holding it for a while
// without a byte either way, as a device does whose event loop is too busy to take a handshake
// at once.
struct SlowDoor {
    QTcpServer server;
    int taken = 0;

    SlowDoor(int upstream, std::chrono::milliseconds hold) {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this, upstream, hold] {
            while (QTcpSocket* in = server.nextPendingConnection()) {
                ++taken;
                QTimer::singleShot(hold, in, [in, upstream] { relay(in, upstream); });
            }
        });
    }
    int port() const { return server.serverPort(); }

    static void relay(QTcpSocket* in, int upstream) {
        QObject::connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
        if (in->state() != QAbstractSocket::ConnectedState) {
            in->deleteLater();
            return;
        }
        auto* out = new QTcpSocket(in);
        const auto forward = [in, out] {
            if (out->state() == QAbstractSocket::ConnectedState) out->write(in->readAll());
        };
        QObject::connect(out, &QTcpSocket::connected, in, forward);
        QObject::connect(in, &QTcpSocket::readyRead, out, forward);
        QObject::connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
        QObject::connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
        out->connectToHost(QHostAddress::LocalHost, quint16(upstream));
    }
};

int countOf(const QStringList& lines, const QString& prefix) {
    int n = 0;
    for (const QString& line : lines) n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

struct Introduction {
    const char* name;
    // Starts introducing `self` to the device on 127.0.0.1:port with this fingerprint.
    std::function<void(DiscoveryNode& self, int port, const QString& fingerprint)> start;
    bool hello;
};

const Introduction introductions[] = {
    {"hello",
     [](DiscoveryNode& self, int port, const QString& fingerprint) {
         emit registryOf(self).multicast().announced(
             QStringLiteral("127.0.0.1"), Announcement{.fingerprint = fingerprint, .port = port});
     },
     true},
    {"ask_back",
     [](DiscoveryNode& self, int port, const QString&) {
         startDetached(nullptr, self.nearby().askBack(QStringLiteral("127.0.0.1"), port),
                       QStringLiteral("Test"), QStringLiteral("Asking back"));
     },
     false},
};

class IntroductionRetry : public ::testing::TestWithParam<Introduction> {};

TEST_P(IntroductionRetry, APeerThatRefusesTheFirstTriesAndThenAnswersIsListed) {
    DiscoveryNode self(0, "Self", "127.0.0.1", 0, std::nullopt, nullptr, quickRetries());
    auto refusing = std::make_unique<RefusingPort>();
    const int port = refusing->port();
    GetParam().start(self, port, testIdentity(1).certificateHash);
    ASSERT_TRUE(waitUntil([&] { return refusing->refused >= 2; }));

    // The device's server comes up on that port.
    refusing.reset();
    DiscoveryNode peer(1, "Peer", "127.0.0.1", port);
    ASSERT_EQ(peer.port(), port);
    ASSERT_TRUE(waitUntil([&] { return self.nearby().isKnownAddress("127.0.0.1"); }, 10000))
        << self.logs().join('\n').toStdString();
    const Device* listed = self.nearby().value().devices.find("127.0.0.1");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->fingerprint, peer.fingerprint());
    EXPECT_EQ(listed->alias, "Peer");
    // One line for the whole introduction, and no failure.
    const QStringList logs = self.logs();
    EXPECT_EQ(countOf(logs, "[TCP] Sending /HELLO to 127.0.0.1"), GetParam().hello ? 1 : 0)
        << logs.join('\n').toStdString();
    EXPECT_EQ(countOf(logs, "[TCP] Failed /HELLO"), 0) << logs.join('\n').toStdString();
}

TEST_P(IntroductionRetry, APeerThatNeverAnswersIsGivenUpAfterTheRetries) {
    DiscoveryNode self(0, "Self", "127.0.0.1", 0, std::nullopt, nullptr, quickRetries());
    RefusingPort refusing;
    GetParam().start(self, refusing.port(), testIdentity(1).certificateHash);
    // The end of the introduction frees its address's turn.
    HelloThrottle& throttle = registryOf(self).helloThrottle();
    ASSERT_TRUE(waitUntil([&] { return refusing.refused >= 1; }));
    ASSERT_TRUE(waitUntil([&] { return throttle.inFlight() == 0; }, 10000));
    EXPECT_EQ(refusing.refused, quickRetries().maxRetries + 1);
    EXPECT_EQ(throttle.connections(), 0);
    const QStringList logs = self.logs();
    EXPECT_EQ(countOf(logs, "[TCP] Failed /HELLO to 127.0.0.1: "), GetParam().hello ? 1 : 0)
        << logs.join('\n').toStdString();
    EXPECT_FALSE(self.nearby().isKnownAddress("127.0.0.1"));
}

// A crowd starting on one busy machine: every device takes its handshakes late. A try cut
// short by its limit is followed by one that waits longer, so the device is reached.
TEST_P(IntroductionRetry, APeerTooSlowForTheFirstTryIsListedByAMorePatientOne) {
    DiscoveryNode self(0, "Self", "127.0.0.1", 0, std::nullopt, nullptr, quickRetries());
    DiscoveryNode peer(1, "Peer");
    SlowDoor door(peer.port(), shortClientTimeout + 1s);
    GetParam().start(self, door.port(), peer.fingerprint());
    ASSERT_TRUE(waitUntil([&] { return self.nearby().isKnownAddress("127.0.0.1"); }, 30000))
        << self.logs().join('\n').toStdString();
    EXPECT_EQ(self.nearby().value().devices.find("127.0.0.1")->fingerprint, peer.fingerprint());
    EXPECT_GE(door.taken, 2);
    EXPECT_EQ(countOf(self.logs(), "[TCP] Failed /HELLO"), 0)
        << self.logs().join('\n').toStdString();
}

TEST_P(IntroductionRetry, AWrongAnswerIsNotAskedAgain) {
    DiscoveryNode self(0, "Self", "127.0.0.1", 0, std::nullopt, nullptr, quickRetries());
    // It answers, but as a device whose certificate it does not present.
    RawHttpsServer impostor(testIdentity(3));
    impostor.setAnswer(RawHttpsServer::answerText(
        200, "application/json",
        QByteArray::fromStdString(Json{
            {"alias", "Somebody"}, {"fingerprint", testIdentity(1).certificateHash.toStdString()}}
                                      .dump())));
    GetParam().start(self, impostor.port(), testIdentity(1).certificateHash);
    HelloThrottle& throttle = registryOf(self).helloThrottle();
    ASSERT_TRUE(waitUntil([&] { return impostor.handshakesStarted() >= 1; }));
    ASSERT_TRUE(waitUntil([&] { return throttle.inFlight() == 0; }));
    quendrel::testing::spin(200);
    EXPECT_EQ(impostor.handshakesStarted(), 1);
    EXPECT_FALSE(self.nearby().isKnownAddress("127.0.0.1"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, IntroductionRetry, ::testing::ValuesIn(introductions),
                         [](const auto& info) { return std::string(info.param.name); });

// A device that announces again while its introduction pauses is asked at once, with the port
// it announced last.
TEST(IntroductionRetryPause, ANewAnnouncementEndsThePause) {
    DiscoveryNode self(0, "Self", "127.0.0.1", 0, std::nullopt, nullptr,
                       RetryPauses{.first = 60s, .total = 600s, .maxRetries = 5});
    RefusingPort refusing;
    const QString fingerprint = testIdentity(1).certificateHash;
    introductions[0].start(self, refusing.port(), fingerprint);
    ASSERT_TRUE(waitUntil([&] { return refusing.refused == 1; }));

    // Its server came up on another port, and it announces that one.
    quendrel::testing::spin(int(HelloThrottle::minIntervalMs));
    DiscoveryNode peer(1, "Peer");
    introductions[0].start(self, peer.port(), fingerprint);
    ASSERT_TRUE(waitUntil([&] { return self.nearby().isKnownAddress("127.0.0.1"); }))
        << self.logs().join('\n').toStdString();
    EXPECT_EQ(refusing.refused, 1);
}

TEST(RetryPauses, EachTryThatRanOutOfTimeDoublesThePatienceUpToItsBound) {
    struct Case {
        int maxPatience;
        int timedOut;
        int patience;
    };
    for (const Case& c : {Case{4, 0, 1}, Case{4, 1, 2}, Case{4, 2, 4}, Case{4, 3, 4},
                          Case{4, 40, 4}, Case{3, 2, 3}, Case{1, 3, 1}}) {
        EXPECT_EQ(RetryPauses{.maxPatience = c.maxPatience}.patience(c.timedOut), c.patience)
            << c.maxPatience << " " << c.timedOut;
    }
}

TEST(RetryPauses, GrowWithARandomSpreadWithinTheTotal) {
    struct Case {
        int retry;
        qint64 elapsedMs;
        double random;
        std::optional<qint64> pauseMs;
    };
    for (const Case& c : {
             Case{0, 0, 0.0, 500}, Case{0, 0, 0.5, 1000}, Case{0, 0, 0.999, 1499},
             Case{1, 3000, 0.5, 2000}, Case{4, 20000, 0.0, 8000}, Case{4, 20000, 0.5, 16000},
             Case{4, 50000, 0.5, std::nullopt},  // would end past the minute
             Case{5, 0, 0.5, std::nullopt},      // no retries left
         }) {
        const RetryPauses pauses{.random = [&] { return c.random; }};
        const auto pause = pauses.pause(c.retry, std::chrono::milliseconds(c.elapsedMs));
        ASSERT_EQ(pause.has_value(), c.pauseMs.has_value()) << c.retry << " " << c.elapsedMs;
        if (pause) {
            EXPECT_EQ(pause->count(), *c.pauseMs) << c.retry << " " << c.random;
        }
    }
}

}  // namespace
