/*
 * Checks how a device looks up, greets and rechecks others over HTTPS, with real nodes talking to
 * each other on loopback. Scripted servers stand in where a test needs an answer that a real
 * device would not give, and closed ports where nobody should answer. The tests block on each call
 * and then compare its result with the registry, the favorites and the log, which shows what a
 * lookup changes by itself and what it leaves to its caller.
 */
#include <gtest/gtest.h>

#include "net/discovery/discovery_node.h"
#include "net/discovery/http_discovery.h"
#include "net/discovery/network_nearby_devices.h"
#include "support/raw_https_server.h"

using namespace quendrel;
using quendrel::testing::DiscoveryNode;
using quendrel::testing::RawHttpsServer;
using quendrel::testing::testIdentity;
using quendrel::testing::waitUntil;

namespace {

// The cast is unchecked: it relies on the node running the real network layer, whose registry is a
// NetworkNearbyDevices.
HttpDiscovery& discoveryOf(DiscoveryNode& node) {
    return static_cast<NetworkNearbyDevices&>(node.nearby()).httpDiscovery();
}

// A server that presents identity 3's certificate and answers every request with `json`.
struct ScriptedPeer {
    RawHttpsServer server{testIdentity(3)};
    explicit ScriptedPeer(const Json& json, int status = 200) {
        server.setAnswer(RawHttpsServer::answerText(status, "application/json",
                                                    QByteArray::fromStdString(json.dump())));
    }
    // Static, so that a test can write the fingerprint into an answer before the peer that sends
    // it exists.
    static QString fingerprint() { return testIdentity(3).certificateHash; }
};

// A port on which nothing listens.
int closedPort() {
    // Binding to port 0 makes the system choose a free port. The probe closes when the function
    // returns, after its number has been read, and so leaves a port that was free a moment ago.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace

TEST(HttpDiscovery, InfoNamesTheDeviceBehindAnAddressButNotThisDeviceItself) {
    DiscoveryNode self(0, "Self");
    DiscoveryNode peer(1, "Peer");
    const auto found = blockingWait(discoveryOf(self).requestInfo("127.0.0.1", peer.port(), false));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->alias, "Peer");
    EXPECT_EQ(found->fingerprint, peer.fingerprint());
    EXPECT_EQ(found->port, peer.port());
    EXPECT_EQ(found->ip, "127.0.0.1");
    EXPECT_EQ(found->deviceType, DeviceType::linux);

    // The device's own server is up and answers, yet the lookup reports nothing for it, just as
    // for a port where nobody listens. The empty log below covers all three lookups: finding
    // nothing is not logged as a failure.
    EXPECT_FALSE(blockingWait(discoveryOf(self).requestInfo("127.0.0.1", self.port(), false)));
    EXPECT_FALSE(blockingWait(discoveryOf(self).requestInfo("127.0.0.1", closedPort(), false)));
    EXPECT_TRUE(self.logs().isEmpty());
}

TEST(HttpDiscovery, AnInfoAnswerCountsOnlyFromTheCertificateItNames) {
    struct Case {
        const char* name;
        Json answer;
        int status;
        bool found;
    };
    const std::string own = ScriptedPeer::fingerprint().toStdString();
    // Each refused case departs from the accepted one in what it is named for. The server presents
    // identity 3's certificate throughout, so "ab12" fails only because it does not match, and the
    // 403 case carries a body that would be accepted with status 200.
    const std::vector<Case> cases{
        {"its own certificate", Json{{"alias", "Tab"}, {"fingerprint", own}, {"version", "F10"}},
         200, true},
        {"another device's fingerprint",
         Json{{"alias", "Tab"}, {"fingerprint", "ab12"}, {"version", "F10"}}, 200, false},
        {"no object", Json::array({1, 2}), 200, false},
        {"no fingerprint", Json{{"alias", "Tab"}}, 200, false},
        {"an error status", Json{{"alias", "Tab"}, {"fingerprint", own}, {"version", "F10"}}, 403,
         false},
    };
    DiscoveryNode self(0, "Self");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(c.answer, c.status);
        const auto found =
            blockingWait(discoveryOf(self).requestInfo("127.0.0.1", peer.server.port(), false));
        ASSERT_EQ(found.has_value(), c.found);
        if (!found) continue;
        // Without port and type in the answer: the port asked, the type unknown.
        EXPECT_EQ(found->port, peer.server.port());
        EXPECT_EQ(found->deviceType, DeviceType::unknown);
    }
}

// A live server on the port is not enough: the other node answers too, but as identity 1, and the
// check has to say no.
TEST(HttpDiscovery, TheSelfCheckTakesOnlyThisDevicesOwnAnswer) {
    DiscoveryNode self(0, "Self");
    DiscoveryNode other(1, "Other");
    EXPECT_TRUE(blockingWait(discoveryOf(self).checkServerAlive(self.port())));
    EXPECT_FALSE(blockingWait(discoveryOf(self).checkServerAlive(other.port())));
    EXPECT_FALSE(blockingWait(discoveryOf(self).checkServerAlive(closedPort())));

    // Another program on the port that answers as this device would, with another certificate:
    // refused before any request is sent, so it is not taken for this device's own server.
    ScriptedPeer impostor(Json{{"message", "Self-discovered"}}, 412);
    EXPECT_FALSE(blockingWait(discoveryOf(self).checkServerAlive(impostor.server.port())));
    EXPECT_EQ(impostor.server.completeRequests(), 0);
}

TEST(HttpDiscovery, AHelloIntroducesBothDevicesToEachOther) {
    DiscoveryNode self(0, "Self");
    DiscoveryNode peer(1, "Peer");
    // The lookup alone does not register the peer; the hello that follows is what puts it into the
    // registry.
    const auto found = blockingWait(self.nearby().requestDevice("127.0.0.1", peer.port(), false));
    ASSERT_TRUE(found);

    blockingWait(self.nearby().sayHello("127.0.0.1", peer.port()));
    EXPECT_EQ(self.nearbyIps(), QStringList{"127.0.0.1"});
    EXPECT_EQ(self.nearby().value().devices.find("127.0.0.1")->fingerprint, peer.fingerprint());
    EXPECT_TRUE(self.logs().contains("[TCP] Sending /HELLO to 127.0.0.1"));
    // The peer learnt of this device from the hello itself.
    ASSERT_TRUE(waitUntil([&] { return !peer.nearbyIps().isEmpty(); }));
    EXPECT_EQ(peer.nearby().value().devices.find("127.0.0.1")->fingerprint, self.fingerprint());

    // A hello that reaches nobody still completes, so waiting for it is fine, and its failure
    // shows up as the newest log line. Only the beginning is compared, because the reason after
    // the colon depends on the system.
    const int gone = closedPort();
    blockingWait(self.nearby().sayHello("127.0.0.1", gone));
    EXPECT_TRUE(self.logs().last().startsWith(QStringLiteral("[TCP] Failed /HELLO to 127.0.0.1: ")))
        << self.logs().last().toStdString();
}

TEST(HttpDiscovery, APairedDeviceFoundAtAnotherAddressIsReachedThereFromNowOn) {
    DiscoveryNode self(0, "Self");
    DiscoveryNode peer(1, "Peer");
    // Address, port and alias are all out of date on purpose. The fingerprint is the one thing the
    // stored favorite shares with the peer, so the update below can only have matched on that.
    self.pair(peer, "10.1.2.3", 1);
    ASSERT_TRUE(blockingWait(self.nearby().requestDevice("127.0.0.1", peer.port(), false)));
    const FavoriteDevice stored = self.container->favoritesProvider().value().first();
    EXPECT_EQ(stored.ip, "127.0.0.1");
    EXPECT_EQ(stored.port, peer.port());
    EXPECT_EQ(stored.alias, "Peer");
    // The registry itself is left to the caller.
    EXPECT_TRUE(self.nearbyIps().isEmpty());
}

TEST(HttpDiscovery, ARecheckDropsTheDevicesThatNoLongerAnswer) {
    DiscoveryNode self(0, "Self");
    DiscoveryNode peer(1, "Peer");
    // Nothing registered: nothing asked, at once.
    blockingWait(self.nearby().recheckKnownDevices());

    const Device live{.ip = "127.0.0.1",
                      .port = peer.port(),
                      .fingerprint = peer.fingerprint(),
                      .alias = "Old name"};
    const Device dead{
        .ip = "127.0.0.9", .port = closedPort(), .fingerprint = "gone", .alias = "Gone"};
    self.nearby().registerDevice(live);
    self.nearby().registerDevice(dead);
    // One recheck does two things: it removes the device that does not answer, and it refreshes
    // the one that does, whose alias goes from "Old name" to "Peer".
    blockingWait(self.nearby().recheckKnownDevices());
    EXPECT_EQ(self.nearbyIps(), QStringList{"127.0.0.1"});
    EXPECT_EQ(self.nearby().value().devices.find("127.0.0.1")->alias, "Peer");

    // The single recheck works on the device it is handed, so it can still be asked about one that
    // the registry has already dropped.
    EXPECT_FALSE(blockingWait(self.nearby().recheckDevice(dead)));
    EXPECT_TRUE(blockingWait(self.nearby().recheckDevice(live)));
}

// Requests a pool still runs may outlive the device that started them.
TEST(HttpDiscovery, ALookupWhoseHoldersAreGoneFindsNothingAndAsksNobody) {
    DiscoveryNode peer(1, "Peer");
    auto self = std::make_unique<DiscoveryNode>(0, "Self");
    StateContainer& c = *self->container;
    // Built by the test over the node's holders rather than taken from the node, so that it is
    // still there once the node is destroyed.
    HttpDiscovery discovery({.security = c.securityProvider(),
                             .server = c.serverProvider(),
                             .settings = c.settingsProvider(),
                             .deviceInfo = c.deviceInfoProvider(),
                             .logs = c.logsProvider()});
    // Proves that the same lookup succeeds while the holders live; without this, the refusals
    // below could have another cause.
    ASSERT_TRUE(blockingWait(discovery.requestInfo("127.0.0.1", peer.port(), false)));
    const QStringList heard = peer.logs();

    // From here on the reference c dangles and must not be used.
    self.reset();
    EXPECT_FALSE(blockingWait(discovery.requestInfo("127.0.0.1", peer.port(), true)));
    EXPECT_FALSE(blockingWait(discovery.requestHello("127.0.0.1", peer.port())));
    EXPECT_FALSE(blockingWait(discovery.checkServerAlive(peer.port())));
    // Gives a request that was sent after all the time to arrive, so that the peer's log and
    // registry would show it.
    quendrel::testing::spin(20);
    EXPECT_EQ(peer.logs(), heard);
    EXPECT_TRUE(peer.nearbyIps().isEmpty());
}

TEST(NetworkScanner, DoesNothingWhileNoServerRuns) {
    DiscoveryNode self(0, "Self");
    blockingWait(self.container->serverProvider().stopServer());
    int changes = 0;
    // Connected after the server has stopped, so the counter sees only what the scan and the
    // announcement do to the registry. Zero means that neither touched it, not even for a moment.
    QObject::connect(&self.nearby(), &HolderBase::changed, [&] { ++changes; });
    blockingWait(self.network().scanNetwork(false));
    blockingWait(self.network().refreshAndAnnounce());
    EXPECT_EQ(changes, 0);
}
