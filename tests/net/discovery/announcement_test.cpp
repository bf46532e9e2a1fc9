/*
 * Tests the text datagram by which devices make themselves known, and the choice of network
 * interfaces on which to listen for it. A payload has a version, a fingerprint and either a port
 * or the word exit, separated by bars. Parsing has three outcomes: an announcement, nothing for a
 * payload to be ignored, and an exception for bytes that are not UTF-8.
 */
#include <optional>

#include <gtest/gtest.h>

#include "net/discovery/announcement.h"
#include "net/discovery/multicast_socket.h"

namespace quendrel {
namespace {

const QString own = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
const QString peer = QStringLiteral("fedcba9876543210fedcba9876543210fedcba98");

TEST(Announcement, BuildsThePresenceAndTheExit) {
    EXPECT_EQ(buildAnnouncement(own, 49284),
              QByteArray("F10|0123456789abcdef0123456789abcdef01234567|49284"));
    EXPECT_EQ(buildAnnouncement(own, std::nullopt),
              QByteArray("F10|0123456789abcdef0123456789abcdef01234567|exit"));
}

// The payload is built for peer but read as own, because a device ignores announcements that carry
// its own fingerprint.
TEST(Announcement, ReadsWhatItBuilds) {
    EXPECT_EQ(parseAnnouncement(buildAnnouncement(peer, 53317), own),
              (Announcement{.fingerprint = peer, .port = 53317}));
    EXPECT_EQ(parseAnnouncement(buildAnnouncement(peer, std::nullopt), own),
              (Announcement{.fingerprint = peer, .exit = true}));
}

struct ParseCase {
    // Used as the suffix of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    QByteArray payload;
    // Empty when the payload is to be ignored without an error.
    std::optional<Announcement> expected;
};

class AnnouncementParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(AnnouncementParsing, KeepsOnlyAnotherDevicesWords) {
    EXPECT_EQ(parseAnnouncement(GetParam().payload, own), GetParam().expected);
}

// Objects in one file are initialized in the order of their definition, so these must stay below
// the strings they are made from.
const QByteArray peerBytes = peer.toUtf8();
const QByteArray ownBytes = own.toUtf8();

// The version needs its leading F, but the number after it is free: F2 and a bare F pass, G10 does
// not. Whatever follows the third field is ignored. A port must be plain digits from 1 to 65535,
// without sign or space. The huge port is 2^32 + 81, which would pass as port 81 if it were cut to
// 32 bits before the range check.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnnouncementParsing,
    ::testing::Values(
        ParseCase{"presence", "F10|" + peerBytes + "|49284", Announcement{peer, 49284, false}},
        ParseCase{"exit", "F10|" + peerBytes + "|exit", Announcement{peer, 0, true}},
        ParseCase{"own_fingerprint", "F10|" + ownBytes + "|49284", std::nullopt},
        ParseCase{"own_exit", "F10|" + ownBytes + "|exit", std::nullopt},
        ParseCase{"two_fields", "F10|" + peerBytes, std::nullopt},
        ParseCase{"empty", "", std::nullopt},
        ParseCase{"foreign_version", "G10|" + peerBytes + "|49284", std::nullopt},
        ParseCase{"other_version", "F2|" + peerBytes + "|49284", Announcement{peer, 49284, false}},
        ParseCase{"bare_version", "F|" + peerBytes + "|1", Announcement{peer, 1, false}},
        ParseCase{"fourth_field_after_exit", "F10|" + peerBytes + "|exit|x",
                  Announcement{peer, 0, true}},
        ParseCase{"fourth_field_after_port", "F10|" + peerBytes + "|65535|x",
                  Announcement{peer, 65535, false}},
        ParseCase{"letters_for_port", "F10|" + peerBytes + "|abc", std::nullopt},
        ParseCase{"port_zero", "F10|" + peerBytes + "|0", std::nullopt},
        ParseCase{"port_too_large", "F10|" + peerBytes + "|65536", std::nullopt},
        ParseCase{"negative_port", "F10|" + peerBytes + "|-1", std::nullopt},
        ParseCase{"signed_port", "F10|" + peerBytes + "|+80", std::nullopt},
        ParseCase{"spaced_port", "F10|" + peerBytes + "| 80", std::nullopt},
        ParseCase{"huge_port", "F10|" + peerBytes + "|4294967377", std::nullopt},
        ParseCase{"exit_in_capitals", "F10|" + peerBytes + "|EXIT", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The first payload is broken in the fingerprint and the second ends in the middle of a character
// in the port, so the whole payload has to be checked, not just one field.
TEST(Announcement, RefusesAPayloadThatIsNotUtf8) {
    EXPECT_THROW(parseAnnouncement(QByteArray("F10|\xff\xfe|49284"), own), DatagramError);
    EXPECT_THROW(parseAnnouncement(QByteArray("F10|ab|4928\xc3"), own), DatagramError);
}

struct InterfaceCase {
    const char* name;
    InterfaceFacts facts;
    bool joined;
};

class MulticastInterfaces : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(MulticastInterfaces, JoinsOnlyWhereTheGroupCanBeHeard) {
    EXPECT_EQ(carriesMulticast(GetParam().facts), GetParam().joined);
}

// The wifi row meets every condition, and each row after it differs from it in exactly one flag,
// so a failure points at the condition that is no longer checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, MulticastInterfaces,
    ::testing::Values(InterfaceCase{"wifi", {"wlan0", true, false, true, true}, true},
                      InterfaceCase{"down", {"eth0", false, false, true, true}, false},
                      InterfaceCase{"no_multicast", {"tun0", true, false, false, true}, false},
                      InterfaceCase{"no_ipv4", {"eth1", true, false, true, false}, false},
                      InterfaceCase{"loopback", {"lo", true, true, true, true}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quendrel
