/*
 * Checks how hellos are rationed, first through a whole DiscoveryNode fed hand-made announcements,
 * then on a bare HelloThrottle. In the throttle, tryStart and finished bracket one hello to an
 * address, while beginRequest and endRequest bracket a place on the wire; the two are counted
 * apart, as inFlight() and connections().
 */
#include "net/http/hello_throttle.h"

#include <gtest/gtest.h>

#include "core/util/detached.h"
#include "net/discovery/discovery_node.h"
#include "net/discovery/network_nearby_devices.h"
#include "support/event_loop.h"
#include "support/raw_https_server.h"

using namespace quendrel;
using quendrel::testing::DiscoveryNode;
using quendrel::testing::RawHttpsServer;
using quendrel::testing::testIdentity;
using quendrel::testing::waitUntil;

namespace {

// The cast is unchecked, so it holds only while nearby() really returns a NetworkNearbyDevices.
MulticastService& multicastOf(DiscoveryNode& node) {
    return static_cast<NetworkNearbyDevices&>(node.nearby()).multicast();
}

}  // namespace

// Forged announcements in one address's name start one hello at a time, and
// not again right after it.
TEST(HelloThrottle, AFloodOfAnnouncementsFromOneAddressStartsOneHello) {
    DiscoveryNode self(0, "Self");
    RawHttpsServer silent(testIdentity(3));
    silent.setMode(RawHttpsServer::Mode::hold);
    const Announcement announcement{.fingerprint = QStringLiteral("ab"), .port = silent.port()};
    for (int i = 0; i < 200; ++i) emit multicastOf(self).announced("127.0.0.1", announcement);
    ASSERT_TRUE(waitUntil([&] { return silent.handshakesStarted() >= 1; }));
    // Gives further handshakes time to show up; without it, the 1 below would only prove that the
    // first had come.
    quendrel::testing::spin(300);
    EXPECT_EQ(silent.handshakesStarted(), 1);

    // Answered, and announced again at once: still within the interval.
    silent.release();
    ASSERT_TRUE(waitUntil([&] { return silent.connectionsEnded() == 1; }));
    for (int i = 0; i < 20; ++i) emit multicastOf(self).announced("127.0.0.1", announcement);
    quendrel::testing::spin(300);
    EXPECT_EQ(silent.handshakesStarted(), 1);
}

TEST(HelloThrottle, BoundsHellosInFlightPerAddressInTotalAndInTime) {
    qint64 now = 0;
    // Time moves only where the test moves it, since the throttle reads now by reference.
    HelloThrottle throttle([&] { return now; });
    EXPECT_TRUE(throttle.tryStart("10.0.0.1"));
    EXPECT_FALSE(throttle.tryStart("10.0.0.1"));  // in flight
    throttle.finished("10.0.0.1");
    EXPECT_FALSE(throttle.tryStart("10.0.0.1"));  // too soon
    // Exactly minIntervalMs is enough; the bound is inclusive.
    now += HelloThrottle::minIntervalMs;
    EXPECT_TRUE(throttle.tryStart("10.0.0.1"));
    throttle.finished("10.0.0.1");

    for (int i = 0; i < HelloThrottle::maxInFlight; ++i) {
        EXPECT_TRUE(throttle.tryStart(QStringLiteral("10.0.1.%1").arg(i))) << i;
    }
    // A fresh address, so it is the total that refuses it.
    EXPECT_FALSE(throttle.tryStart("10.0.2.1"));
    throttle.finished("10.0.1.0");
    // The refusal above left no trace: now has not moved, so a remembered start would make this
    // one too soon.
    EXPECT_TRUE(throttle.tryStart("10.0.2.1"));
    EXPECT_EQ(throttle.inFlight(), HelloThrottle::maxInFlight);
}

TEST(HelloThrottle, KeepsABoundedNumberOfRequestsOnTheWireAndHandsPlacesOnInOrder) {
    HelloThrottle throttle;
    for (int i = 0; i < HelloThrottle::maxConnections; ++i) {
        startDetached(nullptr, throttle.beginRequest(), "Test", "A request");
    }
    EXPECT_EQ(throttle.connections(), HelloThrottle::maxConnections);
    std::vector<int> served;
    // Captures nothing: a coroutine's parameters live in its frame, captures only in the lambda
    // object.
    const auto waitThenNote = [](HelloThrottle& t, std::vector<int>& served,
                                 int which) -> QCoro::Task<> {
        auto waiting = t.beginRequest();
        co_await std::move(waiting);
        served.push_back(which);
    };
    startDetached(nullptr, waitThenNote(throttle, served, 1), "Test", "A waiting request");
    startDetached(nullptr, waitThenNote(throttle, served, 2), "Test", "A waiting request");
    quendrel::testing::spin(20);
    EXPECT_TRUE(served.empty());
    // The freed place goes straight to the first waiter, so connections() stays at the maximum.
    throttle.endRequest();
    ASSERT_TRUE(waitUntil([&] { return served.size() == 1; }));
    EXPECT_EQ(served, std::vector<int>{1});
    EXPECT_EQ(throttle.connections(), HelloThrottle::maxConnections);
    throttle.endRequest();
    ASSERT_TRUE(waitUntil([&] { return served.size() == 2; }));
    // Nobody waits any more, so the count finally falls.
    throttle.endRequest();
    EXPECT_EQ(throttle.connections(), HelloThrottle::maxConnections - 1);
}
