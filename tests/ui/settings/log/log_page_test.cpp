/*
 * Opens the log page in a home shell and checks what its log and information tabs show, copy,
 * scroll and reset. LogScreen builds the shell, the fakes and the view model, then shows the page
 * in a detached task; the tests find drawn items by object name and compare them with the
 * notifiers in the fixture's container. Changes reach the page through the event loop, so checks
 * on drawn items mostly poll with waitUntil. The reset tests first set up a file, its history
 * entry and a running server, then answer the question and compare disk, store and server.
 */
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/view_model_services.h"
#include "core/state/logs_notifier.h"
#include "core/state/network_state_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "core/util/detached.h"
#include "support/home_harness.h"
#include "support/wheel.h"
#include "ui/settings/log/log_fakes.h"
#include "ui/settings/log_page_view_model.h"

namespace quendrel {
using testing::waitUntil;

namespace {

// Shared by the environment and the expected texts, so the Command line row and the copied block
// are both held to this one value.
const QString executable = QStringLiteral("/opt/quendrel/bin/quendrel");

// The home shell with the log page opened over it on its own model, as the settings page
// opens it.
struct LogScreen {
    // The order of these members matters: they are destroyed from the bottom up, so the view model
    // goes before the two fakes whose addresses it was given, and before the shell whose container
    // and dialogs it works on.
    testing::HomeHarness h;
    testing::FakeDeviceInformation deviceInformation;
    testing::FakeDisplayService displays;
    std::unique_ptr<LogPageViewModel> vm;
    // Turns null if the page object is deleted, so a test can ask whether the page is still there
    // without reading freed memory.
    QPointer<QObject> page;

    // `overAPage`: opened over another full page, as the settings page opens it.
    explicit LogScreen(bool desktop = true, QSize size = QSize(800, 900), bool overAPage = false)
        : h(size) {
        // The about page goes up before the log page is started, so the log page lies over it and
        // input has to reach the upper of the two.
        if (overAPage) {
            startDetached(&h.tabDialogs, h.tabDialogs.aboutPage(), "Test",
                          "Showing the about page");
            openedView("aboutPage");
        }
        // Both answers are set before the view model exists, so a read made as early as its
        // constructor already finds them.
        deviceInformation.answer = DeviceInformationFields{{"kernelType", "linux"}};
        displays.answer = QList<DisplayInfo>{testing::sampleDisplay()};
        // With `desktop` false the list of displays is a null pointer, and the Displays row then
        // describes the window instead.
        LogPageEnvironment environment{.deviceInformation = &deviceInformation,
                                       .displays = desktop ? &displays : nullptr,
                                       .osName = "Linux",
                                       .osVersion = "Debian GNU/Linux 12 (bookworm)",
                                       .localeName = "en_US",
                                       .executablePath = executable};
        vm = std::make_unique<LogPageViewModel>(logPageServices(*h.fx.container), h.tabDialogs,
                                                environment);
        // Runs detached because the task lasts as long as the page is shown; waiting for it here
        // would keep the constructor from returning.
        startDetached(vm.get(), showPage(h.tabDialogs, vm.get()), "Test", "Showing the log page");
        page = openedView("logPage");
    }

    // Touches nothing of the screen once resumed: the page closes when the screen goes.
    static QCoro::Task<> showPage(QmlDialogService& dialogs, LogPageViewModel* vm) {
        // Held in a named local, the pending page lives in this coroutine's frame for the whole
        // wait.
        auto showing = dialogs.logPage(vm);
        co_await std::move(showing);
    }

    QObject* lastView() const { return h.lastView(); }
    QObject* openedView(const char* name) const { return h.openedView(name); }
    // The shown items of that name on the page, in the order they are drawn.
    QList<QQuickItem*> shown(const char* name, QObject* view = nullptr) const {
        if (!view) view = page;
        QList<QQuickItem*> found;
        // The search starts at the view's own content item, so an item of the same name in another
        // view is not picked up. Without a view or a content item the list is empty.
        auto* content = view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
        if (!content) return found;
        for (QQuickItem* item : h.items(name, content)) {
            // isVisible() is also false when a parent is hidden, so the items of a hidden tab drop
            // out together with the tab.
            if (item->isVisible()) found << item;
        }
        return found;
    }
    // Gives the first match, or null when nothing of that name is shown. Tests use the null to
    // prove that an item is absent, so check it before reading a property.
    QQuickItem* one(const char* name, QObject* view = nullptr) const {
        const QList<QQuickItem*> found = shown(name, view);
        return found.isEmpty() ? nullptr : found.first();
    }
    // A missing item fails the test, but the assertion returns from this helper alone and the
    // caller goes on. The short spin after the click lets queued events run before the next check.
    void click(const char* name, QObject* view = nullptr) const {
        QQuickItem* item = one(name, view);
        ASSERT_NE(item, nullptr) << name;
        h.click(item);
        testing::spin(20);
    }
    // No bar gives an empty string, which is what the reset test compares with to show that
    // nothing was said.
    QString snackBarText() const {
        auto* bar = h.tabDialogs.host()->property("currentSnackBar").value<QObject*>();
        return bar ? bar->property("text").toString() : QString();
    }
    LogsNotifier& logs() { return h.fx.container->logsProvider(); }
    // The info rows as shown: label, value.
    QList<std::pair<QString, QString>> infoRows() const {
        // Built anew on each call, so a waitUntil that calls this sees the rows change.
        QList<std::pair<QString, QString>> rows;
        for (QQuickItem* row : shown("infoRow")) {
            rows.append({row->property("label").toString(), row->property("value").toString()});
        }
        return rows;
    }
};

QString clipboardText() {
    return QGuiApplication::clipboard()->text();
}

}  // namespace

TEST(LogPage, AnEmptyLogShowsTheEmptyTextWithBothButtonsOffUntilTheFirstLine) {
    LogScreen s;
    ASSERT_NE(s.page, nullptr);
    // The log has to start empty, or the disabled buttons and the empty text below would prove
    // nothing.
    ASSERT_TRUE(s.logs().value().isEmpty());
    QQuickItem* empty = s.one("logEmptyText");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->property("text").toString(), "Empty");
    for (const char* button : {"copyLogButton", "clearLogButton"}) {
        ASSERT_NE(s.one(button), nullptr) << button;
        EXPECT_FALSE(s.one(button)->isEnabled()) << button;
    }

    s.logs().addLog("Discovery started on 224.0.0.167");
    // addLog changes the notifier at once, but the line is drawn later; the items may be read
    // after this wait.
    ASSERT_TRUE(waitUntil([&] { return s.shown("logLine").size() == 1; }));
    EXPECT_EQ(s.one("logEmptyText"), nullptr);
    QQuickItem* line = s.shown("logLine").first();
    EXPECT_EQ(line->property("content").toString(), "Discovery started on 224.0.0.167");
    // The time of writing is not known beforehand, so the expected prefix is made from the
    // timestamp stored with the entry.
    EXPECT_EQ(line->property("prefix").toString(),
              logLinePrefix(s.logs().value().first().timestamp));
    for (const char* button : {"copyLogButton", "clearLogButton"}) {
        EXPECT_TRUE(s.one(button)->isEnabled()) << button;
    }
}

TEST(LogPage, CopyPutsTheLinesOnTheClipboardAndClearEmptiesTheLog) {
    LogScreen s;
    s.logs().addLog("Server started");
    s.logs().addLog("Announced to 224.0.0.167");
    ASSERT_TRUE(waitUntil([&] { return s.shown("logLine").size() == 2; }));
    // The clipboard is shared by the whole process. Putting another text there first means the
    // wait below can pass only once the button has written to it.
    QGuiApplication::clipboard()->setText("something else");

    s.click("copyLogButton");
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == logText(s.logs().value()); }))
        << clipboardText().toStdString();
    // The time before the bracket varies, so just the end is compared. It also shows that no
    // newline follows the last line.
    EXPECT_TRUE(clipboardText().endsWith("] Announced to 224.0.0.167"));
    EXPECT_TRUE(waitUntil([&] { return s.snackBarText() == "Copied to clipboard"; }));

    s.click("clearLogButton");
    // The notifier is read directly after the click, while the drawn list gets more time below, as
    // it follows a little later.
    EXPECT_TRUE(s.logs().value().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return s.shown("logLine").isEmpty() && s.one("logEmptyText"); }));
    EXPECT_FALSE(s.one("copyLogButton")->isEnabled());
    // Lines written afterwards show on the empty log.
    s.logs().addLog("Server stopped");
    // One line, not three: the two cleared entries must not come back with the new one.
    EXPECT_TRUE(waitUntil([&] { return s.shown("logLine").size() == 1; }));
}

// Both tabs are taller than a low window; each way of scrolling moves them, and End reaches
// the buttons at the bottom.
TEST(LogPage, TheWheelTheTouchpadAndTheKeysScrollBothTabs) {
    // A window 400 high is low enough for both tabs to overflow, which the check on `bottom` below
    // depends on.
    LogScreen s(true, QSize(500, 400), true);
    // Key presses go to the focused item of the active window, so without this End and Home might
    // reach nothing.
    ASSERT_TRUE(s.h.activate());
    for (int i = 0; i < 300; ++i) s.logs().addLog(QStringLiteral("Line %1").arg(i));
    // Waiting for all 300 items makes sure that contentHeight covers the whole log when the loop
    // reads it.
    ASSERT_TRUE(waitUntil([&] { return s.shown("logLine").size() == 300; }));
    // The trace prints these as numbers: 0 is the wheel, 1 the touchpad and 2 the End key.
    enum class Way { wheel, touchpad, endKey };
    struct Case {
        const char* tab;
        const char* tabButton;
        Way way;
        // Read for the End key alone: the button that has to be in view once the tab is at its
        // end.
        const char* bottomButton;
    };
    for (const Case& c : {Case{"logTab", "logTabButton", Way::wheel, "clearLogButton"},
                          Case{"logTab", "logTabButton", Way::touchpad, "clearLogButton"},
                          Case{"logTab", "logTabButton", Way::endKey, "clearLogButton"},
                          Case{"infoTab", "infoTabButton", Way::wheel, "resetButton"},
                          Case{"infoTab", "infoTabButton", Way::touchpad, "resetButton"},
                          Case{"infoTab", "infoTabButton", Way::endKey, "resetButton"}}) {
        SCOPED_TRACE(std::string(c.tab) + " way " + std::to_string(int(c.way)));
        s.click(c.tabButton);
        QQuickItem* body = s.one(c.tab);
        ASSERT_NE(body, nullptr);
        // Puts the tab back at the top, since the case before may have left the same tab scrolled,
        // and contentY would then pass the check below without any new movement.
        body->setProperty("contentY", 0);
        // The largest contentY the tab can reach. A tab 1000 high seen through 300 pixels ends at
        // 700; a value of 0 or less would mean there is nothing to scroll.
        const double bottom = body->property("contentHeight").toDouble() - body->height();
        ASSERT_GT(bottom, 0);
        const QPoint at = testing::centreOf(body);
        switch (c.way) {
            case Way::wheel:
                // Negative amounts move towards the end and raise contentY, here and for the
                // touchpad.
                testing::wheelNotches(s.h.window, at, -3);
                break;
            case Way::touchpad:
                testing::touchpadScroll(s.h.window, at, -200);
                break;
            case Way::endKey:
                QTest::keyClick(s.h.window, Qt::Key_End);
                break;
        }
        EXPECT_TRUE(waitUntil([&] { return body->property("contentY").toDouble() > 20; }));
        if (c.way == Way::endKey) {
            // Within one pixel is close enough, as contentY and the heights can hold fractions.
            EXPECT_TRUE(waitUntil(
                [&] { return std::abs(body->property("contentY").toDouble() - bottom) < 1; }));
            QQuickItem* button = s.one(c.bottomButton);
            ASSERT_NE(button, nullptr);
            // Maps the button's lower left corner into the tab. A y no larger than the tab's
            // height means that the button's bottom edge is not cut off.
            const QPointF inBody = button->mapToItem(body, QPointF(0, button->height()));
            EXPECT_LE(inBody.y(), body->height());
            // Home is tried from the very end, so it has the full way back to cover.
            QTest::keyClick(s.h.window, Qt::Key_Home);
            EXPECT_TRUE(waitUntil([&] { return body->property("contentY").toDouble() < 1; }));
        }
    }
}

TEST(LogPage, TheInfoTabShowsTheEightRowsInOrder) {
    LogScreen s;
    s.click("infoTabButton");
    ASSERT_TRUE(waitUntil([&] { return s.infoRows().size() == 8; }));
    // Row 5 is System info. The eight rows can be drawn before the device information has arrived,
    // and until then it shows a dash, so it is waited for on its own.
    ASSERT_TRUE(waitUntil([&] { return s.infoRows()[5].second != "-"; }));
    const auto rows = s.infoRows();
    // Name, port and settings text are taken from the live settings, so the test does not depend
    // on the values the fixture starts with.
    const SettingsState& settings = s.h.fx.container->settingsProvider().value();
    const QList<std::pair<QString, QString>> expected{
        {"Device name", settings.deviceName},
        {"IP", "-"},  // no local addresses
        {"Port", QString::number(settings.port)},
        {"OS", "Linux\nDebian GNU/Linux 12 (bookworm)\nen_US"},
        {"Command line", executable},  // no arguments: no trailing blank
        {"System info", "{kernelType: linux}"},
        {"Displays", displayText(testing::sampleDisplay())},
        {"Settings", settingsText(settings)},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(rows[i].first, expected[i].first) << i;
        EXPECT_EQ(rows[i].second, expected[i].second) << rows[i].first.toStdString();
    }
}

TEST(LogPage, RowsFollowTheSettingsAndTheAddresses) {
    LogScreen s;
    s.click("infoTabButton");
    ASSERT_TRUE(waitUntil([&] { return s.infoRows().size() == 8; }));
    // Changing the fake's addresses tells nobody; the fetch that follows makes the notifier read
    // them.
    s.h.fx.transfer.ips = {"192.168.1.5", "10.0.0.2"};
    s.h.fx.container->networkStateProvider().fetch();
    // One change has to show in two places: as the value of row 0 and as deviceName at the start
    // of the settings map in row 7.
    blockingWait(s.h.fx.container->settingsProvider().set(setting::alias, "Workbench"));
    EXPECT_TRUE(waitUntil([&] {
        const auto rows = s.infoRows();
        // The size is tested first, so the indexes stay in range if a poll meets an incomplete
        // list.
        return rows.size() == 8 && rows[0].second == "Workbench" &&
               rows[1].second == "192.168.1.5\n10.0.0.2" &&
               rows[7].second.startsWith("{deviceName: Workbench, ");
    }));
}

TEST(LogPage, SystemInfoShowsADashWhileTheInformationIsMissing) {
    LogScreen s;
    // The screen was built with an answer, so it is taken away and read again before the tab is
    // opened.
    s.deviceInformation.answer.reset();
    blockingWait(s.vm->refreshPlatformInfo());
    s.click("infoTabButton");
    ASSERT_TRUE(waitUntil([&] { return s.infoRows().size() == 8; }));
    EXPECT_EQ(s.infoRows()[5].second, "-");
}

TEST(LogPage, CopiedInfoIsTheEightBlocksWithFreshDeviceInformation) {
    LogScreen s;
    s.click("infoTabButton");
    ASSERT_TRUE(waitUntil([&] { return s.infoRows().size() == 8; }));
    // What the copy reads afresh, not what the page showed.
    s.deviceInformation.answer =
        DeviceInformationFields{{"kernelType", "linux"}, {"kernelVersion", "6.1.0"}};
    // The page has read the information already, so only a rise from this count shows that copying
    // reads it again.
    const int readsBefore = s.deviceInformation.reads;
    QGuiApplication::clipboard()->setText("something else");

    s.click("copyInfoButton");
    // The copy reads the device information before it writes, so the text may come some time after
    // the click. The first label marks its arrival.
    ASSERT_TRUE(waitUntil([&] { return clipboardText().startsWith("Device name\n"); }))
        << clipboardText().toStdString();
    EXPECT_GT(s.deviceInformation.reads, readsBefore);
    const QString text = clipboardText();
    const QString settings = settingsText(s.h.fx.container->settingsProvider().value());
    EXPECT_TRUE(text.endsWith("Settings\n" + settings)) << text.toStdString();
    // Two newlines make the single empty line between blocks; three in a row would mean an empty
    // value or a doubled gap.
    EXPECT_FALSE(text.contains("\n\n\n"));
    const QStringList blocks = text.split("\n\n");
    ASSERT_EQ(blocks.size(), 8) << text.toStdString();
    const QStringList labels{"Device name",  "IP",          "Port",     "OS",
                             "Command line", "System info", "Displays", "Settings"};
    // The first line of a block is its label: "IP\n-" gives "IP".
    for (int i = 0; i < 8; ++i) EXPECT_EQ(blocks[i].section('\n', 0, 0), labels[i]) << i;
    EXPECT_EQ(blocks[1], "IP\n-");
    EXPECT_EQ(blocks[4], "Command line\n" + executable);
    // The page was opened with kernelType alone, so kernelVersion can only come from the fresh
    // read.
    EXPECT_EQ(blocks[5], "System info\n{kernelType: linux, kernelVersion: 6.1.0}");
    EXPECT_EQ(blocks[6], "Displays\n" + displayText(testing::sampleDisplay()));
    EXPECT_TRUE(waitUntil([&] { return s.snackBarText() == "Copied to clipboard"; }));
}

TEST(LogPage, WithoutAListOfDisplaysTheWindowIsDescribedOnScreenAndInTheCopy) {
    // The same 640 by 900 goes into the expected text below, so change both together.
    LogScreen s(/*desktop=*/false, QSize(640, 900));
    s.click("infoTabButton");
    ASSERT_TRUE(waitUntil([&] { return s.infoRows().size() == 8; }));
    const QString window = windowMetricsText(640, 900, s.h.window->devicePixelRatio());
    EXPECT_EQ(s.infoRows()[6].second, window);
    QGuiApplication::clipboard()->setText("something else");
    s.click("copyInfoButton");
    ASSERT_TRUE(waitUntil([&] { return clipboardText().startsWith("Device name\n"); }));
    // value(6) gives an empty string when there are fewer blocks, so a short copy fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(clipboardText().split("\n\n").value(6), "Displays\n" + window);
    // The fake was never handed to the view model, so neither the page nor the copy may have asked
    // it.
    EXPECT_EQ(s.displays.reads, 0);
}

// --- reset ---------------------------------------------------------------------------------

namespace {

// Escape is a way of its own to leave the question and has to count as a no.
enum class Answer { yes, no, escape };

struct ResetCase {
    const char* what;
    Answer answer;
    // Stands for the whole reset, not just the folder: the store's keys, the history and the
    // server restart are checked under the same flag.
    bool foldersGo;
};

class LogPageReset : public ::testing::TestWithParam<ResetCase> {};

// A file received into the Inbox, the server running, the store holding its keys.
void prepare(LogScreen& s, QString& inbox) {
    // The path goes back through a parameter because the ASSERT macros work only in functions that
    // return void.
    inbox = s.h.fx.persistence->defaultUploadPath();
    ASSERT_TRUE(QDir().mkpath(inbox + "/photos"));
    QFile file(inbox + "/photos/holiday.jpg");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
    file.close();
    // The size of 4 matches the four bytes of "jpeg" written above.
    blockingWait(s.h.fx.container->receiveHistoryProvider().addEntry(
        QStringLiteral("Laptop"), QStringLiteral("photos/holiday.jpg"), 4, FileType::image,
        std::nullopt));
    // This is the first start the fake server counts; the test later expects 2 after a reset and 1
    // without one.
    blockingWait(s.h.fx.container->serverProvider().startServerFromSettings());
    ASSERT_TRUE(s.h.fx.container->serverProvider().value().has_value());
    s.h.home.markInitialised();
    // The new entry counts as unread, which gives the later check its starting point: 0 after a
    // yes, still 1 otherwise.
    ASSERT_EQ(s.h.home.unreadCount(), 1);
}

// Waits for the question, checks its wording, answers it by button or key and returns once it is
// gone.
void answer(LogScreen& s, Answer a) {
    QObject* question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Until the question appears the last view is still the log page, so that is ruled out.
        // The question must also have finished opening before it is answered.
        question = s.lastView();
        return question && question != s.page && question->property("opened").toBool();
    }));
    EXPECT_EQ(question->property("title").toString(), "Reset settings?");
    EXPECT_TRUE(question->property("text").toString().startsWith("WARNING:\n"));
    if (a == Answer::escape) {
        ASSERT_TRUE(s.h.activate());
        QTest::keyClick(s.h.window, Qt::Key_Escape);
    } else {
        // Searches inside the question, not the page, which is what one() would take by default.
        s.click(a == Answer::yes ? "okButton" : "cancelButton", question);
    }
    const QPointer<QObject> watched(question);
    ASSERT_TRUE(waitUntil([&] { return !watched || !watched->property("visible").toBool(); }));
    // After a no or Escape the test checks that nothing changed and has no event to wait for, so a
    // reset started by mistake gets this time to show.
    testing::spin(50);
}

}  // namespace

TEST_P(LogPageReset, OnlyYesWipesTheInboxAndTheStore) {
    const ResetCase c = GetParam();
    LogScreen s;
    QString inbox;
    // A failed assertion in the helper returns from the helper alone; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(prepare(s, inbox));
    PreferencesStore& store = s.h.fx.persistence->store();
    // The key must exist beforehand, or finding it gone later would say nothing about the reset.
    ASSERT_TRUE(store.getString("alias").has_value());

    // Taken after the server was started in prepare, so just the announcements made from here on
    // are counted.
    const int announcedBefore = s.h.fx.transfer.deviceAnnouncements;
    s.click("infoTabButton");
    s.click("resetButton");
    ASSERT_NO_FATAL_FAILURE(answer(s, c.answer));

    testing::FakeServer& server = *s.h.fx.server;
    if (c.foldersGo) {
        EXPECT_TRUE(waitUntil([&] { return !QDir(inbox).exists(); })) << c.what;
        EXPECT_TRUE(waitUntil([&] { return !store.getString("alias").has_value(); }));
        EXPECT_FALSE(store.getString("upload_path").has_value());
        // Stopped while the folder went, then running again and announced; the Inbox is empty.
        EXPECT_TRUE(waitUntil([&] { return server.starts == 2; }));
        EXPECT_TRUE(server.value().has_value());
        EXPECT_TRUE(waitUntil([&] {
            return s.h.fx.transfer.deviceAnnouncements == announcedBefore + 1;
        })) << s.h.fx.transfer.deviceAnnouncements;
        // The history is checked both in memory and as stored: entries left in the store could
        // return with the next load.
        EXPECT_TRUE(s.h.fx.container->receiveHistoryProvider().value().isEmpty());
        EXPECT_TRUE(s.h.fx.persistence->getReceiveHistory().isEmpty());
        EXPECT_EQ(s.h.fx.imageCache.clears, 1);
    } else {
        EXPECT_TRUE(QFile::exists(inbox + "/photos/holiday.jpg")) << c.what;
        EXPECT_TRUE(store.getString("alias").has_value()) << c.what;
        // Still the single start from prepare, so the server was not restarted.
        EXPECT_EQ(server.starts, 1) << c.what;
        EXPECT_EQ(s.h.fx.container->receiveHistoryProvider().value().size(), 1) << c.what;
    }
    // The app bar offers the settings, not a server restart, and no unread file is counted.
    EXPECT_TRUE(server.value().has_value()) << c.what;
    EXPECT_FALSE(s.h.home.serverFailed()) << c.what;
    EXPECT_NE(s.h.object("settingsButton"), nullptr) << c.what;
    EXPECT_EQ(s.h.object("errorButton"), nullptr) << c.what;
    EXPECT_EQ(s.h.home.unreadCount(), c.foldersGo ? 0 : 1) << c.what;
    // The page stays; nothing is said either way.
    EXPECT_TRUE(s.page && s.page->property("visible").toBool());
    EXPECT_EQ(s.snackBarText(), "");
}

// The last argument turns `what` into the test's name, as in
// "Answers/LogPageReset.OnlyYesWipesTheInboxAndTheStore/Escape". GoogleTest wants such names
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Answers, LogPageReset,
                         ::testing::Values(ResetCase{"yes", Answer::yes, true},
                                           ResetCase{"no", Answer::no, false},
                                           ResetCase{"Escape", Answer::escape, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(LogPage, ResetKeepsAReceiveFolderThatIsNotTheAppsOwnButClearsTheStore) {
    LogScreen s;
    // A folder outside the app's own data that holds a file the app did not receive. It is removed
    // when the test ends.
    QTemporaryDir chosen;
    ASSERT_TRUE(chosen.isValid());
    QFile kept(chosen.filePath("thesis.odt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("draft");
    kept.close();
    // Written straight to the store, without going through the settings notifier.
    s.h.fx.persistence->store().setString("upload_path", chosen.path());

    s.click("infoTabButton");
    s.click("resetButton");
    ASSERT_NO_FATAL_FAILURE(answer(s, Answer::yes));
    PreferencesStore& store = s.h.fx.persistence->store();
    // Waiting for the key to go shows that the reset really ran; checked earlier, the file might
    // exist just because nothing had happened yet.
    EXPECT_TRUE(waitUntil([&] { return !store.getString("alias").has_value(); }));
    EXPECT_TRUE(QFile::exists(chosen.filePath("thesis.odt")));
}

TEST(LogPage, AClosedPageShowsNoSnackBarAfterCopyingAndDoesNotResetOnALateYes) {
    // No window here: the view model runs against a bare container and a dialog service that
    // counts its calls. It is declared last, so it is destroyed before everything it refers to.
    testing::ContainerFixture fx;
    FakeDialogService dialogs;
    testing::FakeDeviceInformation information;
    LogPageViewModel vm(logPageServices(*fx.container), dialogs,
                        LogPageEnvironment{.deviceInformation = &information});
    fx.container->logsProvider().addLog("Server started");
    // Closed before either copy: the text must still reach the clipboard, and just the message is
    // left out.
    vm.markClosed();
    vm.copyLog();
    blockingWait(vm.copyInfoToClipboard());
    EXPECT_EQ(dialogs.count(FakeDialogService::Kind::infoSnackBar), 0);
    EXPECT_TRUE(clipboardText().startsWith("Device name\n"));

    const QString inbox = fx.persistence->defaultUploadPath();
    ASSERT_TRUE(QDir().mkpath(inbox));
    // The yes is laid ready beforehand, as blockingWait leaves no moment to give it while the
    // reset runs.
    dialogs.answerConfirm(true);
    blockingWait(vm.runResetAppData());
    // The question was asked once and answered yes, yet the folder and the key stay, because the
    // page had closed by then.
    EXPECT_EQ(dialogs.count(FakeDialogService::Kind::confirm), 1);
    EXPECT_TRUE(QDir(inbox).exists());
    EXPECT_TRUE(fx.persistence->store().getString("alias").has_value());
}

}  // namespace quendrel
