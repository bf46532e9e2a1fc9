/*
 * Registers devices with a NearbyDevicesNotifier and checks its device map, its count of changed
 * signals and the lines it writes to the LogsNotifier it was built with. Devices are looked up by
 * address, but a fingerprint decides whether a registration updates a listed device or adds a new
 * one. The remaining tests cover the limits on count and text length, removal by address and
 * fingerprint together, and the bookkeeping of subnet scans.
 */
#include <gtest/gtest.h>

#include "core/state/logs_notifier.h"
#include "core/state/nearby_devices_notifier.h"

using namespace quendrel;

namespace {

Device device(const QString& fingerprint, const QString& ip, const QString& alias = "Phone") {
    return Device{.ip = ip, .port = 53317, .fingerprint = fingerprint, .alias = alias};
}

// Holds a fresh notifier pair for each test. The logs member comes first because nearby is built
// from it: members are constructed in this order and destroyed in reverse.
struct Registry {
    LogsNotifier logs;
    NearbyDevicesNotifier nearby{logs};
    int changes = 0;

    Registry() {
        QObject::connect(&nearby, &HolderBase::changed, [this] { ++changes; });
    }
    QStringList ips() const { return nearby.value().devices.keys(); }
    QStringList logLines() const {
        QStringList lines;
        for (const LogEntry& e : logs.value()) lines << e.log;
        return lines;
    }
};

}  // namespace

TEST(NearbyDevicesNotifier, RegisteringKeepsOneEntryPerFingerprintAndPerAddress) {
    struct Case {
        const char* name;
        Device second;
        QStringList ips;  // after registering A at .2, B at .3, then `second`
        QString alias;    // of the device at second.ip afterwards
        QString log;
    };
    // Fingerprint A starts at .2 and B at .3. When A moves onto .3, both its old entry and B's go,
    // leaving one device. A known fingerprint logs "Updated", with both addresses if it moved; an
    // unknown one logs "Discovered" even at an address already taken.
    const std::vector<Case> cases{
        {"moves to a new address",
         device("A", "10.0.0.9", "Alpha"),
         {"10.0.0.3", "10.0.0.9"},
         "Alpha",
         "[TCP] Updated Alpha, 10.0.0.2 => 10.0.0.9"},
        {"moves onto the other's address",
         device("A", "10.0.0.3", "Alpha"),
         {"10.0.0.3"},
         "Alpha",
         "[TCP] Updated Alpha, 10.0.0.2 => 10.0.0.3"},
        {"same address, new alias",
         device("A", "10.0.0.2", "Renamed"),
         {"10.0.0.2", "10.0.0.3"},
         "Renamed",
         "[TCP] Updated Renamed, 10.0.0.2"},
        {"new fingerprint takes an address",
         device("C", "10.0.0.2", "Charlie"),
         {"10.0.0.2", "10.0.0.3"},
         "Charlie",
         "[TCP] Discovered Charlie, 10.0.0.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Registry r;
        r.nearby.registerDevice(device("A", "10.0.0.2", "Alpha"));
        r.nearby.registerDevice(device("B", "10.0.0.3", "Bravo"));
        r.nearby.registerDevice(c.second);
        EXPECT_EQ(r.ips(), c.ips);
        EXPECT_EQ(r.nearby.value().devices.find(c.second.ip)->alias, c.alias);
        EXPECT_EQ(r.logLines().last(), c.log);
        // One signal for each of the three registrations, even when a move drops one entry and
        // replaces another.
        EXPECT_EQ(r.changes, 3);
        EXPECT_EQ(r.logLines().first(), "[TCP] Discovered Alpha, 10.0.0.2");
    }
}

TEST(NearbyDevicesNotifier, ListsABoundedNumberOfDevicesWithBoundedTexts) {
    Registry r;
    for (qsizetype i = 0; i < NearbyDevicesNotifier::maxDevices; ++i) {
        // Splitting the index over two octets keeps each address distinct: 300 would become
        // 10.0.1.44.
        r.nearby.registerDevice(device(QStringLiteral("fp%1").arg(i),
                                       QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256)));
    }
    ASSERT_EQ(r.ips().size(), NearbyDevicesNotifier::maxDevices);
    // With the list full, a new fingerprint at a new address is turned away.
    r.nearby.registerDevice(device("one too many", "10.9.9.9"));
    EXPECT_EQ(r.ips().size(), NearbyDevicesNotifier::maxDevices);
    EXPECT_FALSE(r.nearby.isKnownAddress("10.9.9.9"));
    // A listed device still moves and changes.
    r.nearby.registerDevice(device("fp0", "10.9.9.8", "Moved"));
    // Moving fp0 gives up its old address, so the full list stays at the same size.
    EXPECT_EQ(r.nearby.value().devices.find("10.9.9.8")->alias, "Moved");
    EXPECT_EQ(r.ips().size(), NearbyDevicesNotifier::maxDevices);

    Device wordy = device("fp1", "10.0.0.1", QStringLiteral("a").repeated(1 << 20));
    wordy.deviceModel = QStringLiteral("m").repeated(1 << 20);
    r.nearby.registerDevice(wordy);
    const Device* stored = r.nearby.value().devices.find("10.0.0.1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->alias.size(), NearbyDevicesNotifier::maxTextLength);
    EXPECT_EQ(stored->deviceModel->size(), NearbyDevicesNotifier::maxTextLength);
}

TEST(NearbyDevicesNotifier, AnEqualDeviceChangesNothingAndLogsNothing) {
    Registry r;
    r.nearby.registerDevice(device("A", "10.0.0.2"));
    r.nearby.registerDevice(device("A", "10.0.0.2"));
    EXPECT_EQ(r.changes, 1);
    EXPECT_EQ(r.logLines().size(), 1);
}

TEST(NearbyDevicesNotifier, AnExitInTheNameOfAnAddressDropsOnlyTheDeviceWithThatFingerprint) {
    Registry r;
    r.nearby.registerDevice(device("A", "10.0.0.2"));
    // Right address, wrong fingerprint; the next call has them the other way round. Only a match
    // on both removes the device.
    r.nearby.unregisterDeviceWithFingerprint("10.0.0.2", "someone else");
    EXPECT_EQ(r.ips(), QStringList{"10.0.0.2"});
    r.nearby.unregisterDeviceWithFingerprint("10.0.0.7", "A");
    EXPECT_EQ(r.ips(), QStringList{"10.0.0.2"});
    r.nearby.unregisterDeviceWithFingerprint("10.0.0.2", "A");
    EXPECT_TRUE(r.ips().isEmpty());
}

TEST(NearbyDevicesNotifier, ClearingDropsTheDevicesButNotTheScansInProgress) {
    Registry r;
    r.nearby.registerDevice(device("A", "10.0.0.2"));
    r.nearby.setScanning(true);
    ASSERT_TRUE(r.nearby.beginSubnetScan("10.0.0.5"));
    // An address already being scanned is refused until endSubnetScan releases it, as the end of
    // this test shows.
    EXPECT_FALSE(r.nearby.beginSubnetScan("10.0.0.5"));
    r.nearby.clearNearbyDevices();
    EXPECT_TRUE(r.ips().isEmpty());
    EXPECT_TRUE(r.nearby.value().scanningNow);
    EXPECT_EQ(r.nearby.value().runningIps, std::set<QString>{"10.0.0.5"});
    r.nearby.endSubnetScan("10.0.0.5");
    EXPECT_TRUE(r.nearby.beginSubnetScan("10.0.0.5"));
    EXPECT_FALSE(r.nearby.isKnownAddress("10.0.0.2"));
}
