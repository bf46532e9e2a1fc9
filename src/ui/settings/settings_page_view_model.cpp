/*
 * Backs one opening of the settings page. Titles and subtitles are read from the settings state
 * and the current translations at call time, so valuesChanged and textsChanged are what bring the
 * page up to date. A tap goes through an open or edit method, which starts a coroutine that asks
 * by dialog or hook, stores the answer and, for the name and the port, restarts the server. Such a
 * coroutine can outlive the view model, so what it needs after a wait is held in locals, and the
 * object itself is reached only through a QPointer tested again. The first-start prompt needs
 * pageStarted() before firstFrameShown(), with m_promptDue carrying the decision between them.
 */
#include "ui/settings/settings_page_view_model.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "core/platform/dialog_service.h"
#include "core/platform/platform.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/transfer_hooks.h"
#include "core/store/persistence_service.h"
#include "core/util/detached.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_provider.h"
#include "translations.h"
#include "ui/common/server_failure_text.h"
#include "ui/settings/settings_labels.h"

namespace quendrel {

namespace {

const QString loggerName = QStringLiteral("Settings");

QCoro::Task<> restartDiscoveryOf(NearbyDevicesNotifier& nearby) {
    auto restarting = nearby.restartDiscovery();
    co_await std::move(restarting);
}

// The hook is taken by value so that the coroutine frame owns it: when it is a lambda coroutine,
// its captures live in the function object and must last until the task ends, even if the page's
// own copy is gone by then.
QCoro::Task<> runHook(std::function<QCoro::Task<>()> hook) {
    if (!hook) co_return;
    auto running = hook();
    co_await std::move(running);
}

}  // namespace

SettingsPageViewModel::SettingsPageViewModel(Services services, DialogService& dialogs,
                                             SettingsPageHooks hooks,
                                             const TranslationProvider* translations,
                                             QObject* parent)
    : QObject(parent),
      m_services(services),
      m_dialogs(dialogs),
      m_hooks(std::move(hooks)),
      m_desktop(isDesktop()) {
    // The switches already exist here, because their member initializers ran before this body.
    connect(&services.settings, &HolderBase::changed, this, &SettingsPageViewModel::valuesChanged);
    connect(&services.server, &HolderBase::changed, this, &SettingsPageViewModel::valuesChanged);
    // Without a provider the titles still come out in the current language when read, but nothing
    // here announces a locale change.
    if (translations) {
        connect(translations, &TranslationProvider::changed, this, [this] {
            emit textsChanged();
            // The language and theme names are texts too.
            emit valuesChanged();
        });
    }
}

const SettingsState& SettingsPageViewModel::settings() const {
    return m_services.settings.value();
}

bool SettingsPageViewModel::mirrorTrayIcon() const {
    return checkPlatform() == Platform::windows;
}

QString SettingsPageViewModel::title() const {
    return currentTranslations().settings().settings();
}
QString SettingsPageViewModel::colorsAndUiTitle() const {
    return currentTranslations().settings().cards().colorsAndUi();
}
QString SettingsPageViewModel::applicationTitle() const {
    return currentTranslations().settings().cards().application();
}
QString SettingsPageViewModel::receivingTitle() const {
    return currentTranslations().inbox().inbox();
}
QString SettingsPageViewModel::sendingTitle() const {
    return currentTranslations().uploadResults().upload();
}
QString SettingsPageViewModel::networkTitle() const {
    return currentTranslations().settings().cards().network();
}
QString SettingsPageViewModel::languageTitle() const {
    return currentTranslations().settings().language();
}
QString SettingsPageViewModel::themeTitle() const {
    return currentTranslations().settings().theme();
}
QString SettingsPageViewModel::primaryColorTitle() const {
    return currentTranslations().settings().primaryColorLabel();
}
QString SettingsPageViewModel::passwordTitle() const {
    return currentTranslations().password().password();
}
QString SettingsPageViewModel::deviceNameTitle() const {
    return currentTranslations().devices().deviceNameLabel();
}
QString SettingsPageViewModel::portTitle() const {
    return currentTranslations().networkSettings().portAndDiscovery();
}
QString SettingsPageViewModel::logTitle() const {
    return currentTranslations().systemInfo().networkLogAndInfoLower();
}

QString SettingsPageViewModel::languageSubtitle() const {
    // No stored locale means the system's language is followed, which is a state of its own and
    // not the name of that language.
    const std::optional<AppLocale> locale = settings().locale;
    if (!locale) return currentTranslations().settings().languageChoice().systemDefault();
    return localeDisplayName(*locale);
}

QString SettingsPageViewModel::themeSubtitle() const {
    return themeModeLabel(settings().themeMode);
}

QString SettingsPageViewModel::primaryColorSubtitle() const {
    const auto& accent = currentTranslations().settings().accentColor();
    return hasPrimaryColor() ? accent.custom() : accent.dynamicColor();
}

QString SettingsPageViewModel::passwordSubtitle() const {
    const auto& entry = currentTranslations().settings().passwordEntry();
    return passwordSet() ? entry.maskedPassword() : entry.unlocked();
}

// QCoro tasks start eagerly, so the task has already run to its first suspension when it arrives
// here; this hands over the rest, with `what` as the text that describes it.
void SettingsPageViewModel::startStore(QCoro::Task<> task, const char* what) {
    startDetached(this, std::move(task), loggerName, QString::fromUtf8(what));
}

// Runs from the default member initializers of the switches, so m_services has to stay declared
// before them. The row is a child of the page and is deleted with it.
SettingSwitch* SettingsPageViewModel::makeSwitch(const Setting<bool>& setting,
                                                 SettingSwitch::Title title,
                                                 SettingSwitch::Store store) {
    auto* row =
        new SettingSwitch(setting, m_services.settings, std::move(title), std::move(store), this);
    // The row itself listens only to the settings, so a locale change has to be passed on for its
    // title to be read again.
    connect(this, &SettingsPageViewModel::textsChanged, row, &SettingSwitch::changed);
    return row;
}

void SettingsPageViewModel::openLanguage() {
    // A tap that still arrives after markClosed() opens nothing; the other entries below begin
    // with the same test.
    if (!m_shown) return;
    startStore(runHook(m_hooks.languageDialog), "Opening the language dialog");
}
void SettingsPageViewModel::openTheme() {
    if (!m_shown) return;
    startStore(chooseThemeMode(), "Choosing the theme");
}
void SettingsPageViewModel::openAccentColor() {
    if (!m_shown) return;
    startStore(chooseAccentColor(), "Choosing the accent colour");
}
void SettingsPageViewModel::editPassword() {
    if (!m_shown) return;
    startStore(changePassword(), "Changing the password");
}
void SettingsPageViewModel::editDeviceName() {
    if (!m_shown) return;
    startStore(changeDeviceName(), "Changing the device name");
}
void SettingsPageViewModel::editPortAndDiscovery() {
    if (!m_shown) return;
    startStore(changePortAndDiscovery(), "Changing the port and discovery");
}
void SettingsPageViewModel::openLog() {
    if (!m_shown) return;
    startStore(runHook(m_hooks.logPage), "Opening the log page");
}

QCoro::Task<> SettingsPageViewModel::changeAutostart(bool value) {
    const QPointer<SettingsPageViewModel> self(this);
    DialogService& dialogs = m_dialogs;
    // Copied before the first wait, since m_hooks goes away with the page; the system is then
    // still told of a change whose page was closed meanwhile.
    const auto apply = m_hooks.applyAutoStart;
    auto storing = m_services.settings.set(setting::autostart, value);
    co_await std::move(storing);
    if (!apply) co_return;
    auto applying = apply(value);
    const bool applied = co_await std::move(applying);
    // The stored wish stays as the person set it either way.
    if (!applied && self && self->m_shown) {
        dialogs.showErrorSnackBar(QStringLiteral("Failed to edit autostart"));
    }
}

// Touches no member after the dialog's wait, so an answer is stored even when the page has gone.
QCoro::Task<> SettingsPageViewModel::changePassword() {
    SettingsNotifier& settings = m_services.settings;
    const QString hint = currentTranslations().password().leaveBlankForUnlocked();
    auto asking = m_dialogs.pin(hint, false, false);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer) co_return;
    // A blank answer becomes no password at all, while a dismissed dialog has already returned
    // above and leaves the old one. The answer is not trimmed, so a single space counts as a
    // password.
    std::optional<QString> password;
    if (!answer->isEmpty()) password = *answer;
    auto storing = settings.setPassword(password);
    co_await std::move(storing);
}

// Stores the trimmed name and restarts the server under it. Dismissing the dialog or entering only
// spaces changes nothing.
QCoro::Task<> SettingsPageViewModel::changeDeviceName() {
    const QPointer<SettingsPageViewModel> self(this);
    // The page may be gone once the dialog answers; what comes after reaches only these.
    const Services services = m_services;
    SettingsNotifier& settings = services.settings;
    const QString current = settings.value().deviceName;
    const QString title = deviceNameTitle();
    auto asking = m_dialogs.textInput(title, current);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer) co_return;
    const QString alias = answer->trimmed();
    if (alias.isEmpty()) co_return;
    // With the server stopped, confirming the same name goes on and starts it: "Desk" entered over
    // "Desk" ends here only while the server runs.
    const bool running = services.server.value().has_value();
    // An unchanged name of a running server has nothing to tell the peers.
    if (alias == current && running) co_return;
    auto storing = settings.set(setting::alias, alias);
    co_await std::move(storing);
    // The name is stored by now; without the page only the restart is left out.
    if (!self) co_return;
    const std::optional<QString> newAlias = alias;
    const std::optional<int> samePort;
    auto restarting = self->restartServerWithSettings(newAlias, samePort);
    co_await std::move(restarting);
}

// Joins group and port into the one text the dialog edits: group "g" with port 5000 gives
// "g:5000", and without a port just "g".
NetworkSettingsArgs SettingsPageViewModel::networkSettingsArgs(const SettingsState& s) {
    NetworkSettingsArgs args;
    args.port = s.port;
    args.multicastGroup = s.multicastGroup;
    if (s.multicastPort)
        args.multicastGroup += QLatin1Char(':') + QString::number(*s.multicastPort);
    args.multicastScan = s.multicastScan;
    args.scanIpRange = s.scanIpRange;
    args.fullNetScan = s.fullNetScan;
    return args;
}

// The dialog stores its own values and returns the port, so what remains here is to put them into
// force: first the server, then discovery.
QCoro::Task<> SettingsPageViewModel::changePortAndDiscovery() {
    const QPointer<SettingsPageViewModel> self(this);
    const auto dialog = m_hooks.networkSettings;
    if (!dialog) co_return;
    NearbyDevicesNotifier& nearby = m_services.nearby;
    const NetworkSettingsArgs args = networkSettingsArgs(settings());
    auto asking = dialog(args);
    const std::optional<int> port = co_await std::move(asking);
    if (!port) co_return;
    // If the page has gone the server is not restarted, but the discovery restart below is still
    // scheduled.
    if (self) {
        const std::optional<QString> sameAlias;
        const std::optional<int> newPort = port;
        auto restarting = self->restartServerWithSettings(sameAlias, newPort);
        co_await std::move(restarting);
    }
    // The listener picks up the group and port stored by the dialog.
    QTimer::singleShot(discoveryRestartDelayMs, &nearby, [&nearby] {
        startDetached(&nearby, restartDiscoveryOf(nearby), loggerName,
                      QStringLiteral("Restarting discovery"));
    });
}

// Both parameters are by value, so they stay valid in the coroutine frame across the waits. A
// failure of the stop, the start or the storing ends in the catch block and does not reach the
// caller, which lets changePortAndDiscovery() go on to its timer.
QCoro::Task<> SettingsPageViewModel::restartServerWithSettings(std::optional<QString> alias,
                                                               std::optional<int> port) {
    const QPointer<SettingsPageViewModel> self(this);
    const Services services = m_services;
    DialogService& dialogs = m_dialogs;
    SettingsNotifier& settings = services.settings;
    // Read before the stop, so a settings change made during the waits does not alter this start.
    const QString useAlias = alias.value_or(settings.value().deviceName);
    const int usePort = port.value_or(settings.value().port);
    try {
        ServerNotifier& server = services.server;
        auto stopping = server.stopServer();
        co_await std::move(stopping);
        auto starting = server.startServer(useAlias, usePort);
        const std::optional<ServerState> started = co_await std::move(starting);
        // When no state comes back the settings keep their values, yet the device list is still
        // cleared and scanned anew.
        if (started) {
            // The server trims the name and replaces what it cannot use; the settings follow.
            auto storingAlias = settings.set(setting::alias, started->alias);
            co_await std::move(storingAlias);
            auto storingPort = settings.set(setting::port, started->port);
            co_await std::move(storingPort);
            if (self && self->m_shown) emit self->valuesChanged();
        }
        // Cleared before the scan starts, so that devices the scan finds are not wiped again.
        // After an exception neither happens and the old list stays.
        services.nearby.clearNearbyDevices();
        startDetached(&services.nearby, services.transfer.scanNetwork(true), loggerName,
                      QStringLiteral("Scanning after the server restart"));
    } catch (const std::exception& e) {
        if (self && self->m_shown) dialogs.showErrorSnackBar(serverFailureText(e));
    }
}

QCoro::Task<> SettingsPageViewModel::chooseThemeMode() {
    const QPointer<SettingsPageViewModel> self(this);
    const auto dialog = m_hooks.themeModeDialog;
    if (!dialog) co_return;
    auto asking = dialog(settings().themeMode);
    const std::optional<ThemeMode> mode = co_await std::move(asking);
    // Storing is done by a member, so a mode chosen after the page is destroyed is dropped.
    if (!mode || !self) co_return;
    auto choosing = self->onThemeModeChosen(mode);
    co_await std::move(choosing);
}

// Without a mode nothing is stored, but the wait and the restyling still take place.
QCoro::Task<> SettingsPageViewModel::onThemeModeChosen(std::optional<ThemeMode> mode) {
    const QPointer<SettingsPageViewModel> self(this);
    const auto applyStyle = m_hooks.applySystemUiStyle;
    if (mode) {
        auto storing = m_services.settings.set(setting::themeMode, *mode);
        co_await std::move(storing);
    }
    // The chrome reads the brightness of the theme now in force, which takes a moment to
    // replace the old one.
    auto waiting = QCoro::sleepFor(std::chrono::milliseconds(systemUiStyleDelayMs));
    co_await std::move(waiting);
    if (self && self->m_shown && applyStyle) applyStyle();
}

// Only passes on the starting colour, none when no custom one is set; there is no result to store
// afterwards.
QCoro::Task<> SettingsPageViewModel::chooseAccentColor() {
    const auto dialog = m_hooks.accentColorDialog;
    if (!dialog) co_return;
    const std::optional<QColor> initial = settings().primaryColor;
    auto showing = dialog(initial);
    co_await std::move(showing);
}

bool SettingsPageViewModel::firstStartPromptDue(bool firstStart, bool desktop,
                                                const QString& marker) {
    // A translation that names a writer rules the prompt out, as does any start that is not the
    // first or not on a desktop.
    return firstStart && desktop && marker.isEmpty();
}

bool SettingsPageViewModel::pageStarted() {
    const QString marker = currentTranslations().translation().writtenBy();
    if (!firstStartPromptDue(PersistenceService::isFirstStart(), m_desktop, marker)) return false;
    // Cleared before the prompt is seen, so closing the page early does not bring it back at the
    // next opening. When the prompt is not due, the flag is left untouched here.
    PersistenceService::setFirstStart(false);
    m_promptDue = true;
    return true;
}

void SettingsPageViewModel::firstFrameShown() {
    if (!m_promptDue) return;
    // Reset before the start, so a second call does not offer the prompt again.
    m_promptDue = false;
    startStore(runFirstStartPrompt(), "Offering the language dialog");
}

QCoro::Task<> SettingsPageViewModel::runFirstStartPrompt() {
    const QPointer<SettingsPageViewModel> self(this);
    DialogService& dialogs = m_dialogs;
    auto waiting = QCoro::sleepFor(std::chrono::milliseconds(firstStartPromptDelayMs));
    co_await std::move(waiting);
    // The page may close during either wait, so it is tested here and again after the answer.
    if (!self || !self->m_shown) co_return;
    const auto& texts = currentTranslations().translation();
    const QString title = texts.translatedByMachine();
    const std::optional<QString> text = texts.improveTranslationHint();
    auto asking = dialogs.confirm(title, text);
    const std::optional<bool> answer = co_await std::move(asking);
    // A dismissed question has no value and counts as a no.
    if (!answer.value_or(false) || !self || !self->m_shown) co_return;
    const auto languageDialog = self->m_hooks.languageDialog;
    auto opening = runHook(languageDialog);
    co_await std::move(opening);
}

}  // namespace quendrel
