/*
 * Walks through adding a device from the Devices tab: choosing one from the nearby list, or
 * looking one up by its address. AddScreen clicks and types in a real window, while the network
 * and the send sessions behind it are fakes that record what they are asked. The tests follow a
 * choice from the dialog to the pairing request that reaches the sessions. Where a lookup has to
 * be caught half-way, a gate holds back the network's answer until the test opens it.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "core/platform/platform.h"
#include "core/state/favorites_notifier.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "i18n/locale_settings.h"
#include "support/event_loop.h"
#include "support/home_harness.h"
#include "translations.h"

namespace quendrel {
namespace {

using testing::Gate;
using testing::HomeHarness;
using testing::waitUntil;

// The fingerprint comes from the alias, "Desk" giving "fp-Desk", so devices in one test need
// different aliases. Pairing is matched on it.
Device nearby(const QString& ip, const QString& alias, DeviceType type) {
    return Device{
        .ip = ip, .port = 53317, .fingerprint = "fp-" + alias, .alias = alias, .deviceType = type};
}

// The home shell on the Devices tab, a click on its floating button away from adding a device.
struct AddScreen {
    HomeHarness h{QSize(800, 700)};
    AddScreen() {
        h.home.changeTab(2);
        testing::spin(50);
    }
    testing::FakeTransfer& network() { return h.fx.transfer; }
    testing::FakeSendSessions& sessions() { return h.fx.sessions(); }

    QObject* openedView(const char* name) const { return h.openedView(name); }
    QQuickItem* part(QObject* view, const char* name) const { return h.part(view, name); }
    QList<QQuickItem*> shownParts(QObject* view, const char* name) const {
        return h.shownParts(view, name);
    }
    void clickIn(QObject* view, const char* name) const {
        QQuickItem* item = part(view, name);
        ASSERT_NE(item, nullptr) << name;
        h.click(item);
    }
    QObject* openAddDevice() {
        h.click(h.shownItem("floatingButton"));
        return openedView("addDeviceDialog");
    }
    // The address dialog is reached through a row of the nearby list, so this opens both in turn
    // and returns the second.
    QObject* openAddress() {
        QObject* list = openAddDevice();
        clickIn(list, "lookUpRow");
        return openedView("addByAddressDialog");
    }
    // Clears the field first, so a second call replaces the text and doesn't add to it. The keys
    // go to the window, hence the focus, and toLatin1() limits the text to Latin-1 characters.
    void type(QObject* view, const QString& text) {
        QQuickItem* field = part(view, "addressField");
        ASSERT_NE(field, nullptr);
        field->forceActiveFocus();
        field->setProperty("text", QString());
        for (const QChar c : text) QTest::keyClick(h.window, c.toLatin1());
    }
    // Counts a dialog as closed when it is hidden or already deleted. The QPointer keeps the check
    // from reading a deleted one.
    bool closed(QObject* view) const {
        const QPointer<QObject> watched(view);
        return waitUntil([&] { return !watched || !watched->property("visible").toBool(); });
    }
};

TEST(AddDevice, ListsTheUnpairedDevicesNearbyAndScansOnceOpen) {
    AddScreen s;
    ASSERT_TRUE(s.h.activate());
    auto& registry = s.h.fx.container->nearbyDevicesProvider();
    registry.registerDevice(nearby("10.0.0.2", "Phone", DeviceType::android));
    registry.registerDevice(nearby("10.0.0.3", "Desk", DeviceType::windows));
    registry.registerDevice(nearby("10.0.0.4", "Known", DeviceType::linux));
    // Pairs "Known" by its fingerprint, which leaves two of the three registered devices to offer.
    blockingWait(s.h.fx.container->favoritesProvider().dispatch(
        AddFavoriteAction{FavoriteDevice{.id = "1", .fingerprint = "fp-Known", .alias = "Known"}}));

    QObject* dialog = s.openAddDevice();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(waitUntil([&] { return s.network().scans == QList<bool>{false}; }));
    // A desktop lists phones too, never a paired device.
    EXPECT_EQ(s.shownParts(dialog, "nearbyDevice").size(), 2);
    EXPECT_FALSE(s.part(dialog, "noUnpairedDevices")->isVisible());
    EXPECT_EQ(dialog->property("title").toString(), currentTranslations().addDevice().addDevice());

    // Unpaired in the Devices tab, it is offered again.
    blockingWait(s.h.fx.container->favoritesProvider().dispatch(
        RemoveFavoriteAction{.fingerprint = "fp-Known"}));
    // The list follows the favourites while the dialog is open: the third device returns without
    // the dialog being opened again.
    EXPECT_TRUE(waitUntil([&] { return s.shownParts(dialog, "nearbyDevice").size() == 3; }));

    // The scan button starts afresh.
    s.clickIn(dialog, "scanButton");
    EXPECT_TRUE(waitUntil([&] { return s.network().scans.size() == 2; }));
    EXPECT_FALSE(s.network().scans.last());
    // A new scan forgets the devices found before. The fake network reports none, so the list
    // stays empty and the notice takes its place.
    EXPECT_TRUE(registry.value().devices.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return s.shownParts(dialog, "nearbyDevice").isEmpty(); }));
    EXPECT_TRUE(s.part(dialog, "noUnpairedDevices")->isVisible());
    EXPECT_TRUE(s.part(dialog, "lookUpRow")->isVisible());
}

// Right to left, a Latin name stands beside its icon at the row's start, not at its far end.
TEST(AddDevice, ANearbyNameKeepsToTheStartEdgeRightToLeft) {
    for (const auto& [locale, start] :
         {std::pair{AppLocale::en, Qt::AlignLeft}, std::pair{AppLocale::ar, Qt::AlignRight}}) {
        applyLocale(locale);
        {
            // The inner block ends the window's life before the next locale is applied, and before
            // the locale is put back after the loop.
            AddScreen s;
            s.h.fx.container->nearbyDevicesProvider().registerDevice(
                nearby("10.0.0.3", "Desk", DeviceType::windows));
            QObject* dialog = s.openAddDevice();
            ASSERT_NE(dialog, nullptr);
            const QList<QQuickItem*> names = s.shownParts(dialog, "nearbyDeviceName");
            ASSERT_EQ(names.size(), 1);
            // The effective alignment is the one after mirroring. The plain property would not
            // show whether the layout had turned it round.
            EXPECT_EQ(names[0]->property("effectiveHorizontalAlignment").toInt(), int(start))
                << int(locale);
        }
    }
    // The locale is shared by the whole process, so later tests would otherwise run in Arabic.
    applyLocale(AppLocale::en);
}

TEST(AddDevice, ATappedDeviceIsAskedWithoutTheConfirmationSheet) {
    AddScreen s;
    s.h.fx.container->nearbyDevicesProvider().registerDevice(
        nearby("10.0.0.3", "Desk", DeviceType::windows));
    QObject* dialog = s.openAddDevice();
    ASSERT_NE(dialog, nullptr);
    const QList<QQuickItem*> rows = s.shownParts(dialog, "nearbyDevice");
    ASSERT_EQ(rows.size(), 1);
    s.h.click(rows[0]);
    EXPECT_TRUE(s.closed(dialog));
    ASSERT_TRUE(waitUntil([&] { return s.sessions().pairRequests.size() == 1; }));
    EXPECT_EQ(s.sessions().pairRequests[0].first.fingerprint, "fp-Desk");
    // The second member tells whether the user is to confirm first. A tap has already picked the
    // device, so it is false here, whereas the address lookups below pass true.
    EXPECT_FALSE(s.sessions().pairRequests[0].second);
}

TEST(AddDevice, AnAddressLookupIsBusyThenFailsKeepingTheTextThenFindsAndAsksFirst) {
    AddScreen s;
    ASSERT_TRUE(s.h.activate());
    // Differs from the 53317 used by nearby(), so that a port taken from the settings can be told
    // from a fixed one.
    blockingWait(s.h.fx.container->settingsProvider().set(setting::port, 53318));
    Gate answer;
    s.network().slowInfo = &answer;
    QObject* dialog = s.openAddress();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(s.part(dialog, "portHint")->property("text").toString(),
              currentTranslations().networkSettings().portOptionalDefault(53318));

    // An empty field asks nothing.
    s.clickIn(dialog, "submitButton");
    // Gives a request sent by mistake the time to show up.
    testing::spin(20);
    EXPECT_TRUE(s.network().infoRequests.isEmpty());

    s.type(dialog, "127.0.0.9");
    s.clickIn(dialog, "submitButton");
    ASSERT_TRUE(waitUntil([&] { return s.network().infoRequests.size() == 1; }));
    // No port was typed, so the one from the settings is used.
    EXPECT_EQ(s.network().infoRequests[0], (std::pair<QString, int>{"127.0.0.9", 53318}));
    // Field and button are both locked while the lookup runs, so a second one can't be started
    // over it.
    EXPECT_FALSE(s.part(dialog, "addressField")->isEnabled());
    EXPECT_FALSE(s.part(dialog, "submitButton")->isEnabled());
    answer.open();  // nobody there
    EXPECT_TRUE(waitUntil([&] { return s.part(dialog, "failedRow")->isVisible(); }));
    EXPECT_TRUE(s.part(dialog, "addressField")->isEnabled());
    EXPECT_EQ(s.part(dialog, "addressField")->property("text").toString(), "127.0.0.9");
    EXPECT_TRUE(dialog->property("visible").toBool());

    // Corrected and sent with Enter: found, the dialog closes, the request asks first.
    s.network().infoAnswer = nearby("127.0.0.9", "Desk", DeviceType::windows);
    s.type(dialog, "127.0.0.9:50000");
    QTest::keyClick(s.h.window, Qt::Key_Return);
    EXPECT_TRUE(s.closed(dialog));
    ASSERT_EQ(s.network().infoRequests.size(), 2);
    // The port typed after the colon is split from the address and wins over the 53318 from the
    // settings.
    EXPECT_EQ(s.network().infoRequests[1], (std::pair<QString, int>{"127.0.0.9", 50000}));
    ASSERT_TRUE(waitUntil([&] { return s.sessions().pairRequests.size() == 1; }));
    EXPECT_TRUE(s.sessions().pairRequests[0].second);
}

TEST(AddDevice, TheFailedRowStaysDuringTheNextTry) {
    AddScreen s;
    ASSERT_TRUE(s.h.activate());
    QObject* dialog = s.openAddress();
    ASSERT_NE(dialog, nullptr);
    s.type(dialog, "127.0.0.9");
    s.clickIn(dialog, "submitButton");
    // With neither a gate nor an answer set, the first lookup runs straight to its failure.
    EXPECT_TRUE(waitUntil([&] { return s.part(dialog, "failedRow")->isVisible(); }));
    Gate answer;
    s.network().slowInfo = &answer;
    s.clickIn(dialog, "submitButton");
    ASSERT_TRUE(waitUntil([&] { return s.network().infoRequests.size() == 2; }));
    // Starting another try doesn't clear the failure, so it can be seen together with the locked
    // button.
    EXPECT_TRUE(s.part(dialog, "failedRow")->isVisible());
    EXPECT_FALSE(s.part(dialog, "submitButton")->isEnabled());
    // Lets the pending lookup go on, as the gate it waits at is about to go out of scope.
    answer.open();
}

TEST(AddDevice, ClosingDuringALookupStillAsksTheDeviceItFinds) {
    AddScreen s;
    ASSERT_TRUE(s.h.activate());
    Gate answer;
    s.network().slowInfo = &answer;
    s.network().infoAnswer = nearby("127.0.0.9", "Desk", DeviceType::windows);
    QObject* dialog = s.openAddress();
    ASSERT_NE(dialog, nullptr);
    s.type(dialog, "127.0.0.9");
    s.clickIn(dialog, "submitButton");
    ASSERT_TRUE(waitUntil([&] { return s.network().infoRequests.size() == 1; }));
    s.clickIn(dialog, "cancelButton");
    EXPECT_TRUE(s.closed(dialog));
    answer.open();
    // The lookup outlives the dialog: cancelling closes the view, but the device found later is
    // still sent a pairing request.
    ASSERT_TRUE(waitUntil([&] { return s.sessions().pairRequests.size() == 1; }));
    EXPECT_EQ(s.sessions().pairRequests[0].first.alias, "Desk");
    EXPECT_TRUE(s.sessions().pairRequests[0].second);
}

}  // namespace
}  // namespace quendrel
