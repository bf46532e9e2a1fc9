/*
 * Checks how this machine's own addresses are picked out, ordered and turned into a network state.
 * The tables run from the single-address test through the ordering to the interface listing, which
 * rests on both: localIpsFrom() keeps the private IPv4 addresses and puts them in the order that
 * orderLocalIps() is checked for. One test reads the real interfaces, so it asserts a property of
 * the result and no fixed list. The last test follows a chain of states, each built from the one
 * before, and counts the log records that this produces.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/log/logger.h"
#include "core/state/network_state_notifier.h"
#include "net/discovery/local_ips.h"

namespace quendrel {
namespace {

TEST(LocalIpsTest, OnlyPrivateIPv4AddressesArePrivate) {
    const struct {
        const char* address;
        bool isPrivate;
    } cases[] = {
        {"10.0.0.1", true},
        {"10.255.255.255", true},
        {"192.168.0.1", true},
        {"192.168.255.254", true},
        {"172.16.0.1", true},
        {"172.31.255.254", true},
        {"172.15.0.1", false},
        {"172.32.0.1", false},
        {"192.169.0.1", false},
        {"11.0.0.1", false},
        {"100.64.0.7", false},
        {"127.0.0.1", false},
        {"169.254.10.20", false},
        {"8.8.8.8", false},
        {"fe80::1", false},
        {"fd00::1", false},
        {"::ffff:192.168.1.5", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPrivateIPv4(QHostAddress(QString::fromLatin1(c.address))), c.isPrivate)
            << c.address;
    }
    EXPECT_FALSE(isPrivateIPv4(QHostAddress()));
}

TEST(LocalIpsTest, OrderPutsTheWifiAddressFirstUnlessItEndsInDotOne) {
    const struct {
        QStringList interfaceIps;
        std::optional<QString> wifiIp;
        QStringList expected;
    } cases[] = {
        {{"192.168.1.1", "192.168.1.23", "10.0.0.5"},
         "192.168.1.23",
         {"192.168.1.23", "10.0.0.5", "192.168.1.1"}},
        {{"192.168.1.1", "192.168.1.23", "10.0.0.5"},
         std::nullopt,
         {"192.168.1.23", "10.0.0.5", "192.168.1.1"}},
        {{"192.168.1.1", "192.168.1.23", "10.0.0.1"},
         "10.0.0.1",
         {"192.168.1.23", "10.0.0.1", "192.168.1.1"}},
        // The preferred address leads even when the system lists it last.
        {{"10.0.0.5", "172.16.4.9", "192.168.1.23"},
         "192.168.1.23",
         {"192.168.1.23", "10.0.0.5", "172.16.4.9"}},
        // A Wi-Fi address the interfaces do not list still joins, once.
        {{"10.0.0.5"}, "192.168.1.23", {"192.168.1.23", "10.0.0.5"}},
        {{"10.0.0.5", "10.0.0.5"}, "192.168.1.23", {"192.168.1.23", "10.0.0.5"}},
        // Without a Wi-Fi address nothing is removed.
        {{"10.0.0.5", "10.0.0.1", "10.0.0.5"}, std::nullopt, {"10.0.0.5", "10.0.0.5", "10.0.0.1"}},
        {{}, "192.168.1.23", {"192.168.1.23"}},
        {{}, "192.168.1.1", {"192.168.1.1"}},
        {{}, std::nullopt, {}},
        {{"192.168.56.1", "10.0.0.1"}, std::nullopt, {"192.168.56.1", "10.0.0.1"}},
        // ".11" is no ".1" address.
        {{"10.0.0.1", "10.0.0.11"}, std::nullopt, {"10.0.0.11", "10.0.0.1"}},
    };
    for (const auto& c : cases) {
        const QStringList input = c.interfaceIps;
        EXPECT_EQ(orderLocalIps(input, c.wifiIp), c.expected)
            << c.interfaceIps.join(",").toStdString() << " wifi "
            << c.wifiIp.value_or("none").toStdString();
        EXPECT_EQ(input, c.interfaceIps);
    }
}

TEST(LocalIpsTest, InterfaceListingKeepsPrivateIPv4AndFindsTheWifiAddress) {
    const auto at = [](const char* name, bool wifi, const char* ip) {
        return InterfaceAddress{QString::fromLatin1(name), wifi,
                                QHostAddress(QString::fromLatin1(ip))};
    };
    const struct {
        std::vector<InterfaceAddress> addresses;
        QStringList expected;
    } cases[] = {
        {{at("eth0", false, "192.168.1.1"), at("wlan0", true, "fe80::1234"),
          at("wlan0", true, "192.168.1.23"), at("eth1", false, "10.0.0.5")},
         {"192.168.1.23", "10.0.0.5", "192.168.1.1"}},
        // A public Wi-Fi address is no preferred address, and no local address either.
        {{at("wlan0", true, "100.64.0.7"), at("eth0", false, "10.0.0.1"),
          at("eth1", false, "10.0.1.9")},
         {"10.0.1.9", "10.0.0.1"}},
        {{at("wlan0", true, "10.0.0.1"), at("eth0", false, "192.168.1.23")},
         {"192.168.1.23", "10.0.0.1"}},
        {{at("tun0", false, "8.8.4.4"), at("eth0", false, "2001:db8::1")}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(localIpsFrom(c.addresses), c.expected) << c.expected.join(",").toStdString();
    }
}

TEST(LocalIpsTest, TheMachinesOwnListingHoldsOnlyPrivateIPv4) {
    for (const QString& ip : getLocalIps()) {
        EXPECT_TRUE(isPrivateIPv4(QHostAddress(ip))) << ip.toStdString();
    }
}

TEST(LocalIpsTest, ANewNetworkStateOnlyWhenTheAddressesChange) {
    std::vector<LogRecord> infos;
    const LogListener previous = setLogListener([&infos](const LogRecord& record) {
        if (record.loggerName == QStringLiteral("NetworkInfo")) infos.push_back(record);
    });

    const NetworkState initial;
    // The list is empty before and after, yet this step counts as a change, because the state
    // turns initialized. That is why the first expected record is "[]".
    const NetworkState first = nextNetworkState(initial, {});
    EXPECT_TRUE(first.initialized);
    EXPECT_TRUE(first.localIps.isEmpty());

    const NetworkState found = nextNetworkState(first, {"192.168.1.23", "10.0.0.5"});
    EXPECT_EQ(found.localIps, (QStringList{"192.168.1.23", "10.0.0.5"}));
    // The same list in the same order gives an equal state and no record, so four calls leave
    // three records. A mere change of order, as in the next call, does count.
    EXPECT_EQ(nextNetworkState(found, {"192.168.1.23", "10.0.0.5"}), found);
    const NetworkState reordered = nextNetworkState(found, {"10.0.0.5", "192.168.1.23"});
    EXPECT_EQ(reordered.localIps, (QStringList{"10.0.0.5", "192.168.1.23"}));

    // The listener writes to a local vector, so it has to go before the function ends. It is put
    // back ahead of the ASSERT below, which returns early when it fails.
    setLogListener(previous);
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0].message, QStringLiteral("Network state: []"));
    EXPECT_EQ(infos[1].message, QStringLiteral("Network state: [192.168.1.23, 10.0.0.5]"));
    EXPECT_EQ(infos[2].level, LogLevel::info);
}

}  // namespace
}  // namespace quendrel
