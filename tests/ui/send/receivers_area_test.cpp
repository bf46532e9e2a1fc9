/*
 * Checks the list of devices to send to, first as a bare view model and then as items in a window.
 * The first test compares a long-lived view model with one newly made over the same state. The
 * others change the container's state or click through the harness and look items up by their
 * object names. Items follow state with a delay, so a change is waited for before dependent values
 * are read. Scans and sends end in fakes that record them.
 */
#include <gtest/gtest.h>

#include "app/view_model_services.h"
#include "core/state/progress_notifier.h"
#include "core/state/send_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/util/blocking_wait.h"
#include "ui/send/receivers_harness.h"

namespace quendrel {
namespace {

using testing::nearbyDevice;
using testing::ReceiversHarness;
using testing::waitUntil;

// Session "s1" to `target`, sending its one file "f1" of 100 bytes.
SendSessionState sessionTo(const Device& target) {
    // The id is fixed, so a second session running beside this one needs another id, as the first
    // test gives its phone session. The map key "f1" is also the id under which progress and file
    // changes are reported.
    SendSessionState session{.sessionId = "s1", .status = SessionStatus::sending, .target = target};
    SendingFile file;
    file.file.id = "f1";
    file.file.size = 100;
    file.token = "tok";
    session.files.insert("f1", file);
    return session;
}

// A send changes its session and its progress with every file, and the tiles follow once per
// frame: whatever came within a frame, the tiles end as a view model made afresh over the same
// state shows them.
TEST(ReceiversTiles, ChangesWithinAFrameEndAsARebuildShowsThem) {
    testing::ContainerFixture fx;
    ReceiversViewModel receivers{receiversServices(*fx.container)};
    SendNotifier& sessions = fx.container->sendSessionsProvider();
    ProgressNotifier& progress = fx.container->progressProvider();
    const Device laptop = nearbyDevice("10.0.0.2", "Laptop", DeviceType::linux);
    const Device phone = nearbyDevice("10.0.0.3", "Phone", DeviceType::android);
    // The laptop alone is registered. The phone stays out of the nearby list, so its session
    // covers a target known from the session only.
    fx.container->nearbyDevicesProvider().registerDevice(laptop);
    SendSessionState toPhone = sessionTo(phone);
    toPhone.sessionId = "s2";
    struct Step {
        const char* name;
        std::function<void()> apply;
    };
    // The steps build on one another: s1 goes from 0.25 through 0.9 to 1.0 and closes while s2 is
    // still running, and the last step leaves no session at all.
    const std::vector<Step> steps{
        {"a session starts", [&] { sessions.putSession(sessionTo(laptop)); }},
        {"its file moves", [&] { progress.setProgress("s1", "f1", 0.25); }},
        {"many moves within a frame",
         [&] {
             // The three shares are written without returning to the event loop, so the tiles have
             // to end at 0.9 whatever they skipped.
             for (double share : {0.5, 0.75, 0.9}) progress.setProgress("s1", "f1", share);
         }},
        {"a session to a device not nearby", [&] { sessions.putSession(toPhone); }},
        {"both move and one file is done",
         [&] {
             progress.setProgress("s2", "f1", 0.5);
             progress.setProgress("s1", "f1", 1.0);
             sessions.changeFile("s1", "f1",
                                 [](SendingFile& file) { file.status = FileStatus::finished; });
         }},
        {"one session goes", [&] { sessions.closeSession("s1"); }},
        {"the other goes within the same frame as its last move",
         [&] {
             // The move may already have an update waiting when the session disappears; that
             // update must not leave a tile behind for it.
             progress.setProgress("s2", "f1", 1.0);
             sessions.closeSession("s2");
         }},
    };
    for (const Step& step : steps) {
        step.apply();
        // Waiting for the pending flag, not for a certain value, lets one loop serve steps with
        // quite different results. Comparing earlier would set old rows against new state.
        ASSERT_TRUE(waitUntil([&] { return !receivers.changesPending(); })) << step.name;
        // Made after the wait and anew for each step, so it has seen none of the earlier changes
        // and can serve as the reference.
        ReceiversViewModel fresh{receiversServices(*fx.container)};
        EXPECT_EQ(receivers.visibleDevices()->rows(), fresh.visibleDevices()->rows()) << step.name;
        EXPECT_EQ(receivers.hiddenDevices()->rows(), fresh.hiddenDevices()->rows()) << step.name;
        EXPECT_EQ(receivers.showPlaceholder(), fresh.showPlaceholder()) << step.name;
    }
}

QQuickItem* placeholder(const ReceiversHarness& h) {
    return h.item("scanPlaceholder");
}

TEST(ReceiversArea, PlaceholderStandsStillUnlessScanning) {
    ReceiversHarness h;
    ASSERT_TRUE(h.window);
    ASSERT_TRUE(placeholder(h));
    EXPECT_TRUE(placeholder(h)->isVisible());  // nothing found yet
    EXPECT_FALSE(placeholder(h)->property("shimmering").toBool());

    h.nearby().registerDevice(nearbyDevice("10.0.0.2", "Laptop", DeviceType::linux));
    EXPECT_TRUE(waitUntil([&] { return h.tileTitles().size() == 1; }));
    EXPECT_FALSE(placeholder(h)->isVisible());

    // A scan shows it above the devices already found, animated.
    h.nearby().setScanning(true);
    // The list is not empty here, so it is the scan that brings the placeholder back.
    EXPECT_TRUE(waitUntil([&] { return placeholder(h)->isVisible(); }));
    EXPECT_TRUE(placeholder(h)->property("shimmering").toBool());
    EXPECT_EQ(h.tileTitles(), QStringList{"Laptop *"});
    EXPECT_TRUE(waitUntil([&] {
        // Scene coordinates grow downwards, so the smaller y is the higher item. This is waited
        // for because the layout may settle after the placeholder turns visible.
        return placeholder(h)->mapToScene({0, 0}).y() <
               h.shownItems("sendTargetTile").value(0)->mapToScene({0, 0}).y();
    }));
}

TEST(ReceiversArea, EveryDeviceHiddenLeavesHeaderPlaceholderAndToggle) {
    ReceiversHarness h;
    ASSERT_TRUE(h.window);
    // The filter is in place before the devices arrive, so both are counted as hidden without a
    // tile of theirs being expected in the main list.
    blockingWait(h.fx.container->settingsProvider().setHideDeviceTypes({DeviceType::windows}));
    h.nearby().registerDevice(nearbyDevice("10.0.0.2", "Desk", DeviceType::windows));
    h.nearby().registerDevice(nearbyDevice("10.0.0.3", "Tower", DeviceType::windows, "Dell"));
    QQuickItem* hidden = h.item("hiddenSection");
    ASSERT_TRUE(hidden);

    EXPECT_TRUE(waitUntil([&] { return h.receivers.hiddenDevices()->count() == 2; }));
    EXPECT_TRUE(h.tileTitles().isEmpty());
    EXPECT_TRUE(h.shown("receiverTitle"));
    EXPECT_TRUE(placeholder(h)->isVisible());
    EXPECT_TRUE(h.shown("expandToggle"));
    // The hidden devices are already counted, yet their section stays folded until the toggle is
    // clicked.
    EXPECT_FALSE(hidden->isVisible());

    h.click(h.item("expandToggle"));
    EXPECT_TRUE(waitUntil([&] { return hidden->isVisible(); }));
    EXPECT_EQ(h.tileTitles(hidden), (QStringList{"Desk *", "Tower *"}));
    EXPECT_TRUE(h.shown("deviceNotListedHint"));
    EXPECT_TRUE(h.shown("needHelpButton"));
    // The one without a model shows its kind; the other its model.
    QStringList models;
    for (QQuickItem* m : h.shownItems("deviceModel", hidden))
        models << m->property("text").toString();
    EXPECT_EQ(models, (QStringList{"Windows", "Dell"}));

    // A second click folds the section away again; the hidden devices stay hidden.
    EXPECT_TRUE(waitUntil([&] { return hidden->opacity() == 1; }));
    // The section is at full opacity by now, so this click starts from a finished unfolding and
    // not from the middle of the fade.
    h.click(h.item("expandToggle"));
    EXPECT_TRUE(waitUntil([&] { return !hidden->isVisible(); }));
    EXPECT_FALSE(h.shown("deviceNotListedHint"));
    EXPECT_FALSE(h.shown("needHelpButton"));
    EXPECT_TRUE(h.tileTitles().isEmpty());
}

TEST(ReceiversArea, FilterMenuStaysOpenAcrossTicks) {
    ReceiversHarness h;
    ASSERT_TRUE(h.window);
    h.click(h.item("filterButton"));
    EXPECT_TRUE(waitUntil([&] { return h.shownItems("filterRow").size() == 4; }));
    QObject* menu = h.window->findChild<QObject*>("filterMenu");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));

    QList<QQuickItem*> rows = h.shownItems("filterRow");
    // Sorted from top to bottom so that the indexes below mean positions on screen: rows[0] is
    // Android and rows[3] is Windows, whatever order the lookup returned.
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    QStringList names;
    for (QQuickItem* r : rows) names << r->property("typeName").toString();
    EXPECT_EQ(names, (QStringList{"Android", "iOS", "Mac", "Windows"}));
    // Reads the icon name of the row's box, which is how a ticked row is told from an unticked
    // one.
    auto boxOf = [&](QQuickItem* row) {
        return h.items("filterBox", row).value(0)->property("name").toString();
    };
    EXPECT_EQ(boxOf(rows[0]), "check_box");

    SettingsNotifier& settings = h.fx.container->settingsProvider();
    h.click(rows[0]);
    EXPECT_EQ(boxOf(rows[0]), "check_box_outline_blank");  // flipped before it is stored
    // The hidden kinds are stored as one number to which each kind adds its own bit. Hiding
    // Android gives 1, hiding Windows as well gives 1 + 8 = 9, and showing Android again leaves 8.
    EXPECT_TRUE(waitUntil([&] { return settings.value().hideDeviceTypes == 1; }));
    h.click(rows[3]);
    EXPECT_TRUE(waitUntil([&] { return settings.value().hideDeviceTypes == 9; }));
    EXPECT_EQ(boxOf(rows[3]), "check_box_outline_blank");
    // Checked after the setting has changed, as that change must not close the menu under the
    // person's pointer.
    EXPECT_TRUE(menu->property("visible").toBool());
    // Unticking shows the kind again.
    h.click(rows[0]);
    EXPECT_TRUE(waitUntil([&] { return settings.value().hideDeviceTypes == 8; }));
    EXPECT_EQ(boxOf(rows[0]), "check_box");
    EXPECT_TRUE(menu->property("visible").toBool());

    // A press near the lower left corner, 20 pixels in from both edges, falls outside the menu and
    // dismisses it, which the clicks on its rows did not.
    QTest::mouseClick(h.window, Qt::LeftButton, {}, QPoint(20, h.window->height() - 20));
    EXPECT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
}

TEST(ReceiversArea, ScanButtonEmptiesTheListThenScans) {
    ReceiversHarness h;
    ASSERT_TRUE(h.window);
    h.nearby().registerDevice(nearbyDevice("10.0.0.2", "Laptop", DeviceType::linux));
    // No list has a size of -1, so a scan callback that never ran cannot pass for an empty list.
    qsizetype devicesAtScan = -1;
    // Takes the count at the moment the scan is requested. Looking after the click would not show
    // whether the list was emptied before the scan or after it.
    h.fx.transfer.onScan = [&] { devicesAtScan = h.nearby().value().devices.size(); };
    QQuickItem* button = h.item("scanButton");
    // A new tile is placed under the header only once the list is laid out again.
    EXPECT_TRUE(waitUntil([&] {
        // value(0) is null while no tile is shown, hence the test before its position is read. The
        // tile's top must lie below the button's lower edge.
        QQuickItem* tile = h.shownItems("sendTargetTile").value(0);
        return tile && tile->mapToScene({0, 0}).y() > button->mapToScene({0, button->height()}).y();
    }));

    h.click(button);
    EXPECT_TRUE(waitUntil([&] { return h.fx.transfer.scans.size() == 1; }));
    EXPECT_EQ(h.fx.transfer.scans, QList<bool>{false});  // the full scan
    EXPECT_EQ(devicesAtScan, 0);
    EXPECT_TRUE(waitUntil([&] { return h.tileTitles().isEmpty(); }));
}

TEST(ReceiversArea, ScanButtonSpinsWhileScanning) {
    ReceiversHarness h;
    ASSERT_TRUE(h.window);
    EXPECT_FALSE(h.shown("scanSpinner"));
    h.nearby().setScanning(true);
    EXPECT_TRUE(waitUntil([&] { return h.shown("scanSpinner"); }));
    EXPECT_FALSE(h.shown("scanIcon"));
}

TEST(ReceiversArea, PullingTheListDownRescans) {
    ReceiversHarness h;
    ASSERT_TRUE(h.window);
    h.nearby().registerDevice(nearbyDevice("10.0.0.2", "Laptop", DeviceType::linux));
    EXPECT_TRUE(waitUntil([&] { return h.tileTitles().size() == 1; }));
    qsizetype devicesAtScan = -1;
    h.fx.transfer.onScan = [&] { devicesAtScan = h.nearby().value().devices.size(); };

    // The drag starts in the middle of the width, 120 pixels down, and ends 300 pixels lower.
    const QPoint start(h.window->width() / 2, 120);
    QTest::mousePress(h.window, Qt::LeftButton, {}, start);
    // Thirty moves of 10 pixels with a 10 ms delay give the list a gradual drag to follow instead
    // of a single jump.
    for (int dy = 10; dy <= 300; dy += 10) {
        QTest::mouseMove(h.window, start + QPoint(0, dy), 10);
    }
    // Has to be read while the button is still held, because letting go hides the indicator.
    EXPECT_TRUE(h.shown("pullIndicator"));
    QTest::mouseRelease(h.window, Qt::LeftButton, {}, start + QPoint(0, 300), 10);

    EXPECT_TRUE(waitUntil([&] { return h.fx.transfer.scans.size() == 1; }));
    EXPECT_EQ(h.fx.transfer.scans, QList<bool>{false});
    // As with the scan button, the list is already empty when the scan begins.
    EXPECT_EQ(devicesAtScan, 0);
    EXPECT_FALSE(h.shown("pullIndicator"));  // gone as soon as it has let go
}

TEST(ReceiversArea, TappingATileSendsToItAndShowsItsProgress) {
    ReceiversHarness h;
    ASSERT_TRUE(h.window);
    const Device laptop = nearbyDevice("10.0.0.2", "Laptop", DeviceType::linux);
    h.nearby().registerDevice(laptop);
    EXPECT_TRUE(waitUntil([&] { return h.tileTitles().size() == 1; }));
    QQuickItem* tile = h.shownItems("sendTargetTile").value(0);
    h.click(tile);
    EXPECT_TRUE(waitUntil([&] { return h.fx.sessions().sentTo.size() == 1; }));
    EXPECT_EQ(h.fx.sessions().sentTo.value(0).ip, laptop.ip);

    EXPECT_TRUE(h.shown("deviceIp"));
    // The session is put into the state by hand; the tap above is judged by the send that the fake
    // recorded.
    h.fx.container->sendSessionsProvider().putSession(sessionTo(laptop));
    h.fx.container->progressProvider().setProgress("s1", "f1", 0.5);
    // Both conditions are in one wait because the progress takes the place of the address, and the
    // tile may not have changed yet when the state has.
    EXPECT_TRUE(waitUntil([&] { return h.shown("deviceProgress") && !h.shown("deviceIp"); }));
    EXPECT_DOUBLE_EQ(h.item("deviceProgress")->property("value").toDouble(), 0.5);

    h.fx.container->sendSessionsProvider().closeSession("s1");
    EXPECT_TRUE(waitUntil([&] { return h.shown("deviceIp") && !h.shown("deviceProgress"); }));
}

// The link to the receiver goes down and the nearby list drops it: the tile of the running
// session stays, with its progress, and a tap on it still reaches the session (its cancel
// question); it goes with the session.
TEST(ReceiversArea, ADeviceBeingSentToKeepsItsTileWhileTheNearbyListLosesIt) {
    ReceiversHarness h;
    ASSERT_TRUE(h.window);
    const Device laptop = nearbyDevice("10.0.0.2", "Laptop", DeviceType::linux);
    h.nearby().registerDevice(laptop);
    // The session must be running before the list is cleared, since it is what keeps the laptop's
    // tile alive.
    h.fx.container->sendSessionsProvider().putSession(sessionTo(laptop));
    h.fx.container->progressProvider().setProgress("s1", "f1", 0.5);
    ASSERT_TRUE(waitUntil([&] { return h.shown("deviceProgress"); }));

    h.nearby().clearNearbyDevices();
    // The phone serves as a marker: once its tile shows, the tiles have caught up with the
    // clearing too, so a laptop tile found afterwards is not a leftover of the old list.
    h.nearby().registerDevice(nearbyDevice("10.0.0.3", "Phone", DeviceType::android));
    ASSERT_TRUE(waitUntil([&] { return !h.tileTitles().filter("Phone").isEmpty(); }));
    EXPECT_EQ(h.tileTitles().filter("Laptop").size(), 1);
    ASSERT_EQ(h.shownItems("deviceProgress").size(), 1);
    EXPECT_DOUBLE_EQ(h.shownItems("deviceProgress")[0]->property("value").toDouble(), 0.5);

    QQuickItem* kept = nullptr;
    for (QQuickItem* tile : h.shownItems("sendTargetTile")) {
        // Matched by the start of the title, since titles can carry more than the alias, as in
        // "Laptop *". Searching also avoids relying on the order of the two tiles.
        if (tile->property("titleText").toString().startsWith("Laptop")) kept = tile;
    }
    ASSERT_TRUE(kept);
    h.click(kept);
    EXPECT_TRUE(waitUntil([&] { return h.fx.sessions().sentTo.size() == 1; }));
    // The nearby list no longer holds the laptop, so the address must come from the kept tile's
    // own device.
    EXPECT_EQ(h.fx.sessions().sentTo.value(0).ip, laptop.ip);

    h.fx.container->sendSessionsProvider().closeSession("s1");
    EXPECT_TRUE(waitUntil([&] { return h.tileTitles().filter("Laptop").isEmpty(); }));
    // Closing the session takes away the laptop's tile alone; the phone is still nearby and keeps
    // its own.
    EXPECT_EQ(h.tileTitles().filter("Phone").size(), 1);
}

TEST(ReceiversArea, HelpLinkPushesTheHelpPage) {
    ReceiversHarness h;
    ASSERT_TRUE(h.window);
    // The help button belongs to the folded part of the page, which opens here although no device
    // is hidden.
    h.click(h.item("expandToggle"));
    EXPECT_TRUE(waitUntil([&] { return h.shown("needHelpButton"); }));
    // Let the cross-fade settle so that the button takes the click where it stands.
    EXPECT_TRUE(waitUntil([&] { return h.item("hiddenSection")->opacity() == 1; }));
    h.click(h.item("needHelpButton"));
    EXPECT_TRUE(waitUntil([&] { return h.shown("helpText"); }));
    QQuickItem* back = nullptr;
    // More than one back button may be shown, and the loop settles on the last of them. With none,
    // `back` stays null and the assertion stops the test before the click.
    for (QQuickItem* b : h.shownItems("backButton")) back = b;
    ASSERT_TRUE(back);
    h.click(back);
    EXPECT_TRUE(waitUntil([&] { return !h.shown("helpText"); }));
}

}  // namespace
}  // namespace quendrel
