/*
 * Runs real scans from one device against two others on loopback addresses and checks which
 * addresses end up in its list of nearby devices. The tests go from the parts to the whole: the
 * subnet sweep, the address range and the paired devices each get their own, then scanNetwork() is
 * checked for the order and the fallbacks that join them. What counts as known carries over from
 * one scan to the next, so tests clear the list where a scan has to start afresh.
 */
#include <gtest/gtest.h>

#include "core/store/persistence_service.h"
#include "net/discovery/discovery_node.h"
#include "support/own_network.h"

using namespace quendrel;
using quendrel::testing::DiscoveryNode;
using quendrel::testing::waitUntil;

namespace {

// Sweeps reach every address of a network: only inside a namespace of the
// test's own, where 127.0.0.0/8 is this process alone. Three devices listen
// on one port at 127.0.0.1 (the one that scans), .2 and .3.
class ScanInNamespace : public ::testing::Test {
protected:
    void SetUp() override {
        if (!quendrel::testing::inOwnNetworkNamespace()) {
            GTEST_SKIP() << "scans addresses: runs only inside a network namespace made by "
                            "tests/support/in_netns.sh";
        }
        // The first node is built without a port and tells which one it got; the others then take
        // the same port on their own addresses. The order matters, as a sweep asks all addresses
        // on a single port.
        second = std::make_unique<DiscoveryNode>(1, "Second", "127.0.0.2");
        port = second->port();
        third = std::make_unique<DiscoveryNode>(2, "Third", "127.0.0.3", port);
        self =
            std::make_unique<DiscoveryNode>(0, "Self", "127.0.0.1", port, QStringList{"127.0.0.1"});
        // scanNetwork() is given no port, unlike scanSubnet(), so the setting has to name the one
        // the devices listen on.
        blockingWait(self->container->settingsProvider().set(setting::port, port));
    }

    void setFullNetScan(bool on, std::optional<QString> range = std::nullopt) {
        blockingWait(self->container->settingsProvider().set(setting::fullNetScan, on));
        // The range is written each time, so a call without one clears what the previous case had
        // set.
        blockingWait(self->container->settingsProvider().set(setting::scanIpRange, range));
    }

    std::unique_ptr<DiscoveryNode> second, third, self;
    int port = 0;
};

// Replies come in no fixed order, so lists with more than one address are sorted before they are
// compared.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

TEST_F(ScanInNamespace, ASubnetSweepFindsTheOthersButNeverAsksThisDevice) {
    blockingWait(self->nearby().scanSubnet({}, "127.0.0.1", port));
    EXPECT_EQ(sorted(self->nearbyIps()), (QStringList{"127.0.0.2", "127.0.0.3"}));
    EXPECT_TRUE(self->nearby().value().runningIps.empty());
    // Each device asked learnt of this one from the announce flag.
    ASSERT_TRUE(waitUntil([&] { return second->nearby().isKnownAddress("127.0.0.1"); }));
    EXPECT_EQ(second->nearby().value().devices.find("127.0.0.1")->fingerprint, self->fingerprint());
}

TEST_F(ScanInNamespace, ASweepLeavesOutExcludedAndKnownAddressesAndRunsOncePerNetwork) {
    // The task is kept instead of awaited, so the sweep is under way while the lines below look at
    // it. The network is marked as being swept by the address it was started from.
    auto first = self->nearby().scanSubnet({"127.0.0.2"}, "127.0.0.1", port);
    EXPECT_EQ(self->nearby().value().runningIps, std::set<QString>{"127.0.0.1"});
    // A second sweep of a network being swept returns at once.
    blockingWait(self->nearby().scanSubnet({}, "127.0.0.1", port));
    EXPECT_EQ(self->nearby().value().runningIps, std::set<QString>{"127.0.0.1"});
    blockingWait(std::move(first));
    // The second sweep excluded nothing and would have found 127.0.0.2. Its absence shows that the
    // call really did no asking.
    EXPECT_EQ(self->nearbyIps(), QStringList{"127.0.0.3"});

    // Everything else known: only this device is asked, which registers nothing.
    self->nearby().clearNearbyDevices();
    QStringList everyone;
    for (int i = 0; i <= 255; ++i) {
        if (i != 1) everyone << QStringLiteral("127.0.0.%1").arg(i);
    }
    blockingWait(self->nearby().scanSubnet(everyone, "127.0.0.1", port));
    EXPECT_TRUE(self->nearbyIps().isEmpty());
}

TEST_F(ScanInNamespace, ARangeFindsWhatItCoversAndSaysWhetherItAskedAnything) {
    EXPECT_TRUE(blockingWait(self->nearby().scanIpRange({}, port, "127.0.0.1-2")));
    EXPECT_EQ(self->nearbyIps(), QStringList{"127.0.0.2"});
    // Nothing left to ask: all excluded or known.
    EXPECT_FALSE(blockingWait(self->nearby().scanIpRange({"127.0.0.1"}, port, "127.0.0.1-2")));
    EXPECT_FALSE(blockingWait(self->nearby().scanIpRange({}, port, "127.0.0.9-3")));
    EXPECT_FALSE(blockingWait(self->nearby().scanIpRange({}, port, "127.0.0.0-127.1.0.0")));
    EXPECT_EQ(self->nearbyIps(), QStringList{"127.0.0.2"});
}

TEST_F(ScanInNamespace, PairedDevicesAreAskedOncePerStoredAddress) {
    // The first entry for an address wins; it names a port nobody listens on, while the
    // second would have found the device listening there.
    self->pair(*second, "127.0.0.2", 1);
    self->pair(*third, "127.0.0.2", port);
    ASSERT_EQ(self->container->favoritesProvider().value().size(), 2);
    blockingWait(self->nearby().scanFavorites(self->container->favoritesProvider().value()));
    EXPECT_TRUE(self->nearbyIps().isEmpty());

    // An address already known is not asked again.
    self->nearby().registerDevice(Device{.ip = "127.0.0.3", .port = port, .fingerprint = "x"});
    blockingWait(self->nearby().scanFavorites(
        {FavoriteDevice{.id = "3", .fingerprint = "y", .ip = "127.0.0.3", .port = port}}));
    // The stored "x" belongs to no real device. Had the address been asked, the answer would have
    // brought the fingerprint of the device listening there.
    EXPECT_EQ(self->nearby().value().devices.find("127.0.0.3")->fingerprint, "x");
}

TEST_F(ScanInNamespace, AScanAsksThePairedDevicesThenTheRangeOrTheSubnets) {
    struct Case {
        const char* name;
        bool fullNetScan;
        std::optional<QString> range;
        bool skipSubnetScan;
        QStringList found;
    };
    const std::vector<Case> cases{
        {"paired devices only", false, std::nullopt, false, {"127.0.0.2"}},
        {"the range", true, "127.0.0.3-3", false, {"127.0.0.2", "127.0.0.3"}},
        {"an invalid range falls back to the subnet",
         true,
         "127.0.0.3",
         false,
         {"127.0.0.2", "127.0.0.3"}},
        {"a range with nothing to ask falls back",
         true,
         "127.0.0.2-2",
         false,
         {"127.0.0.2", "127.0.0.3"}},
        {"no fallback when skipped", true, "127.0.0.2-2", true, {"127.0.0.2"}},
    };
    self->pair(*second, "127.0.0.2", port);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Known addresses are not asked again, so without this a device found by the previous case
        // would hide what the present one asks.
        self->nearby().clearNearbyDevices();
        setFullNetScan(c.fullNetScan, c.range);
        std::vector<bool> scanning;
        // The holder reports other changes as well, such as found devices, so only turns of the
        // flag are kept. One true and one false mean that a fallback from range to subnet stays
        // within a single scan. The slot writes to a vector local to this round, hence the
        // disconnect after the scan.
        auto watch = QObject::connect(&self->nearby(), &HolderBase::changed, [&] {
            if (scanning.empty() || scanning.back() != self->nearby().value().scanningNow) {
                scanning.push_back(self->nearby().value().scanningNow);
            }
        });
        blockingWait(self->network().scanNetwork(c.skipSubnetScan));
        QObject::disconnect(watch);
        EXPECT_EQ(sorted(self->nearbyIps()), c.found);
        EXPECT_EQ(scanning, (std::vector<bool>{true, false}));
    }
}
