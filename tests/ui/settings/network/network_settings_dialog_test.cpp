/*
 * Drives the network settings dialog from the outside: the dialog service opens it in a window,
 * clicks and keys work it, and the tests compare what the fields show, which port the dialog's
 * task yields and what the store holds afterwards. The fixture owns the window, the store, the
 * notifier and the recording firewall that the dialog works on. A test prepares the store if it
 * must, calls open(), works the fields, and reads the answer after a step that should close the
 * dialog. Two parameterised suites build on the same fixture, one for entries that OK refuses and
 * one for the ways to close.
 */
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "dialog_test_support.h"
#include "fake_firewall.h"
#include "support/case_name.h"
#include "support/store_fixture.h"

namespace quendrel {
namespace {

using testing::FakeFirewall;

// The dialog opened through the dialog service in a real window, over a settings store of its
// own, driven with mouse and keys.
class NetworkDialog : public ::testing::Test {
protected:
    // Members are built from top to bottom and destroyed in reverse, so the pending task goes
    // before the notifier and the firewall that it was started with.
    DialogWindow w;
    ::quendrel::testing::StoreFixture store;
    // Must stand below the store and above the notifier: it is opened from the first and used to
    // build the second.
    std::unique_ptr<PersistenceService> persistence = store.open();
    SettingsNotifier settings{*persistence};
    FakeFirewall firewall;
    // Empty until open() starts the dialog; the inner optional is the port the dialog closes with,
    // or none.
    std::optional<QCoro::Task<std::optional<int>>> task;
    // Turns null by itself when the dialog object is deleted, so a test can still ask about it
    // after closing.
    QPointer<QObject> view;

    // Returns void because the ASSERT_ macros can only be used in functions that do.
    void open() {
        ASSERT_TRUE(w.ok());
        NetworkSettingsArgs args{.port = 53317,
                                 .multicastGroup = QStringLiteral("224.0.0.167"),
                                 .multicastScan = true,
                                 .scanIpRange = std::nullopt,
                                 .fullNetScan = true};
        // The task is kept and not waited for, since the test has to work the dialog while it is
        // still pending.
        task.emplace(w.service().networkSettings(args, settings, firewall));
        view = w.openedView();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->objectName(), "networkSettingsDialog");
    }

    // Clicks into the field and replaces its text by typing.
    void retype(const char* field, const QString& text) {
        QObject* item = child(view, field);
        ASSERT_NE(item, nullptr);
        pressItem(w.window(), item);
        // Keys are sent to the window, which passes them to the focused item, so typing before the
        // field has the focus would lose the text or put it elsewhere.
        ASSERT_TRUE(DialogWindow::waitFor([&] { return item->property("activeFocus").toBool(); }))
            << field;
        // Select all and delete first; otherwise typing 4000 into a field showing 53317 would add
        // to the old digits.
        QTest::keyClick(w.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.window(), Qt::Key_Backspace);
        typeText(w.window(), text);
    }

    // The name must belong to an object in the dialog, as the child found is dereferenced
    // directly.
    bool enabled(const char* name) const { return child(view, name)->property("enabled").toBool(); }

    // Moves the task out, so it can be asked once per open(); a test that needs the port twice
    // keeps it in a local.
    std::optional<int> result() { return resultOf(std::move(*task)); }
    // Loads from the persistence service instead of asking the notifier, so it shows what was
    // written and not what is held in memory.
    SettingsState stored() const { return SettingsNotifier::loadSettings(*persistence); }
};

TEST_F(NetworkDialog, ShowsTheValuesItStartsWith) {
    open();
    EXPECT_EQ(textOf(view, "portField"), "53317");
    EXPECT_EQ(textOf(view, "groupField"), "224.0.0.167");
    // A missing range shows as empty text, which leaves room for the placeholder checked next.
    EXPECT_EQ(textOf(view, "rangeField"), "");
    EXPECT_EQ(child(view, "rangeField")->property("placeholderText").toString(),
              "IP range (e.g. 192.168.0.1-99)");
    EXPECT_EQ(textOf(view, "firewallLink"), "Update Firewall Rules");
    EXPECT_TRUE(child(view, "firewallLink")->property("font").value<QFont>().underline());
    EXPECT_TRUE(child(view, "multicastSwitch")->property("checked").toBool());
    // Both fields are enabled because open() passes both switches as on.
    EXPECT_TRUE(enabled("groupField"));
    EXPECT_TRUE(enabled("rangeField"));
}

TEST_F(NetworkDialog, SwitchedOffFieldsKeepTheirTextAndOkStillStoresIt) {
    open();
    // The typing has to come before the switches are turned off, since a disabled field would not
    // take the focus that retype() waits for.
    retype("groupField", QStringLiteral("224.0.0.200:6000"));
    retype("rangeField", QStringLiteral("192.168.1.1-20"));
    pressItem(w.window(), child(view, "multicastSwitch"));
    pressItem(w.window(), child(view, "scanSwitch"));
    EXPECT_FALSE(enabled("groupField"));
    EXPECT_FALSE(enabled("rangeField"));
    EXPECT_EQ(textOf(view, "groupField"), "224.0.0.200:6000");
    // Nothing is stored before OK.
    EXPECT_TRUE(stored().multicastScan);
    pressItem(w.window(), child(view, "okButton"));
    // The port field was not touched, so the dialog closes with the 53317 it was opened with.
    EXPECT_EQ(result(), 53317);
    const SettingsState s = stored();
    EXPECT_FALSE(s.multicastScan);
    EXPECT_FALSE(s.fullNetScan);
    EXPECT_EQ(s.multicastGroup, "224.0.0.200");
    EXPECT_EQ(s.multicastPort, 6000);
    EXPECT_EQ(s.scanIpRange, "192.168.1.1-20");
}

TEST_F(NetworkDialog, TheFirewallLinkTakesTheTextsTypedAndStoresNothing) {
    open();
    retype("portField", QStringLiteral("4000"));
    retype("groupField", QStringLiteral(":4001"));
    pressItem(w.window(), child(view, "firewallLink"));
    ASSERT_TRUE(DialogWindow::waitFor([&] { return !firewall.calls.empty(); }));
    // The text arrives unparsed: ":4001" keeps its colon and its empty group.
    EXPECT_EQ(firewall.calls[0], (FakeFirewall::Call{"4000", ":4001"}));
    EXPECT_TRUE(view->property("visible").toBool());
    pressItem(w.window(), child(view, "cancelButton"));
    EXPECT_EQ(result(), std::nullopt);
    // Still the values of an untouched store, so neither the typed texts nor the ones the dialog
    // opened with were written.
    EXPECT_EQ(stored().port, 49284);
    EXPECT_EQ(stored().multicastGroup, "224.0.0.192");
}

TEST_F(NetworkDialog, ThePortFieldTakesDigitsOnly) {
    open();
    // The letter and the minus are dropped while the digits around them stay, so "12a-3" leaves
    // "123".
    retype("portField", QStringLiteral("12a-3"));
    EXPECT_EQ(textOf(view, "portField"), "123");
}

// The six are written together: when the store refuses the last of them, none is kept, and the
// dialog stays up with what was typed and says why.
TEST_F(NetworkDialog, AStoreThatRefusesTheWriteKeepsTheDialogOpenAndNoneOfTheSixStored) {
    // Has to be stored before writes of this key are refused, or this preparation would itself
    // fail. It also gives the last check an old value to find again.
    blockingWait(settings.set(setting::scanIpRange, QStringLiteral("10.0.0.1-9")));
    ASSERT_TRUE(store.refuseWritesOf(QStringLiteral("scan_ip_range")));
    open();
    retype("portField", QStringLiteral("5050"));
    retype("groupField", QStringLiteral("224.0.0.9:5000"));
    retype("rangeField", QStringLiteral("10.0.0.1-20"));
    pressItem(w.window(), child(view, "multicastSwitch"));
    pressItem(w.window(), child(view, "okButton"));
    // The snack bar shows that the write was tried and failed; checking the store earlier could
    // pass merely because nothing had happened yet.
    ASSERT_TRUE(DialogWindow::waitFor([&] { return w.snackBar() != nullptr; }));
    EXPECT_FALSE(task->isReady());
    EXPECT_TRUE(view->property("visible").toBool());
    EXPECT_EQ(textOf(view, "portField"), "5050");
    EXPECT_EQ(textOf(view, "rangeField"), "10.0.0.1-20");
    const SettingsState s = stored();
    // 5050 is a good port and is written before the range, so finding 49284 shows that the earlier
    // writes were taken back as well.
    EXPECT_EQ(s.port, 49284);
    EXPECT_EQ(s.multicastGroup, "224.0.0.192");
    EXPECT_EQ(s.multicastPort, std::nullopt);
    EXPECT_TRUE(s.multicastScan);
    EXPECT_TRUE(s.fullNetScan);
    EXPECT_EQ(s.scanIpRange, "10.0.0.1-9");
    // The notifier's value in memory must not run ahead of the store either.
    EXPECT_EQ(settings.value().port, 49284);
    pressItem(w.window(), child(view, "cancelButton"));
    EXPECT_EQ(result(), std::nullopt);
}

// One refused entry: `focused` names the field that should end up with the focus, and an empty
// error text means that field must stay unmarked.
struct RefusedCase {
    const char* name;
    QString port;
    QString range;
    const char* focused;
    QString portError;
    QString rangeError;
};

// GoogleTest finds this by argument type when it prints a parameter, so it has to stay in the
// namespace of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class NetworkDialogRefusing : public NetworkDialog,
                              public ::testing::WithParamInterface<RefusedCase> {};

// A port or range that cannot be used keeps the dialog up with everything typed, marks the field
// with its reason and gives it the focus; nothing is stored until it is mended.
TEST_P(NetworkDialogRefusing, KeepsTheDialogOpenWithTheEntryAndMarksTheField) {
    const RefusedCase& c = GetParam();
    blockingWait(settings.set(setting::scanIpRange, QStringLiteral("10.0.0.1-9")));
    open();
    retype("portField", c.port);
    retype("groupField", QStringLiteral("224.0.0.9:5000"));
    retype("rangeField", c.range);
    pressItem(w.window(), child(view, "okButton"));
    ASSERT_TRUE(DialogWindow::waitFor([&] {
        return child(view, c.focused)->property("activeFocus").toBool();
    })) << c.focused;
    EXPECT_FALSE(task->isReady());
    EXPECT_TRUE(view->property("visible").toBool());
    EXPECT_EQ(textOf(view, "portField"), c.port);
    EXPECT_EQ(textOf(view, "groupField"), "224.0.0.9:5000");
    EXPECT_EQ(textOf(view, "rangeField"), c.range);
    // The expected text also decides visibility: an empty one means that the label is hidden.
    for (const auto& [label, text] :
         {std::pair{"portError", c.portError}, std::pair{"rangeError", c.rangeError}}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(child(view, label)->property("visible").toBool(), !text.isEmpty());
        EXPECT_EQ(child(view, label)->property("text").toString(), text);
    }
    // Refused entries are reported at the fields; the snack bar is what a failed write brings up.
    EXPECT_EQ(w.snackBar(), nullptr);
    EXPECT_EQ(stored().port, 49284);
    // The typed group was fine by itself, yet it is held back together with the bad entry.
    EXPECT_EQ(stored().multicastGroup, "224.0.0.192");
    EXPECT_EQ(stored().scanIpRange, "10.0.0.1-9");

    // Mending clears the mark at once; OK then stores it all and closes.
    retype("portField", QStringLiteral("5050"));
    EXPECT_FALSE(child(view, "portError")->property("visible").toBool());
    retype("rangeField", QStringLiteral("10.0.0.1-20"));
    EXPECT_FALSE(child(view, "rangeError")->property("visible").toBool());
    // Both fields now hold good values whichever was wrong before, so the cases share one set of
    // expected results.
    pressItem(w.window(), child(view, "okButton"));
    EXPECT_EQ(result(), 5050);
    EXPECT_EQ(stored().port, 5050);
    EXPECT_EQ(stored().multicastGroup, "224.0.0.9");
    EXPECT_EQ(stored().scanIpRange, "10.0.0.1-20");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, NetworkDialogRefusing,
    ::testing::Values(RefusedCase{"portOver65535", "70000", "10.0.0.1-50", "portField",
                                  "Invalid port (0 to 65535)", ""},
                      RefusedCase{"rangeBackwards", "8080", "192.168.0.99-1", "rangeField", "",
                                  "Invalid IP range"},
                      RefusedCase{"both", "65536", "192.168.0.1", "portField",
                                  "Invalid port (0 to 65535)", "Invalid IP range"}),
    testing::ByCaseName{});

enum class Way { okButton, enterInPort, enterInGroup, enterInRange, cancelButton, escape, outside };

struct CloseCase {
    const char* name;
    Way way;
    bool saves;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class NetworkDialogClosing : public NetworkDialog,
                             public ::testing::WithParamInterface<CloseCase> {};

TEST_P(NetworkDialogClosing, SavesOnlyOnOkOrEnter) {
    open();
    retype("portField", QStringLiteral("5050"));
    // The port field still has the focus from the typing above, so the first Enter case needs no
    // click of its own.
    switch (GetParam().way) {
        case Way::okButton:
            pressItem(w.window(), child(view, "okButton"));
            break;
        case Way::enterInPort:
            QTest::keyClick(w.window(), Qt::Key_Return);
            break;
        case Way::enterInGroup:
            retype("groupField", QStringLiteral("224.0.0.9"));
            QTest::keyClick(w.window(), Qt::Key_Return);
            break;
        case Way::enterInRange:
            retype("rangeField", QStringLiteral("10.1.1.1-3"));
            // Qt::Key_Enter is the key on the number pad and Qt::Key_Return the main one; the
            // cases cover both.
            QTest::keyClick(w.window(), Qt::Key_Enter);
            break;
        case Way::cancelButton:
            pressItem(w.window(), child(view, "cancelButton"));
            break;
        case Way::escape:
            QTest::keyClick(w.window(), Qt::Key_Escape);
            break;
        case Way::outside:
            // A point close to the window's top left corner, which lies outside the dialog.
            QTest::mouseClick(w.window(), Qt::LeftButton, {}, QPoint(4, 4));
            break;
    }
    const std::optional<int> port = result();
    // A closed dialog may be hidden or already deleted, and either counts.
    EXPECT_TRUE(
        DialogWindow::waitFor([&] { return !view || !view->property("visible").toBool(); }));
    if (GetParam().saves) {
        EXPECT_EQ(port, 5050);
        EXPECT_EQ(stored().port, 5050);
    } else {
        EXPECT_EQ(port, std::nullopt);
        EXPECT_EQ(stored().port, 49284);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, NetworkDialogClosing,
                         ::testing::Values(CloseCase{"ok", Way::okButton, true},
                                           CloseCase{"enterInPort", Way::enterInPort, true},
                                           CloseCase{"enterInGroup", Way::enterInGroup, true},
                                           CloseCase{"enterInRange", Way::enterInRange, true},
                                           CloseCase{"cancel", Way::cancelButton, false},
                                           CloseCase{"escape", Way::escape, false},
                                           CloseCase{"outside", Way::outside, false}),
                         testing::ByCaseName{});

}  // namespace
}  // namespace quendrel
