/*
 * Drives the settings page's view model against a settings fixture and a dialog fake that replays
 * prepared answers and records what was asked. A typical test stores starting values through
 * f.settings(), prepares an answer or a hook, builds the page with makeVm, awaits one action, then
 * compares f.value(), the fake server's counters and the recorded dialogs with what it expects.
 * Answers and hooks have to be in place before the action runs, because the action asks for them
 * as it goes. Locale, platform override and first-start flag are process-wide and outlive a test,
 * so SetUp and the guards bring them back to a known state. Timed behaviour is checked by running
 * the event loop, either until a condition holds or past the delay to show that nothing happened.
 */
#include <optional>

#include <gtest/gtest.h>

#include "app/view_model_services.h"
#include "core/platform/platform.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "i18n/locale_settings.h"
#include "settings_fixture.h"
#include "support/event_loop.h"
#include "support/fake_dialog_service.h"
#include "support/gate.h"
#include "translations.h"
#include "ui/settings/settings_page_view_model.h"

namespace quendrel {
namespace {

using Kind = FakeDialogService::Kind;
using testing::SettingsFixture;
using testing::waitUntil;

// Puts the platform (and, when given, the locale) back after a test changed them.
struct PlatformGuard {
    explicit PlatformGuard(Platform platform) { overridePlatform(platform); }
    ~PlatformGuard() { overridePlatform(std::nullopt); }
};
// Goes back to English rather than to the locale that was active before, which matches what SetUp
// applies for every test of the fixture.
struct LocaleGuard {
    explicit LocaleGuard(AppLocale locale) { LocaleSettings::instance().applyLocale(locale); }
    ~LocaleGuard() { LocaleSettings::instance().applyLocale(AppLocale::en); }
};

class SettingsPageViewModelTest : public ::testing::Test {
protected:
    // The locale lives in a singleton, and many expectations compare with currentTranslations(),
    // so each test starts from English whatever ran before it.
    void SetUp() override { LocaleSettings::instance().applyLocale(AppLocale::en); }

    // Builds the page on the fixture's container and the shared dialog fake. Tests hold the result
    // in a local, so the page is destroyed before f and dialogs, which are members of the fixture.
    // With no argument all hooks stay unset.
    std::unique_ptr<SettingsPageViewModel> makeVm(SettingsPageHooks hooks = {}) {
        return std::make_unique<SettingsPageViewModel>(settingsPageServices(*f.container), dialogs,
                                                       std::move(hooks));
    }

    SettingsFixture f;
    FakeDialogService dialogs;
};

// --- password ---

struct PasswordCase {
    const char* name;
    bool setBefore;
    // None means the dialog was dismissed and nothing may change; a present but empty string is an
    // answer and removes the password.
    std::optional<QString> answer;
    bool setAfter;
    // Compared only when setAfter is true, so its value in a row that ends without a password has
    // no effect.
    bool digitsAfter;
};

class PasswordTest : public SettingsPageViewModelTest,
                     public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordTest, StoresWhatThePinDialogAnswers) {
    const PasswordCase& c = GetParam();
    // The earlier password is all digits, which is why dismissedKeepsSet expects digitsAfter to be
    // true although no new password was typed.
    if (c.setBefore) blockingWait(f.settings().setPassword(QStringLiteral("1111")));
    auto vm = makeVm();
    ASSERT_EQ(vm->passwordSet(), c.setBefore);
    dialogs.answerPin(c.answer);

    blockingWait(vm->changePassword());

    const auto asked = dialogs.callsOf(Kind::pin);
    // Stops the test here when the count is off, since the lines below index asked[0].
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].hint, currentTranslations().password().leaveBlankForUnlocked());
    EXPECT_FALSE(asked[0].hintIsError);
    EXPECT_FALSE(asked[0].digitsOnly);
    EXPECT_EQ(vm->passwordSet(), c.setAfter);
    EXPECT_EQ(f.value().passwordHash.has_value(), c.setAfter);
    if (c.setAfter) {
        EXPECT_EQ(f.value().passwordNum, c.digitsAfter);
    }
    // The mask has a fixed length: "1234" and "open sesame" both show four asterisks, so the
    // subtitle does not give away how long the password is.
    EXPECT_EQ(vm->passwordSubtitle(),
              c.setAfter ? QStringLiteral("****")
                         : currentTranslations().settings().passwordEntry().unlocked());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PasswordTest,
    ::testing::Values(PasswordCase{"digitsSet", false, QStringLiteral("1234"), true, true},
                      PasswordCase{"wordsSet", false, QStringLiteral("open sesame"), true, false},
                      PasswordCase{"emptyRemoves", true, QString(), false, false},
                      PasswordCase{"dismissedKeepsNone", false, std::nullopt, false, false},
                      PasswordCase{"dismissedKeepsSet", true, std::nullopt, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- device name ---

struct NameCase {
    const char* name;
    bool serverRunning;
    std::optional<QString> answer;
    // What is stored afterwards; none: the name stays as it was.
    std::optional<QString> stored;
    // True when the answer should lead to exactly one server start. The same name "Desk" restarts
    // nothing while the server runs, but starts it when it is stopped; blank, empty and dismissed
    // answers never do.
    bool restarts;
};

class DeviceNameTest : public SettingsPageViewModelTest,
                       public ::testing::WithParamInterface<NameCase> {};

// Runs one answer of the name dialog through changeDeviceName and checks storage, server and scan
// together. For "  Laptop " with the server running, the stored name and the server's alias both
// become "Laptop", starts grows by one and one scan is recorded.
TEST_P(DeviceNameTest, StoresAndRestartsOnlyWhenItMatters) {
    const NameCase& c = GetParam();
    blockingWait(f.settings().set(setting::alias, QStringLiteral("Desk")));
    if (c.serverRunning) f.startServer();
    // Read after the optional startServer, so the difference taken later counts only starts caused
    // by the dialog's answer.
    const int startsBefore = f.server->starts;
    auto vm = makeVm();
    dialogs.answerTextInput(c.answer);

    blockingWait(vm->changeDeviceName());

    const auto asked = dialogs.callsOf(Kind::textInput);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, currentTranslations().devices().deviceNameLabel());
    EXPECT_EQ(asked[0].initialValue, QStringLiteral("Desk"));
    EXPECT_EQ(f.value().deviceName, c.stored.value_or(QStringLiteral("Desk")));
    EXPECT_EQ(f.server->starts - startsBefore, c.restarts ? 1 : 0);
    if (c.restarts) {
        ASSERT_TRUE(f.container->serverProvider().value().has_value());
        // Dereferencing stored relies on the table: a row with restarts set must also give a
        // stored name.
        EXPECT_EQ(f.container->serverProvider().value()->alias, *c.stored);
        // The devices found before are dropped and looked for again, without the subnets.
        EXPECT_EQ(f.transfer.scans, QList<bool>{true});
    } else {
        // With the server running, zero stops shows it was left alone rather than stopped and
        // brought back.
        EXPECT_EQ(f.server->stops, 0);
        EXPECT_TRUE(f.transfer.scans.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DeviceNameTest,
    ::testing::Values(NameCase{"unchangedWhileRunning", true, QStringLiteral("Desk"), std::nullopt,
                               false},
                      NameCase{"unchangedWhileStopped", false, QStringLiteral("Desk"),
                               QStringLiteral("Desk"), true},
                      NameCase{"newNameTrimmed", true, QStringLiteral("  Laptop "),
                               QStringLiteral("Laptop"), true},
                      NameCase{"blankIgnored", false, QStringLiteral("   "), std::nullopt, false},
                      NameCase{"emptyIgnored", true, QString(), std::nullopt, false},
                      NameCase{"dismissed", false, std::nullopt, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The page may be gone by the time the person answers: the name they typed is still stored, and
// nothing of the page is touched.
TEST_F(SettingsPageViewModelTest, ANameAnsweredAfterThePageWentIsStillStored) {
    blockingWait(f.settings().set(setting::alias, QStringLiteral("Desk")));
    f.startServer();
    const int startsBefore = f.server->starts;
    // Declared before the task that waits on it, so it is destroyed after that task's handle.
    testing::Gate answered;
    dialogs.holdAnswersAt(&answered);
    dialogs.answerTextInput(QStringLiteral("Laptop"));
    auto vm = makeVm();
    // A QCoro task starts running at the call, so the dialog has been asked and is held at the
    // gate before the next line destroys the page.
    QCoro::Task<> changing = vm->changeDeviceName();
    vm.reset();
    answered.open();
    // The task finishes only after the gate opens, so the test runs the event loop until it is
    // ready instead of reading the settings at once.
    ASSERT_TRUE(waitUntil([&] { return changing.isReady(); }));
    EXPECT_EQ(f.value().deviceName, QStringLiteral("Laptop"));
    EXPECT_EQ(f.server->starts, startsBefore);
}

// --- port and discovery ---

QCoro::Task<std::optional<int>> answerNoPort() {
    co_return std::nullopt;
}

TEST_F(SettingsPageViewModelTest, PortDialogGetsTheGroupWithItsPortAndTheRange) {
    blockingWait(f.settings().set(setting::multicastGroup, QStringLiteral("224.0.0.167")));
    blockingWait(f.settings().set(setting::multicastPort, 5000));
    blockingWait(f.settings().set(setting::scanIpRange, QStringLiteral("192.168.0.1-99")));
    blockingWait(f.settings().set(setting::fullNetScan, false));
    // Empty until the hook runs, which lets the test tell a hook that was never called from one
    // called with default values.
    std::optional<NetworkSettingsArgs> seen;
    SettingsPageHooks hooks;
    hooks.networkSettings = [&seen](NetworkSettingsArgs args) {
        seen = args;
        return answerNoPort();
    };
    auto vm = makeVm(hooks);

    blockingWait(vm->changePortAndDiscovery());

    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->port, f.value().port);
    EXPECT_EQ(seen->multicastGroup, QStringLiteral("224.0.0.167:5000"));
    EXPECT_EQ(seen->scanIpRange, std::optional<QString>(QStringLiteral("192.168.0.1-99")));
    EXPECT_FALSE(seen->fullNetScan);
    // Cancelled: nothing restarts.
    EXPECT_EQ(f.server->stops, 0);
    // A missing restart can only be shown once its timer would have fired, so this waits the full
    // delay plus 200 ms of slack.
    testing::spin(SettingsPageViewModel::discoveryRestartDelayMs + 200);
    EXPECT_EQ(f.nearby->discoveryRestarts, 0);

    // With no multicast port stored, the group is passed on without a colon or a number.
    // networkSettingsArgs is static and works from a settings value alone, so no page action is
    // needed here.
    blockingWait(f.settings().set(setting::multicastPort, std::nullopt));
    EXPECT_EQ(SettingsPageViewModel::networkSettingsArgs(f.value()).multicastGroup,
              QStringLiteral("224.0.0.167"));
}

// The port is taken by value and so copied into the coroutine's frame. A lambda that is itself a
// coroutine keeps its captures in the lambda object instead, which may be gone when it resumes;
// the hooks therefore stay ordinary lambdas that call helpers like this one.
QCoro::Task<std::optional<int>> answerPort(int port) {
    co_return port;
}

TEST_F(SettingsPageViewModelTest, PortAnswerRestartsTheServerThenDiscoveryLater) {
    f.startServer();
    const int port = f.value().port;
    SettingsPageHooks hooks;
    // Confirmed without a change: the restart happens all the same.
    hooks.networkSettings = [port](NetworkSettingsArgs) { return answerPort(port); };
    auto vm = makeVm(hooks);

    blockingWait(vm->changePortAndDiscovery());

    EXPECT_EQ(f.server->stops, 1);
    // One start comes from startServer above and one from the restart.
    EXPECT_EQ(f.server->starts, 2);
    EXPECT_EQ(f.container->serverProvider().value()->port, port);
    // Discovery follows on a timer, not with the restart.
    EXPECT_EQ(f.nearby->discoveryRestarts, 0);
    EXPECT_TRUE(waitUntil([&] { return f.nearby->discoveryRestarts == 1; }));
}

// The settings must take the name and port the server ended up with, not the ones passed in. With
// normalise on, " Spaced " is stored as "Spaced", and 70000, which is above the highest TCP port
// 65535, is stored as 49284. The server was not started before, so this also covers a restart with
// nothing to stop.
TEST_F(SettingsPageViewModelTest, RestartStoresWhatTheServerTook) {
    f.server->normalise = true;
    auto vm = makeVm();

    blockingWait(vm->restartServerWithSettings(QStringLiteral(" Spaced "), 70000));

    EXPECT_EQ(f.value().deviceName, QStringLiteral("Spaced"));
    EXPECT_EQ(f.value().port, 49284);
}

TEST_F(SettingsPageViewModelTest, RestartKeepsTheNearbyListUntilTheServerIsUp) {
    Device found;
    found.ip = QStringLiteral("127.0.0.2");
    found.fingerprint = QStringLiteral("peer");
    // Puts one device in the list, so that finding it empty after the restart shows the restart
    // cleared it.
    f.nearby->registerDevice(found);
    auto vm = makeVm();

    blockingWait(vm->restartServerWithSettings());

    EXPECT_TRUE(f.nearby->value().devices.isEmpty());
}

struct FailureCase {
    const char* name;
    // Closed before the restart, or while it waits for the server to stop.
    bool closeBefore;
    bool closeDuring;
    bool snackBar;
};

class RestartFailureTest : public SettingsPageViewModelTest,
                           public ::testing::WithParamInterface<FailureCase> {};

// Makes the start half of a restart fail and checks who hears of it. The outcome for server and
// settings is the same in all three cases; only the snack bar depends on whether the page is still
// open when the failure arrives.
TEST_P(RestartFailureTest, ShowsTheErrorOnlyWhileThePageIsOpen) {
    const FailureCase& c = GetParam();
    f.startServer();
    const int portBefore = f.value().port;
    // Set after startServer, because the failure applies to the next start and would otherwise hit
    // that first one.
    f.server->failNextStart = QStringLiteral("Address already in use");
    auto vm = makeVm();
    if (c.closeBefore) vm->markClosed();
    testing::Gate stopping;
    // Holds the restart inside the server's stop, which opens a window in which the page can be
    // closed halfway through.
    if (c.closeDuring) f.server->slowStop = &stopping;

    bool done = false;
    // The lambda captures nothing and gets the page and the flag as parameters, which live in the
    // coroutine's frame. The caller can thus poll done while the restart is suspended, which
    // blockingWait would not allow.
    auto run = [](SettingsPageViewModel* page, bool* finished) -> QCoro::Task<> {
        auto restarting = page->restartServerWithSettings(std::nullopt, 53317);
        co_await std::move(restarting);
        *finished = true;
    };
    auto running = run(vm.get(), &done);
    if (c.closeDuring) {
        // Proves the restart is still waiting at the gate, so the page really is closed during it
        // and not after it.
        ASSERT_FALSE(done);
        vm->markClosed();
        stopping.open();
    }
    ASSERT_TRUE(waitUntil([&] { return done; }));

    const auto errors = dialogs.callsOf(Kind::errorSnackBar);
    ASSERT_EQ(errors.size(), c.snackBar ? 1u : 0u);
    if (c.snackBar) {
        EXPECT_EQ(errors[0].title,
                  QStringLiteral("The server could not start: Address already in use"));
    }
    // No server afterwards, and the settings keep what they held.
    EXPECT_FALSE(f.container->serverProvider().value().has_value());
    EXPECT_EQ(f.value().port, portBefore);
    // A failed restart must not trigger the new scan that follows a successful one.
    EXPECT_TRUE(f.transfer.scans.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(When, RestartFailureTest,
                         ::testing::Values(FailureCase{"open", false, false, true},
                                           FailureCase{"closedBefore", true, false, false},
                                           FailureCase{"closedDuring", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- autostart ---

QCoro::Task<bool> answerApplied(bool applied) {
    co_return applied;
}

// One flip of the autostart switch: the value asked for, how the system answers, whether the page
// is open, and whether an error is expected.
struct AutostartCase {
    const char* name;
    bool value;
    // none: no system service wired.
    std::optional<bool> applied;
    bool open;
    bool snackBar;
};

class AutostartTest : public SettingsPageViewModelTest,
                      public ::testing::WithParamInterface<AutostartCase> {};

// The wish is stored even when the system refuses it, and the system is asked even when the page
// is closed. An error appears only when the change failed and the page is open: offFailed shows
// one, failedClosed does not.
TEST_P(AutostartTest, StoresTheWishAndReportsAFailedSystemChange) {
    const AutostartCase& c = GetParam();
    // Stores the opposite first, so the final comparison can only pass if the switch really wrote
    // the value.
    blockingWait(f.settings().set(setting::autostart, !c.value));
    QList<bool> asked;
    SettingsPageHooks hooks;
    if (c.applied) {
        // The answer is copied out of the optional, while asked is captured by reference so the
        // test can read afterwards what the hook was given.
        hooks.applyAutoStart = [&asked, applied = *c.applied](bool enable) {
            asked << enable;
            return answerApplied(applied);
        };
    }
    auto vm = makeVm(hooks);
    if (!c.open) vm->markClosed();

    // Through the page's switch, which asks the system too.
    SettingSwitch* row = vm->property("autostart").value<SettingSwitch*>();
    ASSERT_TRUE(row);
    blockingWait(row->store(c.value));

    EXPECT_EQ(f.value().autostart, c.value);
    if (c.applied) {
        // The whole list is compared, so a second call to the system would fail the test as well.
        EXPECT_EQ(asked, QList<bool>{c.value});
    }
    const auto errors = dialogs.callsOf(Kind::errorSnackBar);
    ASSERT_EQ(errors.size(), c.snackBar ? 1u : 0u);
    if (c.snackBar) {
        EXPECT_EQ(errors[0].title, QStringLiteral("Failed to edit autostart"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AutostartTest,
                         ::testing::Values(AutostartCase{"onApplied", true, true, true, false},
                                           AutostartCase{"offFailed", false, false, true, true},
                                           AutostartCase{"onFailed", true, false, true, true},
                                           AutostartCase{"failedClosed", true, false, false, false},
                                           AutostartCase{"noService", true, std::nullopt, true,
                                                         false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- switches ---

struct SwitchCase {
    // The page's property of the switch.
    const char* name;
    // Pointer to the settings field behind the switch, which lets one test body read whichever
    // flag the row names.
    bool SettingsState::*stored;
};

class SwitchTest : public SettingsPageViewModelTest,
                   public ::testing::WithParamInterface<SwitchCase> {};

// Flips one switch and flips it back, checking the stored field and the row's own value each time.
TEST_P(SwitchTest, StoresTheSettingAndShowsIt) {
    const SwitchCase& c = GetParam();
    auto vm = makeVm();
    SettingSwitch* row = vm->property(c.name).value<SettingSwitch*>();
    ASSERT_TRUE(row) << c.name;
    EXPECT_FALSE(row->title().isEmpty());
    int refreshes = 0;
    QObject::connect(row, &SettingSwitch::changed, [&refreshes] { ++refreshes; });
    // Both values are read before the loop starts. If the flag begins as false the list is true,
    // false, so each request is a real change and the last one restores the starting value.
    for (const bool value : {!(f.value().*c.stored), f.value().*c.stored}) {
        row->request(value);
        // request() hands back nothing to await, so the stored value is polled through the event
        // loop.
        ASSERT_TRUE(waitUntil([&] { return f.value().*c.stored == value; })) << value;
        EXPECT_EQ(row->value(), value);
    }
    // At least one notification per flip; a lower bound leaves room for extra ones.
    EXPECT_GE(refreshes, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SwitchTest,
    ::testing::Values(SwitchCase{"closeToTray", &SettingsState::closeToTray},
                      SwitchCase{"gridView", &SettingsState::gridView},
                      SwitchCase{"filePreviews", &SettingsState::filePreviews},
                      SwitchCase{"deleteSaved", &SettingsState::deleteSaved},
                      SwitchCase{"overwriteExisting", &SettingsState::overwriteExisting},
                      SwitchCase{"uploadInfo", &SettingsState::uploadInfo},
                      SwitchCase{"hideUnpaired", &SettingsState::hideUnpaired},
                      SwitchCase{"blockUnpaired", &SettingsState::blockUnpaired}),
    [](const auto& info) { return std::string(info.param.name); });

// --- subtitles ---

TEST_F(SettingsPageViewModelTest, SubtitlesFollowTheStoredValues) {
    auto vm = makeVm();
    const auto& t = currentTranslations().settings();
    EXPECT_EQ(vm->languageSubtitle(), t.languageChoice().systemDefault());
    EXPECT_EQ(vm->themeSubtitle(), t.themeModes().system());
    EXPECT_EQ(vm->primaryColorSubtitle(), t.accentColor().dynamicColor());
    EXPECT_FALSE(vm->hasPrimaryColor());

    blockingWait(f.settings().set(setting::locale, AppLocale::de));
    blockingWait(f.settings().set(setting::themeMode, ThemeMode::dark));
    // The number is ARGB: alpha FF, red F4, green 44, blue 36. The page must give it back
    // unchanged, alpha included.
    blockingWait(f.settings().set(setting::primaryColor, QColor::fromRgba(0xFFF44336)));
    blockingWait(f.settings().set(setting::port, 53318));

    EXPECT_EQ(vm->languageSubtitle(), QStringLiteral("Deutsch"));
    EXPECT_EQ(vm->themeSubtitle(), t.themeModes().dark());
    EXPECT_EQ(vm->primaryColorSubtitle(), t.accentColor().custom());
    EXPECT_TRUE(vm->hasPrimaryColor());
    EXPECT_EQ(vm->primaryColor().rgba(), 0xFFF44336u);
    EXPECT_EQ(vm->portText(), QStringLiteral("53318"));
}

// --- theme ---

struct ThemeCase {
    const char* name;
    // None means the dialog was dismissed: the stored mode stays light and nothing is styled.
    std::optional<ThemeMode> chosen;
    // Closes the page after the mode is stored but before the styling step. The mode stays stored
    // and only the styling is dropped.
    bool closeBeforeStyle;
    ThemeMode stored;
    int styled;
};

class ThemeChoiceTest : public SettingsPageViewModelTest,
                        public ::testing::WithParamInterface<ThemeCase> {};

QCoro::Task<std::optional<ThemeMode>> answerTheme(std::optional<ThemeMode> mode) {
    co_return mode;
}

// Follows a theme choice through its two stages: storing the mode, which has happened by the time
// the call first suspends, and styling, which comes later and only if the page is still open.
TEST_P(ThemeChoiceTest, StoresTheModeThenStylesTheChromeWhileOpen) {
    const ThemeCase& c = GetParam();
    int styled = 0;
    std::optional<ThemeMode> offered;
    SettingsPageHooks hooks;
    hooks.themeModeDialog = [&offered, chosen = c.chosen](ThemeMode current) {
        offered = current;
        return answerTheme(chosen);
    };
    hooks.applySystemUiStyle = [&styled] { ++styled; };
    // Light is not among the modes the rows choose, so a stored dark or system can only come from
    // the dialog, and a dismissed dialog leaves light visible.
    blockingWait(f.settings().set(setting::themeMode, ThemeMode::light));
    auto vm = makeVm(hooks);

    bool done = false;
    auto run = [](SettingsPageViewModel* page, bool* finished) -> QCoro::Task<> {
        auto choosing = page->chooseThemeMode();
        co_await std::move(choosing);
        *finished = true;
    };
    // Runs at once up to its first real suspension, and the checks below look at exactly that
    // moment. Awaiting it to the end with blockingWait would skip past the window in which the
    // page is closed.
    auto running = run(vm.get(), &done);
    EXPECT_EQ(offered, std::optional<ThemeMode>(ThemeMode::light));
    EXPECT_EQ(f.value().themeMode, c.stored);
    // The chrome is styled only after the new theme has taken over.
    EXPECT_EQ(styled, 0);
    if (c.closeBeforeStyle) vm->markClosed();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(styled, c.styled);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ThemeChoiceTest,
    ::testing::Values(ThemeCase{"dark", ThemeMode::dark, false, ThemeMode::dark, 1},
                      ThemeCase{"system", ThemeMode::system, false, ThemeMode::system, 1},
                      ThemeCase{"darkThenClosed", ThemeMode::dark, true, ThemeMode::dark, 0},
                      ThemeCase{"dismissed", std::nullopt, false, ThemeMode::light, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- first start ---

struct PromptCase {
    const char* name;
    bool firstStart;
    Platform platform;
    AppLocale locale;
    // The answer to the confirm dialog: only true leads on to the language dialog, while false and
    // none (dismissed) both end there.
    std::optional<bool> answer;
    // Expected only with all three conditions met: first start, a desktop platform and a locale
    // other than English among those used here. handWritten, phone, tablet and notFirstStart each
    // miss one of them.
    bool asked;
    bool languageDialog;
};

class FirstStartPromptTest : public SettingsPageViewModelTest,
                             public ::testing::WithParamInterface<PromptCase> {};

// Stands in for the language dialog: it counts the call and finishes without suspending.
QCoro::Task<> countCall(int* calls) {
    ++*calls;
    co_return;
}

// Follows the first-start offer from pageStarted, which decides and uses up the flag, through
// firstFrameShown, which starts the delay, to the confirm dialog and possibly the language dialog.
TEST_P(FirstStartPromptTest, OffersTheLanguageDialogOnceOnDesktopsInMachineTranslations) {
    const PromptCase& c = GetParam();
    // Platform and locale must be in place before pageStarted, which decides by them. Being
    // locals, the guards undo both even when an ASSERT leaves the test early.
    PlatformGuard platform(c.platform);
    LocaleGuard locale(c.locale);
    PersistenceService::setFirstStart(c.firstStart);
    int languageDialogs = 0;
    SettingsPageHooks hooks;
    hooks.languageDialog = [&languageDialogs] { return countCall(&languageDialogs); };
    dialogs.answerConfirm(c.answer);
    auto vm = makeVm(hooks);

    const bool due = vm->pageStarted();
    EXPECT_EQ(due, c.asked);
    // Offered at most once per process, and the flag is left alone when it is not offered.
    EXPECT_EQ(PersistenceService::isFirstStart(), c.firstStart && !c.asked);
    // A second page gets no offer in any row: either the first page used up the flag, or the
    // condition that ruled out the offer still holds.
    EXPECT_FALSE(
        SettingsPageViewModel(settingsPageServices(*f.container), dialogs, {}).pageStarted());

    // Called in every row, so the rows without an offer also show that the first frame alone
    // prompts nothing.
    vm->firstFrameShown();
    if (c.asked) {
        ASSERT_TRUE(waitUntil([&] { return dialogs.count(Kind::confirm) == 1; }));
        const auto& t = currentTranslations().translation();
        EXPECT_EQ(dialogs.callsOf(Kind::confirm)[0].title, t.translatedByMachine());
        EXPECT_EQ(dialogs.callsOf(Kind::confirm)[0].text,
                  std::optional<QString>(t.improveTranslationHint()));
        if (c.languageDialog) {
            EXPECT_TRUE(waitUntil([&] { return languageDialogs == 1; }));
        }
    }
    // Waits past the delay again, so the exact counts below catch both a prompt that was not due
    // and a second one.
    testing::spin(SettingsPageViewModel::firstStartPromptDelayMs + 200);
    EXPECT_EQ(dialogs.count(Kind::confirm), c.asked ? 1 : 0);
    EXPECT_EQ(languageDialogs, c.languageDialog ? 1 : 0);
    // Rows that start with the flag set but get no offer, such as phone, leave it set, so it is
    // cleared for the tests that follow.
    PersistenceService::setFirstStart(false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstStartPromptTest,
    ::testing::Values(
        PromptCase{"desktopMachineYes", true, Platform::linux, AppLocale::de, true, true, true},
        PromptCase{"desktopMachineNo", true, Platform::windows, AppLocale::fr, false, true, false},
        PromptCase{"desktopMachineDismissed", true, Platform::macos, AppLocale::ja, std::nullopt,
                   true, false},
        PromptCase{"handWritten", true, Platform::linux, AppLocale::en, true, false, false},
        PromptCase{"phone", true, Platform::android, AppLocale::de, true, false, false},
        PromptCase{"tablet", true, Platform::ios, AppLocale::de, true, false, false},
        PromptCase{"notFirstStart", false, Platform::linux, AppLocale::de, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Closing the page after the first frame but before the delay has run out must cancel the prompt.
// No flag needs clearing at the end, because pageStarted returned true and thereby used it up.
TEST_F(SettingsPageViewModelTest, PromptIsDroppedWhenThePageClosesDuringTheWait) {
    PlatformGuard platform(Platform::linux);
    LocaleGuard locale(AppLocale::de);
    PersistenceService::setFirstStart(true);
    auto vm = makeVm();
    ASSERT_TRUE(vm->pageStarted());
    vm->firstFrameShown();
    vm->markClosed();
    testing::spin(SettingsPageViewModel::firstStartPromptDelayMs + 300);
    EXPECT_EQ(dialogs.count(Kind::confirm), 0);
}

}  // namespace
}  // namespace quendrel
