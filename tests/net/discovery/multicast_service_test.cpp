/*
 * Drives the service that announces a device to a multicast group and listens there for others.
 * Each simulated device owns its settings, server state, identity and log, and collects the
 * announcements and exits that its service signals, so tests compare what one sent with what the
 * other heard and logged. The first tests look at the datagram's text and at refused groups and
 * send nothing. The rest exchange real datagrams and are skipped outside a network namespace,
 * where they build a virtual link once per process and then share it.
 */
#include <vector>

#include <QNetworkInterface>
#include <QProcess>
#include <QUdpSocket>
#include <QVariant>

#include <gtest/gtest.h>

#include "core/state/logs_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "net/discovery/multicast_service.h"
#include "support/own_network.h"
#include "support/state_fixture.h"

namespace quendrel {
namespace {

using testing::ContainerFixture;
using testing::waitUntil;

const QString fingerprintA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString fingerprintB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

// A device of its own: store, container and the service over its holders, with
// the fingerprint given.
struct Peer {
    // Declared before the service, which is built from this container's providers. Members are
    // destroyed in reverse order, so the container also outlives the service that uses it.
    ContainerFixture fx;
    MulticastService service;
    std::vector<std::pair<QString, Announcement>> heard;
    std::vector<std::pair<QString, Announcement>> exits;

    explicit Peer(const QString& fingerprint, MulticastSocketOptions options = {})
        : service({.security = fx.container->securityProvider(),
                   .server = fx.container->serverProvider(),
                   .settings = fx.container->settingsProvider(),
                   .logs = fx.container->logsProvider()},
                  options) {
        // The service already exists when the fingerprint is replaced, and its announcements still
        // carry the new one: it looks the identity up through the provider when it needs it. The
        // slots below capture this object's address, so a Peer has to stay where it was built.
        StoredSecurityContext identity = fx.container->securityProvider().value();
        identity.certificateHash = fingerprint;
        fx.container->securityProvider().set(identity);
        QObject::connect(
            &service, &MulticastService::announced,
            [this](const QString& ip, const Announcement& a) { heard.emplace_back(ip, a); });
        QObject::connect(
            &service, &MulticastService::exitAnnounced,
            [this](const QString& ip, const Announcement& a) { exits.emplace_back(ip, a); });
    }

    QStringList appLog() const {
        QStringList lines;
        for (const LogEntry& e : fx.container->logsProvider().value()) lines << e.log;
        return lines;
    }
};

TEST(MulticastService, AnnouncesTheSettingsPortWhileNoServerRuns) {
    Peer device(fingerprintA);
    blockingWait(device.fx.container->settingsProvider().set(setting::port, 50123));
    // The datagram has three fields parted by "|": the "F10" mark, the fingerprint, and either the
    // port or the word "exit". An exit names no port.
    EXPECT_EQ(device.service.buildAnnouncement(false), "F10|" + fingerprintA.toUtf8() + "|50123");
    EXPECT_EQ(device.service.buildAnnouncement(true), "F10|" + fingerprintA.toUtf8() + "|exit");
}

TEST(MulticastService, AnnouncesTheRunningServersPort) {
    Peer device(fingerprintA);
    // Only the server gets 50200, the port setting is left alone. The text therefore shows that a
    // running server's port goes before the setting.
    blockingWait(device.fx.container->serverProvider().startServer("Desk", 50200));
    EXPECT_EQ(device.service.buildAnnouncement(false), "F10|" + fingerprintA.toUtf8() + "|50200");
}

// Refused before any socket is bound, so nothing is sent or joined.
TEST(MulticastService, AGroupThatIsNoMulticastAddressLeavesTheListenerClosed) {
    Peer device(fingerprintA);
    // Three ways to be unfit: text that does not parse, an IPv4 address outside the multicast
    // range, and a multicast address that is IPv6. Since no listener ever opened, stopListener()
    // below has nothing to close and returns false.
    for (const QString group : {"not an address", "127.0.0.1", "ff02::1"}) {
        blockingWait(device.fx.container->settingsProvider().set(setting::multicastGroup, group));
        device.service.startListener();
        EXPECT_FALSE(device.service.listening()) << group.toStdString();
        device.service.sendAnnouncement();
    }
    EXPECT_FALSE(device.service.stopListener());
    EXPECT_EQ(device.appLog(), QStringList{}) << "a send that cannot open its socket logs nothing";
}

// Everything below sends to the group: only inside a namespace of the test's own, on a link that
// exists only there.
const QString linkAddress = QStringLiteral("10.77.0.1");

bool run(const QString& command) {
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    // A command that does not start, runs past ten seconds, dies from a signal or exits with
    // another code than 0 gives false. The chained commands in SetUp() thus count as one: the
    // first failure stops the chain.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class MulticastInNamespace : public ::testing::Test {
protected:
    void SetUp() override {
        // This check comes before anything that alters interfaces, so the commands further down
        // cannot touch the host's own network. Skipping in SetUp() also keeps the test body from
        // running.
        if (!testing::inOwnNetworkNamespace()) {
            GTEST_SKIP() << "sends multicast: runs only inside a network namespace made by "
                            "tests/support/in_netns.sh";
        }
        // The link outlives the single test, so later tests in the same process must not build it
        // again. Without this flag they would find mcast0 in the loop below and skip themselves.
        static bool linked = false;
        if (linked) return;
        for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
            if (!iface.flags().testFlag(QNetworkInterface::IsLoopBack)) {
                GTEST_SKIP() << "the namespace already has interface " << iface.name().toStdString()
                             << ": not one this test made";
            }
        }
        ASSERT_TRUE(
            run("ip link add mcast0 type veth peer name mcast1 && "
                "ip addr add 10.77.0.1/24 dev mcast0 && ip link set mcast0 up && "
                "ip link set mcast1 up && ip route add 224.0.0.0/4 dev mcast0"));
        linked = true;
    }

    // Both on one host: they hear each other only with multicast loopback on.
    Peer a{fingerprintA, {.loopback = true}};
    Peer b{fingerprintB, {.loopback = true}};
};

TEST_F(MulticastInNamespace, TwoDevicesHearEachOther) {
    a.service.startListener();
    b.service.startListener();
    ASSERT_TRUE(a.service.listening() && b.service.listening());

    a.service.sendAnnouncement();
    ASSERT_TRUE(waitUntil([&] { return !b.heard.empty(); }));
    EXPECT_EQ(b.heard.front().first, linkAddress);
    // No server runs on either device, so the port told here is the one from the settings.
    EXPECT_EQ(b.heard.front().second, (Announcement{.fingerprint = fingerprintA, .port = 49284}));

    b.service.sendAnnouncement(true);
    ASSERT_TRUE(waitUntil([&] { return !a.exits.empty(); }));
    EXPECT_EQ(a.exits.front().second, (Announcement{.fingerprint = fingerprintB, .exit = true}));

    // Loopback is on, so a device's own datagrams come back to it too. The empty list and the log
    // below show that they are dropped without a line.
    EXPECT_TRUE(a.heard.empty()) << "a device ignores its own announcement";
    EXPECT_TRUE(b.exits.empty());
    EXPECT_EQ(a.appLog(), (QStringList{"[UDP] Starting multicast listener on 49284",
                                       "[UDP] Announcement of this device to 224.0.0.192",
                                       "[UDP] Exit announcement from 10.77.0.1"}));
    EXPECT_EQ(b.appLog(), (QStringList{"[UDP] Starting multicast listener on 49284",
                                       "[UDP] Announcement from 10.77.0.1, port 49284",
                                       "[UDP] Sending exit announcement to 224.0.0.192"}));
}

TEST_F(MulticastInNamespace, SendsToTheGroupPortWhileTellingTheServersPort) {
    for (Peer* d : {&a, &b}) {
        // Both devices need the same group and port before b starts listening. The datagram goes
        // to 50999 while its text says 50300, which keeps the two ports apart in the checks.
        blockingWait(d->fx.container->settingsProvider().set(setting::multicastGroup, "239.1.2.3"));
        blockingWait(d->fx.container->settingsProvider().set(setting::multicastPort, 50999));
    }
    blockingWait(a.fx.container->serverProvider().startServer("Desk", 50300));
    b.service.startListener();
    a.service.sendAnnouncement();
    ASSERT_TRUE(waitUntil([&] { return !b.heard.empty(); }));
    EXPECT_EQ(b.heard.front().second.port, 50300);
    EXPECT_EQ(b.appLog().front(), "[UDP] Starting multicast listener on 50999");
}

TEST_F(MulticastInNamespace, AnUnreadableDatagramIsLoggedAndTheListenerGoesOn) {
    b.service.startListener();
    QUdpSocket raw;
    // Binding comes first because a socket option only takes effect once the socket exists. Port 0
    // lets the system pick a free one.
    ASSERT_TRUE(raw.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    raw.setSocketOption(QAbstractSocket::MulticastLoopbackOption, QVariant(1));
    // The byte 0xff occurs in no valid UTF-8 text. The hex escape ends at the "|", which is no hex
    // digit, so the datagram is seven bytes long.
    const QByteArray junk("F10|\xff|1");
    ASSERT_EQ(raw.writeDatagram(junk, QHostAddress("224.0.0.192"), 49284), junk.size());
    ASSERT_TRUE(
        waitUntil([&] { return b.appLog().contains("[UDP] the announcement is not UTF-8 text"); }));
    // A well-formed announcement after the bad one shows that the socket is still being read.
    a.service.sendAnnouncement();
    ASSERT_TRUE(waitUntil([&] { return !b.heard.empty(); }));
}

TEST_F(MulticastInNamespace, ARestartClosesTheOpenListenerFirst) {
    EXPECT_FALSE(b.service.stopListener());
    b.service.startListener();
    b.service.startListener();
    EXPECT_TRUE(b.service.listening());
    EXPECT_EQ(b.appLog(), (QStringList{"[UDP] Starting multicast listener on 49284",
                                       "[UDP] Restarting multicast listener on 49284"}));
    a.service.sendAnnouncement();
    ASSERT_TRUE(waitUntil([&] { return b.heard.size() == 1; }));
    // The result tells whether a listener was open: true here, false before the first start and on
    // the second stop.
    EXPECT_TRUE(b.service.stopListener());
    EXPECT_FALSE(b.service.listening());
    EXPECT_FALSE(b.service.stopListener());
}

}  // namespace
}  // namespace quendrel
