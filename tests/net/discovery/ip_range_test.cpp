/*
 * Pins down how IPv4 text becomes 32-bit numbers, how a typed range is parsed into two such
 * numbers, and how a range is expanded into a list of addresses. Each step feeds the next, so the
 * expansion tests start from parsed text. Parsing refuses bad input with an empty optional, while
 * expansion refuses a range that is too large with an empty list and a warning.
 */
#include <optional>

#include <gtest/gtest.h>

#include "core/log/logger.h"
#include "net/discovery/ip_range.h"

namespace quendrel {
namespace {

TEST(IpRangeTest, AddressesConvertToNumbersAndBack) {
    const struct {
        const char* text;
        std::optional<quint32> value;
    } cases[] = {
        {"0.0.0.0", 0u},
        {"192.168.1.20", 0xC0A80114u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"10.0.0.1", 0x0A000001u},
        // Pieces are not held to one byte: they carry into the next.
        {"1.2.3.300", 0x0102042Cu},
        {"256.0.0.1", 1u},
        {"1.2.3.4.5", 0x01020304u},
        {"1.2.3", std::nullopt},
        {"1.2.x.4", std::nullopt},
        {"1..3.4", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ipToInt(QString::fromLatin1(c.text)), c.value) << c.text;
    }
    for (const char* text : {"0.0.0.0", "192.168.1.20", "10.0.0.1", "255.255.255.255"}) {
        EXPECT_EQ(intToIp(*ipToInt(QString::fromLatin1(text))), QString::fromLatin1(text));
    }
}

TEST(IpRangeTest, RangesParse) {
    const auto ip = [](const char* text) { return *ipToInt(QString::fromLatin1(text)); };
    const struct {
        const char* text;
        std::optional<IpRange> range;
    } cases[] = {
        {"192.168.1.10-20", IpRange{ip("192.168.1.10"), ip("192.168.1.20")}},
        {"192.168.1.10 - 192.168.2.5", IpRange{ip("192.168.1.10"), ip("192.168.2.5")}},
        {" 10.0.0.1-10.0.0.1 ", IpRange{ip("10.0.0.1"), ip("10.0.0.1")}},
        // A last byte above 255 wraps.
        {"192.168.1.10-300", IpRange{ip("192.168.1.10"), ip("192.168.1.44")}},
        {"10.0.0.0-10.255.255.255", IpRange{ip("10.0.0.0"), ip("10.255.255.255")}},
        {"192.168.1.20-10", std::nullopt},
        {"192.168.1.10", std::nullopt},
        {"1.2.3-4", std::nullopt},
        {"1.2.3.4.5-6", std::nullopt},
        {"192.168.1.10-20-30", std::nullopt},
        {"192.168.1.10-", std::nullopt},
        {"-192.168.1.10", std::nullopt},
        {"192.168.1.10-x", std::nullopt},
        {"192.168.1.10-192.168.2", std::nullopt},
        {"a.b.c.d-5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseIpRange(QString::fromLatin1(c.text)), c.range) << c.text;
    }
}

TEST(IpRangeTest, ARangeExpandsAscendingUpToTheLimit) {
    // Both ends belong to the range: 20 - 10 + 1 = 11 addresses.
    const QStringList small = addressesInRange(*parseIpRange("192.168.1.10-20"));
    ASSERT_EQ(small.size(), 11);
    EXPECT_EQ(small.front(), QStringLiteral("192.168.1.10"));
    EXPECT_EQ(small.back(), QStringLiteral("192.168.1.20"));

    const QStringList crossing = addressesInRange(*parseIpRange("10.0.0.254-10.0.1.1"));
    EXPECT_EQ(crossing, (QStringList{"10.0.0.254", "10.0.0.255", "10.0.1.0", "10.0.1.1"}));

    // The end is the largest 32-bit value, where a 32-bit counter stepping past it would wrap to 0
    // and never finish.
    const QStringList top = addressesInRange(*parseIpRange("255.255.255.254-255"));
    EXPECT_EQ(top, (QStringList{"255.255.255.254", "255.255.255.255"}));

    EXPECT_EQ(addressesInRange(*parseIpRange("10.0.0.0-10.0.255.255")).size(), 65536);
}

TEST(IpRangeTest, ARangeLargerThanTheLimitIsRefusedWithALogLine) {
    std::vector<LogRecord> records;
    const LogListener previous =
        setLogListener([&records](const LogRecord& record) { records.push_back(record); });
    // 65537 addresses, one more than the largest range accepted above.
    const QStringList oneTooMany = addressesInRange(*parseIpRange("10.0.0.0-10.1.0.0"));
    const QStringList everything = addressesInRange(*parseIpRange("0.0.0.0-255.255.255.255"));
    // Restored before the checks, because a failing ASSERT leaves the function and the listener
    // refers to the local records.
    setLogListener(previous);

    EXPECT_TRUE(oneTooMany.isEmpty());
    EXPECT_TRUE(everything.isEmpty());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, LogLevel::warning);
    EXPECT_TRUE(records[0].message.contains(QStringLiteral("10.0.0.0-10.1.0.0")));
    // The full range holds 2^32 addresses, a count that would be 0 in 32 bits and slip under the
    // limit.
    EXPECT_TRUE(records[1].message.contains(QStringLiteral("4294967296")));
}

}  // namespace
}  // namespace quendrel
