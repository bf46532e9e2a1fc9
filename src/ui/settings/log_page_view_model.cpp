/*
 * Feeds the log and information page with two row models, one for the network log and one for
 * facts about this device, and carries out the page's copy, clear and reset actions. Changes in
 * the services arrive as signals and lead to logChanged or infoChanged, whose slots refill the
 * rows. Platform readings come later from coroutines, so the information rows first appear with
 * placeholders. The page model can be destroyed during a wait, so its coroutines hold a QPointer
 * to it and check that before touching members again. m_mounted separately keeps messages from
 * appearing once the page has closed.
 */
#include "ui/settings/log_page_view_model.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QSysInfo>

#include "core/log/logger.h"
#include "core/platform/dialog_service.h"
#include "core/platform/platform.h"
#include "core/state/logs_notifier.h"
#include "core/state/network_state_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/transfer_hooks.h"
#include "core/store/persistence_service.h"
#include "core/util/detached.h"
#include "i18n/locale_settings.h"
#include "ui/common/server_failure_text.h"
#include "ui/dialogs/qml_dialog_service.h"
#include "ui/settings/receive_folder_guard.h"

namespace quendrel {

namespace {

const QString loggerName = QStringLiteral("Settings");

// The Linux case breaks out to the last return, which also gives a value outside the enumerators a
// name. Without a default label, a compiler with switch warnings can point out an enumerator added
// later.
QString osNameOf(Platform platform) {
    switch (platform) {
        case Platform::windows:
            return QStringLiteral("Windows");
        case Platform::macos:
            return QStringLiteral("macOS");
        case Platform::android:
            return QStringLiteral("Android");
        case Platform::ios:
            return QStringLiteral("iOS");
        case Platform::linux:
            break;
    }
    return QStringLiteral("Linux");
}

void putOnClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

}  // namespace

// Keeps plain pointers to both services, so they have to outlive every page model built from the
// result. Off the desktop the displays pointer is dropped even if one was passed, which makes
// readPlatformInfo skip that reading and the displays row fall back to the window metrics.
LogPageEnvironment LogPageEnvironment::current(DeviceInformation& deviceInformation,
                                               DisplayService* displays) {
    return LogPageEnvironment{
        .deviceInformation = &deviceInformation,
        .displays = isDesktop() ? displays : nullptr,
        .osName = osNameOf(checkPlatform()),
        .osVersion = QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() +
                     QLatin1Char(' ') + QSysInfo::kernelVersion() + QLatin1Char(')'),
        .localeName = QLocale::system().name(),
        .executablePath = QCoreApplication::applicationFilePath(),
    };
}

LogPageViewModel::LogPageViewModel(Services services, DialogService& dialogs,
                                   LogPageEnvironment environment, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_dialogs(dialogs),
      m_environment(std::move(environment)) {
    // These connections exist before the page can bind to the signals, and Qt runs slots in the
    // order they were connected. The rows are therefore already refilled when the page reacts to
    // logChanged and reads logEmpty again.
    connect(&services.logs, &LogsNotifier::changed, this, &LogPageViewModel::logChanged);
    // The rows follow what they show; the page reads them as they are.
    connect(this, &LogPageViewModel::logChanged, this, &LogPageViewModel::fillLogLines);
    connect(this, &LogPageViewModel::infoChanged, this, &LogPageViewModel::fillInfoRows);
    fillLogLines();
    fillInfoRows();
    // A rebuild of the rows reads the device information and the displays again.
    const auto rebuild = [this] {
        // New settings or addresses show at once with the last known platform readings. The
        // reading started next emits infoChanged a second time only if it brought something
        // different; infoChanged itself does not start a reading, so this cannot loop.
        emit infoChanged();
        startDetached(this, refreshPlatformInfo(), loggerName,
                      QStringLiteral("Reading the device information"));
    };
    connect(&services.settings, &HolderBase::changed, this, rebuild);
    connect(&services.networkState, &HolderBase::changed, this, rebuild);
    startDetached(this, refreshPlatformInfo(), loggerName,
                  QStringLiteral("Reading the device information"));
}

QString LogPageViewModel::title() const {
    return currentTranslations().systemInfo().networkLogAndInfo();
}
QString LogPageViewModel::emptyText() const {
    return currentTranslations().common().empty();
}
QString LogPageViewModel::copyLabel() const {
    return currentTranslations().systemInfo().copyInfo();
}
QString LogPageViewModel::clearLabel() const {
    return currentTranslations().actions().clear();
}
QString LogPageViewModel::resetLabel() const {
    return currentTranslations().actions().reset();
}

void LogPageViewModel::fillLogLines() {
    QList<QStringList> lines;
    for (const LogEntry& entry : m_services.logs.value()) {
        // The order of the two cells has to match the columns "prefix" and "content" that
        // m_logLines is created with.
        lines << QStringList{logLinePrefix(entry.timestamp), entry.log};
    }
    m_logLines.setRows(std::move(lines));
}

bool LogPageViewModel::logEmpty() const {
    return m_services.logs.value().isEmpty();
}

// Until the page has called setWindowMetrics this gives the initial values: "{size: {width: 0,
// height: 0}, devicePixelRatio: 1}".
QString LogPageViewModel::windowMetrics() const {
    return windowMetricsText(m_windowWidth, m_windowHeight, m_devicePixelRatio);
}

// An empty list and a missing list are different cases. On the page an empty list gives an empty
// value, while a copy replaces it with the window metrics. A missing list gives the window metrics
// in both, except for a copy that finishes after the page has closed, which gets an empty value.
QString LogPageViewModel::displaysValue(const std::optional<QList<DisplayInfo>>& displays,
                                        bool forCopy) const {
    if (displays && (!forCopy || !displays->isEmpty())) return displaysText(*displays);
    // No list (a phone, or it has not come or failed): what is known of the window.
    if (forCopy && !m_mounted) return QString();
    return windowMetrics();
}

// The order is relied on elsewhere: copyInfoToClipboard overwrites the entries at 5, 6 and 7
// (device information, displays, settings) by index. A block added or moved here needs those
// indexes changed as well.
QList<InfoBlock> LogPageViewModel::infoBlocks() const {
    const Translations& t = currentTranslations();
    const SettingsState& settings = m_services.settings.value();
    return {
        {t.devices().deviceNameLabel(), settings.deviceName},
        {t.systemInfo().ipLabel(), ipText(m_services.networkState.value().localIps)},
        {t.networkSettings().portLabel(), QString::number(settings.port)},
        {t.systemInfo().os(),
         osText(m_environment.osName, m_environment.osVersion, m_environment.localeName)},
        {t.systemInfo().commandLine(),
         commandLineText(m_environment.executablePath, m_services.appArguments)},
        {t.systemInfo().systemInfo(), deviceInformationText(m_deviceInformation)},
        {t.systemInfo().displays(), displaysValue(m_displays, false)},
        {t.settings().settings(), settingsText(settings)},
    };
}

void LogPageViewModel::fillInfoRows() {
    QList<QStringList> rows;
    for (const InfoBlock& block : infoBlocks()) rows << QStringList{block.label, block.value};
    m_infoRows.setRows(std::move(rows));
}

void LogPageViewModel::setWindowMetrics(double width, double height, double devicePixelRatio) {
    if (width == m_windowWidth && height == m_windowHeight &&
        devicePixelRatio == m_devicePixelRatio)
        return;
    m_windowWidth = width;
    m_windowHeight = height;
    m_devicePixelRatio = devicePixelRatio;
    // With a list of displays present the metrics are not part of the shown rows, so resizing the
    // window need not rebuild them.
    if (!m_displays) emit infoChanged();
}

void LogPageViewModel::markClosed() {
    m_mounted = false;
}

// A copy can finish after the page has closed, so both the page and the navigator must still be
// there for the message.
void LogPageViewModel::showCopied() {
    if (m_mounted && m_dialogs.navigatorMounted()) {
        m_dialogs.showInfoSnackBar(currentTranslations().inbox().copiedToClipboard());
    }
}

// Reads one source after the other and returns the values without storing them, so a refresh and a
// copy can share it. The check after the first wait has to come before m_environment is read
// again, because that member is gone with the page model. The empty result means just that; a
// source that is not there leaves its own field empty instead.
QCoro::Task<std::optional<LogPageViewModel::PlatformReadings>>
LogPageViewModel::readPlatformInfo() {
    const QPointer<LogPageViewModel> self(this);
    PlatformReadings readings;
    if (DeviceInformation* source = m_environment.deviceInformation) {
        auto reading = source->readDeviceInformation();
        readings.information = co_await std::move(reading);
        if (!self) co_return std::nullopt;
    }
    if (DisplayService* source = m_environment.displays) {
        auto reading = source->readDisplays();
        readings.displays = co_await std::move(reading);
        if (!self) co_return std::nullopt;
    }
    co_return readings;
}

QCoro::Task<> LogPageViewModel::refreshPlatformInfo() {
    const QPointer<LogPageViewModel> self(this);
    auto reading = readPlatformInfo();
    std::optional<PlatformReadings> readings = co_await std::move(reading);
    if (!self || !readings) co_return;
    auto& [information, displays] = *readings;
    // Ends without a signal when nothing visible changed, which spares the page a needless refill.
    // Comparing has_value first makes it valid to dereference m_displays in the last part: if the
    // new list exists there, the old one does too. It also tells a missing list from an empty one,
    // whose text is empty.
    if (information == m_deviceInformation && displays.has_value() == m_displays.has_value() &&
        (!displays || displaysText(*displays) == displaysText(*m_displays)))
        co_return;
    m_deviceInformation = std::move(information);
    m_displays = std::move(displays);
    emit infoChanged();
}

// The text is built from the notifier's entries, not from the rows, in the same form as the rows
// show it. An empty log puts an empty text on the clipboard.
void LogPageViewModel::copyLog() {
    putOnClipboard(logText(m_services.logs.value()));
    showCopied();
}

// The rows are not touched here; they follow through the notifier's changed signal.
void LogPageViewModel::clearLog() {
    m_services.logs.clearLogs();
}

void LogPageViewModel::copyInfo() {
    startDetached(this, copyInfoToClipboard(), loggerName,
                  QStringLiteral("Copying the information"));
}

QCoro::Task<> LogPageViewModel::copyInfoToClipboard() {
    const QPointer<LogPageViewModel> self(this);
    // Rows 1 to 5 as they were shown when the copy was asked for.
    QList<InfoBlock> blocks = infoBlocks();
    auto reading = readPlatformInfo();
    const std::optional<PlatformReadings> readings = co_await std::move(reading);
    if (!self || !readings) co_return;
    // Indexes 5 to 7 are the sixth to eighth blocks of infoBlocks. They are taken from the fresh
    // reading and the current settings, without storing the reading in the page model. If the page
    // closed meanwhile but the model still exists, the copy is completed and showCopied stays
    // silent.
    blocks[5].value = deviceInformationText(readings->information);
    blocks[6].value = displaysValue(readings->displays, true);
    blocks[7].value = settingsText(m_services.settings.value());
    putOnClipboard(infoText(blocks));
    showCopied();
}

void LogPageViewModel::resetAppData() {
    startDetached(this, runResetAppData(), loggerName, QStringLiteral("Resetting the app"));
}

QCoro::Task<> LogPageViewModel::runResetAppData() {
    const QPointer<LogPageViewModel> self(this);
    const Translations& t = currentTranslations();
    QString title = t.settings().resetSettingsQuestion();
    std::optional<QString> text = t.settings().resetWarning();
    auto asking = m_dialogs.confirm(title, text);
    const std::optional<bool> answer = co_await std::move(asking);
    // A dialog closed without an answer gives an empty optional, which differs from true and so
    // counts as a refusal.
    if (!self || !m_mounted || answer != true) co_return;
    // From here on the reset works on these local references, because the page may close and its
    // model be destroyed while the steps wait. Once confirmed, the reset does not depend on the
    // page; only the error message at the end does.
    const Services services = m_services;
    DialogService& dialogs = m_dialogs;
    // Nothing may still be written into the folder while it goes.
    auto stopping = services.server.stopServer();
    co_await std::move(stopping);
    PersistenceService& persistence = services.persistence;
    const QString defaultFolder = persistence.defaultUploadPath();
    // The stored path has to be read before persistence.clear() removes it. Without a stored value
    // the default folder is the one considered for deletion.
    const QString folder = persistence.store()
                               .getString(QLatin1String(setting::uploadPath.key))
                               .value_or(defaultFolder);
    if (mayDeleteReceiveFolder(folder, defaultFolder)) {
        QDir(folder).removeRecursively();  // whatever cannot go stays; the reset goes on
    } else {
        Logger(loggerName)
            .warning(QStringLiteral("Reset: the receive folder %1 is not the app's own; it is kept")
                         .arg(folder));
    }
    // The Inbox lists nothing of what went with the folder.
    auto forgetting = services.history.clearEntries();
    co_await std::move(forgetting);
    auto clearing = persistence.clear();
    co_await std::move(clearing);
    // The device stays reachable with the settings it runs on until the next start.
    try {
        auto starting = services.server.startServerFromSettings();
        co_await std::move(starting);
    } catch (const std::exception& e) {
        // A failed start is reported if the page is still open, and the announcement below is
        // skipped either way.
        if (self && self->m_mounted && dialogs.navigatorMounted()) {
            dialogs.showErrorSnackBar(serverFailureText(e));
        }
        co_return;
    }
    auto announcing = services.transfer.refreshAndAnnounce();
    co_await std::move(announcing);
}

// The page model lives in this coroutine's frame, so the pointer given to the dialog stays valid
// until the page's task completes, and the model is destroyed right after. Work started from the
// page may still be waiting then, which is why the coroutines above check their QPointer.
QCoro::Task<> showLogPage(QmlDialogService& dialogs, LogPageViewModel::Services services,
                          LogPageEnvironment environment) {
    LogPageViewModel vm(services, dialogs, std::move(environment));
    auto showing = dialogs.logPage(&vm);
    co_await std::move(showing);
}

}  // namespace quendrel
