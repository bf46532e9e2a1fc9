/*
 * Tests the network settings form and the functions that read its texts, with no window involved.
 * Tables of texts check how a port, a multicast group and an address range are parsed. The
 * remaining tests set texts and switches on a form over a real settings store, run its save to the
 * end, and compare the port it asks to close with against what was stored. A fake dialog service
 * counts error snack bars, and a fake firewall records the texts it is given.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "fake_firewall.h"
#include "support/case_name.h"
#include "support/fake_dialog_service.h"
#include "support/store_fixture.h"
#include "ui/settings/network_settings_form.h"

namespace quendrel {
namespace {

using testing::FakeFirewall;

// An empty `port` means that the text is not a port; blank text is a different matter and gives
// 49284.
struct PortCase {
    const char* name;
    QString text;
    std::optional<int> port;
};

class PortText : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortText, IsThePortOr49284WhenBlankAndNoneWhenNoPort) {
    EXPECT_EQ(parsePortText(GetParam().text), GetParam().port);
}

// The table sits on the limits: 0 and 65535 are ports, while -1 and 65536 are not. The twenty
// nines exceed even an unsigned 64-bit number, so a parser that let them wrap round could return a
// wrong port.
INSTANTIATE_TEST_SUITE_P(
    Texts, PortText,
    ::testing::Values(PortCase{"port", "53317", 53317}, PortCase{"spacesAround", " 8080 ", 8080},
                      PortCase{"zero", "0", 0}, PortCase{"highest", "65535", 65535},
                      PortCase{"empty", "", 49284}, PortCase{"blank", "  ", 49284},
                      PortCase{"justOver65535", "65536", std::nullopt},
                      PortCase{"over65535", "70000", std::nullopt},
                      PortCase{"negative", "-1", std::nullopt},
                      PortCase{"notANumber", "12ab", std::nullopt},
                      PortCase{"tooLongForANumber", "99999999999999999999", std::nullopt}),
    testing::ByCaseName{});

// `parsed` holds the group first and then the optional port.
struct GroupCase {
    const char* name;
    QString text;
    MulticastText parsed;
};

class GroupText : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupText, SplitsIntoGroupAndPort) {
    EXPECT_EQ(parseMulticastText(GetParam().text), GetParam().parsed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GroupText,
    ::testing::Values(
        GroupCase{"groupAndPort", "224.0.0.192:5000", {"224.0.0.192", 5000}},
        GroupCase{"groupOnly", "224.0.0.192", {"224.0.0.192", std::nullopt}},
        GroupCase{"wordPort", "224.0.0.192:abc", {"224.0.0.192", std::nullopt}},
        GroupCase{"portOnly", ":5000", {"", 5000}},
        GroupCase{"spacesAndPortOver65535", " 224.0.0.192:70000 ", {"224.0.0.192", std::nullopt}},
        GroupCase{"portZero", "224.0.0.192:0", {"224.0.0.192", 0}},
        GroupCase{"twoPorts", "224.0.0.192:5000:6000", {"224.0.0.192", 5000}},
        GroupCase{"empty", "", {"", std::nullopt}}),
    testing::ByCaseName{});

// `parsed` holds the trimmed text first and then whether it can be used as a range.
struct RangeCase {
    const char* name;
    QString text;
    RangeText parsed;
};

class RangeTexts : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeTexts, AreTrimmedAndCheckedForAStartAndAnEnd) {
    EXPECT_EQ(parseRangeText(GetParam().text), GetParam().parsed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RangeTexts,
    ::testing::Values(
        RangeCase{"lastPartRange", "192.168.0.1-99", {"192.168.0.1-99", true}},
        RangeCase{"wholeAddressesWithSpaces", " 10.0.0.1-10.0.1.5 ", {"10.0.0.1-10.0.1.5", true}},
        RangeCase{"backwards", "192.168.0.99-1", {"192.168.0.99-1", false}},
        RangeCase{"noEnd", "192.168.0.1", {"192.168.0.1", false}},
        RangeCase{"notAddresses", "a-b", {"a-b", false}}, RangeCase{"blank", "  ", {"", true}}),
    testing::ByCaseName{});

// The reverse of parsing for these two inputs; without a port there must be no trailing colon.
TEST(MulticastTextOf, AddsThePortAfterAColonWhenThereIsOne) {
    EXPECT_EQ(multicastTextOf("224.0.0.192", 5000), "224.0.0.192:5000");
    EXPECT_EQ(multicastTextOf("224.0.0.192", std::nullopt), "224.0.0.192");
}

// The form over a real settings store, saving as OK does.
class FormSave : public ::testing::Test {
protected:
    ::quendrel::testing::StoreFixture store;
    // Opened from the store above and used by the notifier below, so the three have to be declared
    // in this order.
    std::unique_ptr<PersistenceService> persistence = store.open();
    SettingsNotifier settings{*persistence};
    FakeDialogService dialogs;
    FakeFirewall firewall;

    NetworkSettingsArgs args() const {
        return NetworkSettingsArgs{.port = 53317,
                                   .multicastGroup = "224.0.0.167:53317",
                                   .multicastScan = true,
                                   .scanIpRange = QStringLiteral("10.0.0.1-50"),
                                   .fullNetScan = true};
    }

    // Saves `form` and gives the port it asked to close with, or none.
    std::optional<int> save(NetworkSettingsForm& form) {
        // Stays empty when the form does not emit saved(), which is how a save that leaves the
        // dialog open shows.
        std::optional<int> closedWith;
        QObject::connect(&form, &NetworkSettingsForm::saved,
                         [&closedWith](int port) { closedWith = port; });
        // Runs the save to its end, so the signal and the writes are done before the caller checks
        // them.
        blockingWait(form.saveNetworkSettings());
        return closedWith;
    }

    // Read from the persistence service, so a change held only in the notifier's memory would not
    // pass as stored.
    SettingsState stored() const { return SettingsNotifier::loadSettings(*persistence); }
};

TEST_F(FormSave, StartsFromItsArguments) {
    NetworkSettingsForm form(args(), settings, dialogs, firewall);
    EXPECT_EQ(form.portText(), "53317");
    EXPECT_EQ(form.groupText(), "224.0.0.167:53317");
    EXPECT_EQ(form.rangeText(), "10.0.0.1-50");
    EXPECT_TRUE(form.multicastScan());
    EXPECT_TRUE(form.fullNetScan());
    NetworkSettingsArgs noRange = args();
    // No range at all must appear as empty text in the form.
    noRange.scanIpRange.reset();
    EXPECT_EQ(NetworkSettingsForm(noRange, settings, dialogs, firewall).rangeText(), "");
}

TEST_F(FormSave, StoresEveryValueAndClosesWithThePort) {
    NetworkSettingsForm form(args(), settings, dialogs, firewall);
    // Blank text is a valid entry that stands for 49284, not for the 53317 the form started with.
    form.setPortText("");
    // Gives an empty group and port 5000; the empty group is stored as it is.
    form.setGroupText(":5000");
    form.setMulticastScan(false);
    form.setFullNetScan(false);
    form.setRangeText(" 192.168.0.1-99 ");
    EXPECT_EQ(save(form), 49284);
    const SettingsState s = stored();
    EXPECT_EQ(s.port, 49284);
    EXPECT_EQ(s.multicastGroup, "");
    EXPECT_EQ(s.multicastPort, 5000);
    EXPECT_FALSE(s.multicastScan);
    EXPECT_FALSE(s.fullNetScan);
    EXPECT_EQ(s.scanIpRange, "192.168.0.1-99");
    // The notifier must hold the new value too, trimmed like the stored one.
    EXPECT_EQ(settings.value().scanIpRange, "192.168.0.1-99");
    EXPECT_EQ(dialogs.count(FakeDialogService::Kind::errorSnackBar), 0);
}

TEST_F(FormSave, AGroupWithoutAPortRemovesTheStoredMulticastPort) {
    // Puts a port in place first, so the test can tell a removed value from one that was never
    // there.
    blockingWait(settings.set(setting::multicastPort, 6000));
    NetworkSettingsForm form(args(), settings, dialogs, firewall);
    // "abc" is no port, so the text means a group without one; keeping the old 6000 would pair it
    // with a group it was not typed for.
    form.setGroupText("224.0.0.192:abc");
    form.setPortText("0");
    // Zero is a real answer here: the optional holds 0, which differs from the empty one a refused
    // save gives.
    EXPECT_EQ(save(form), 0);
    EXPECT_EQ(stored().port, 0);
    EXPECT_EQ(stored().multicastGroup, "224.0.0.192");
    EXPECT_EQ(stored().multicastPort, std::nullopt);
}

TEST_F(FormSave, ARefusedPortOrRangeStoresNothingAndKeepsTheDialogOpenUntilMended) {
    blockingWait(settings.set(setting::scanIpRange, QStringLiteral("10.0.0.1-50")));
    NetworkSettingsForm form(args(), settings, dialogs, firewall);
    form.setPortText("70000");
    form.setGroupText("224.0.0.9");
    form.setRangeText("192.168.0.99-1");
    // Port and range are both judged in one attempt, so each gets its mark at once. The group is
    // acceptable but has to wait with them.
    EXPECT_EQ(save(form), std::nullopt);
    EXPECT_EQ(form.portError(), "Invalid port (0 to 65535)");
    EXPECT_EQ(form.rangeError(), "Invalid IP range");
    EXPECT_EQ(form.portText(), "70000");
    EXPECT_EQ(form.rangeText(), "192.168.0.99-1");
    // The flag must drop after a refusal, as the same form is saved again below.
    EXPECT_FALSE(form.saving());
    EXPECT_EQ(stored().port, 49284);
    EXPECT_EQ(stored().multicastGroup, "224.0.0.192");
    EXPECT_EQ(stored().scanIpRange, "10.0.0.1-50");
    EXPECT_EQ(dialogs.count(FakeDialogService::Kind::errorSnackBar), 0);

    // Editing a field clears its own mark only.
    form.setPortText("8080");
    EXPECT_EQ(form.portError(), "");
    EXPECT_EQ(form.rangeError(), "Invalid IP range");
    // The port is good by now, but the range alone is enough to hold everything back.
    EXPECT_EQ(save(form), std::nullopt);
    EXPECT_EQ(form.portError(), "");
    EXPECT_EQ(stored().port, 49284);
    form.setRangeText("192.168.0.1-99");
    EXPECT_EQ(form.rangeError(), "");
    EXPECT_EQ(save(form), 8080);
    EXPECT_EQ(stored().port, 8080);
    // This group was set before the first attempt and has survived two refusals in the form.
    EXPECT_EQ(stored().multicastGroup, "224.0.0.9");
    EXPECT_EQ(stored().scanIpRange, "192.168.0.1-99");
}

TEST_F(FormSave, AFailedWriteLeavesAllSixAsTheyWereAndTheDialogOpen) {
    blockingWait(settings.set(setting::scanIpRange, QStringLiteral("10.0.0.1-50")));
    const SettingsState before = settings.value();
    // The range is written last: the five before it must not be kept.
    ASSERT_TRUE(store.refuseWritesOf("scan_ip_range"));
    NetworkSettingsForm form(args(), settings, dialogs, firewall);
    form.setPortText("8080");
    form.setGroupText("224.0.0.9:6000");
    form.setMulticastScan(false);
    form.setFullNetScan(false);
    form.setRangeText("192.168.0.1-99");

    EXPECT_EQ(save(form), std::nullopt);
    EXPECT_FALSE(form.saving());
    // The entries were fine and the store failed, so the user gets a single snack bar.
    EXPECT_EQ(dialogs.count(FakeDialogService::Kind::errorSnackBar), 1);
    EXPECT_EQ(form.portText(), "8080");
    // The six in one line, so that a failure shows which of them changed.
    const auto six = [](const SettingsState& s) {
        // Each arg() call fills the lowest-numbered marker still left, so the calls must keep the
        // order of the text.
        return QStringLiteral(
                   "port %1, group %2, multicast port %3, multicast %4, scan %5, range %6")
            .arg(s.port)
            .arg(s.multicastGroup)
            .arg(s.multicastPort ? QString::number(*s.multicastPort) : QStringLiteral("none"))
            .arg(s.multicastScan)
            .arg(s.fullNetScan)
            .arg(s.scanIpRange.value_or(QStringLiteral("none")))
            .toStdString();
    };
    // Three views have to agree with the state before: the notifier in memory, the persistence
    // service in use, and one newly opened on the same store, which cannot be answering from what
    // the first one remembers.
    EXPECT_EQ(six(settings.value()), six(before));
    EXPECT_EQ(six(stored()), six(before));
    EXPECT_EQ(six(SettingsNotifier::loadSettings(*store.open())), six(before));
}

TEST_F(FormSave, AnEmptyRangeRemovesTheStoredOne) {
    blockingWait(settings.set(setting::scanIpRange, QStringLiteral("10.0.0.1-50")));
    NetworkSettingsForm form(args(), settings, dialogs, firewall);
    // Spaces are trimmed away, so this means no range and must clear the stored one, not store an
    // empty text.
    form.setRangeText("   ");
    // The port was not edited and comes from the arguments.
    EXPECT_EQ(save(form), 53317);
    EXPECT_EQ(stored().scanIpRange, std::nullopt);
}

TEST_F(FormSave, AClosedDialogStoresNothingFurther) {
    NetworkSettingsForm form(args(), settings, dialogs, firewall);
    form.setPortText("1234");
    // Closing comes before the save, so even a good port such as 1234 is neither stored nor
    // announced through saved().
    form.markClosed();
    EXPECT_EQ(save(form), std::nullopt);
    EXPECT_EQ(stored().port, 49284);
}

TEST_F(FormSave, TheFirewallGetsTheTextsAsTheyStandNotTheStoredOnes) {
    NetworkSettingsForm form(args(), settings, dialogs, firewall);
    form.setPortText("4000");
    form.setGroupText("224.0.0.1:4001");
    form.updateFirewallRules();
    // The call is expected by the time updateFirewallRules() returns, with no waiting in between.
    ASSERT_EQ(firewall.calls.size(), 1u);
    EXPECT_EQ(firewall.calls[0], (FakeFirewall::Call{"4000", "224.0.0.1:4001"}));
    // No save was made, so the store still has its own port while the firewall was asked for 4000.
    EXPECT_EQ(stored().port, 49284);
}

}  // namespace
}  // namespace quendrel
