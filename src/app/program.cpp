#include "app/program.h"

#include <functional>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSysInfo>
#include <QTimer>

#include "app/view_model_services.h"
#include "core/log/logger.h"
#include "core/platform/auto_start.h"
#include "core/platform/auto_start_factory.h"
#include "core/platform/device_information.h"
#include "core/platform/dialog_service.h"
#include "core/platform/display_service.h"
#include "core/platform/firewall_rules.h"
#include "core/platform/platform.h"
#include "core/platform/qprocess_runner.h"
#include "core/state/network_state_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/state_container.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "core/util/detached.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_provider.h"
#include "net/receive/file_saver.h"
#include "net/server_wiring.h"
#include "net/transfer_network.h"
#include "ui/about/about_page_view_model.h"
#include "ui/app/app_lifecycle.h"
#include "ui/app/app_shell.h"
#include "ui/app/logind_inhibitor.h"
#include "ui/app/power_events.h"
#include "ui/app/toolkit_translator.h"
#include "ui/common/engine_singleton.h"
#include "ui/common/server_failure_text.h"
#include "ui/common/thumbnail_provider.h"
#include "ui/common/ui_texts.h"
#include "ui/devices/devices_tab_view_model.h"
#include "ui/dialogs/qml_dialog_service.h"
#include "ui/home/home_view_model.h"
#include "ui/inbox/clipboard_share_sheet.h"
#include "ui/inbox/inbox_tab_view_model.h"
#include "ui/inbox/receive_presenter.h"
#include "ui/pairing/pairing_actions.h"
#include "ui/send/receivers_view_model.h"
#include "ui/send/scan_controller.h"
#include "ui/send/send_presenter.h"
#include "ui/send/send_tab_view_model.h"
#include "ui/settings/log_page_view_model.h"
#include "ui/settings/settings_page_hooks.h"
#include "ui/settings/settings_page_view_model.h"
#include "ui/theme/dynamic_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/window/window_geometry_service.h"
#include "ui/window/window_relay.h"

namespace quendrel {

namespace {

DeviceInfo rawDeviceInfo() {
    const Platform platform = checkPlatform();
    if (platform == Platform::windows)
        return DeviceInfo{DeviceType::windows, QStringLiteral("Windows")};
    const DeviceType type = platform == Platform::macos ? DeviceType::mac : DeviceType::linux;
    return DeviceInfo{type, QSysInfo::prettyProductName()};
}

ContainerOverrides programOverrides(PersistenceService& persistence, DialogService& dialogs,
                                    WindowControl& window, ImageCache& images,
                                    const QStringList& arguments, TransferNetworkOptions network,
                                    ReceiveReports& receiveReports) {
    ContainerOverrides overrides;
    overrides.persistence = &persistence;
    overrides.dialogs = &dialogs;
    overrides.deviceRawInfo = rawDeviceInfo();
    overrides.appArguments = arguments;
    overrides.dynamicColors = getDynamicColors();
    overrides.window = &window;
    overrides.imageCache = &images;
    network.receiveReports = &receiveReports;
    TransferNetworkOptions presented = network;
    presented.sendPresentation = [](StateContainer& c) -> std::unique_ptr<SendPresentation> {
        StateContainer* container = &c;
        return std::make_unique<SendPresenter>(SendPresenter::Services{
            .dialogs = c.dialogService(),
            .settings = c.settingsProvider(),
            .selectedFiles = c.selectedFilesProvider(),
            .addFilesAction = [container] { return container->addFilesAction(); },
        });
    };
    installTransferNetwork(overrides, presented);
    return overrides;
}

bool startsHidden(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("/startup")) ||
           arguments.contains(QStringLiteral("-startup"));
}

constexpr int autoStartSyncDelayMs = 3000;

// Each removal is logged as it happens; the list is of use to nobody here.
QCoro::Task<> removeLeftovers(QString receiveFolder) {
    auto removing = removeLeftoverTemporaryFiles(std::move(receiveFolder));
    co_await std::move(removing);
}

// The rest of start-up, once the first frame is up. A server that cannot
// start becomes a toast; the home shell then offers a restart. `afterFirstScan` runs once the
// first scan is over.
QCoro::Task<> postStartInit(StateContainer& container, DialogService& dialogs, HomeViewModel& home,
                            AppLifecycle& lifecycle, PowerEvents& power,
                            std::function<void()> afterFirstScan) {
    container.changeTab(HomeTab::send);
    container.networkStateProvider().refresh();
    // What uploads cut short by a crash or a kill left behind; the writes of this
    // run's server are spared, so the server need not wait for it.
    startDetached(&container, removeLeftovers(container.settingsProvider().value().uploadPath),
                  QStringLiteral("Init"), QStringLiteral("Removing leftover temporary files"));
    try {
        co_await container.serverProvider().startServerFromSettings();
    } catch (const std::exception& e) {
        if (dialogs.navigatorMounted()) dialogs.showErrorSnackBar(serverFailureText(e));
    }
    home.markInitialised();
    lifecycle.watchPower(power);
    // Announcement, paired devices and the configured range; the subnets only when asked.
    co_await container.transferHooks().scanNetwork(true);
    if (afterFirstScan) afterFirstScan();
}

QCoro::Task<> applyAutoStartSetting(AutoStart& autoStart, bool enable) {
    // Its result only matters to the settings page, which reports a failure itself.
    auto applying = autoStart.applyAutoStart(enable);
    co_await std::move(applying);
}

// One opening of the settings page, with a state of its own that goes with it.
QCoro::Task<> showSettingsPage(SettingsPageViewModel::Services services, QmlDialogService& dialogs,
                               SettingsPageHooks hooks, const TranslationProvider* translations) {
    QPointer<SettingsPageViewModel> vm =
        new SettingsPageViewModel(services, dialogs, std::move(hooks), translations, &dialogs);
    auto showing = dialogs.settingsPage(vm);
    co_await std::move(showing);
    if (vm) vm->deleteLater();
}

}  // namespace

// In the order they need each other; they go in the opposite order.
struct Program::Parts {
    // Made before the container, which hands them to whatever asks the person something or
    // brings the window to the front.
    QmlDialogService dialogs;
    WindowRelay windowRelay;
    ReceivePresenter receivePresenter{dialogs, windowRelay};
    std::shared_ptr<ThumbnailCache> thumbnails = std::make_shared<ThumbnailCache>();
    StateContainer container;
    // Every change of the local addresses, the first reading included, restarts discovery.
    NetworkStateWatcher networkWatcher{container.networkStateProvider(),
                                       container.nearbyDevicesProvider()};
    WindowGeometryService geometry;
    AppLifecycle lifecycle;
    TranslationProvider translations;
    HomeViewModel home{homeServices(container), dialogs};
    DevicesTabViewModel devices{devicesServices(container), dialogs};
    ClipboardShareSheet shareSheet{dialogs};
    InboxTabViewModel inbox{inboxServices(container), dialogs, &translations};
    UiTexts texts{translations};
    SendTabViewModel sendTab{sendTabServices(container), dialogs, translations};
    ThemeController theme{container.settingsProvider(), container.dynamicColorsProvider()};
    AppShell shell{[this] { lifecycle.quit(); }};
    ReceiversViewModel receivers{receiversServices(container),
                                 [this] { return dialogs.helpPage(); }, &translations};
    ScanController scan{container.nearbyDevicesProvider(), container.transferHooks()};
    ToolkitTranslator toolkitTexts;
    SystemDeviceInformation deviceInformation;
    ScreenDisplayService displays;
    // The version as the build set it (main.cpp), without a build number.
    AboutPageViewModel about{[]() -> QCoro::Task<std::optional<QString>> {
                                 std::optional<QString> version =
                                     QCoreApplication::applicationVersion();
                                 co_return version;
                             },
                             &translations};
    QQmlApplicationEngine engine;
    PowerEvents power;
    QProcessRunner processes;
    FirewallRules firewall{processes, QCoreApplication::applicationFilePath()};
    std::unique_ptr<AutoStart> autoStart = makeAutoStart();

    // The log and information page, on a model of its own for each opening.
    QCoro::Task<> openLogPage() {
        return showLogPage(dialogs, logPageServices(container),
                           LogPageEnvironment::current(deviceInformation, &displays));
    }

    InboxActionContext inboxHooks() {
        InboxActionContext hooks;
        hooks.shareSheet = &shareSheet;
        hooks.saveToSheet = [this] { return dialogs.saveToSheet(container.settingsProvider()); };
        return hooks;
    }

    SettingsPageHooks settingsHooks() {
        SettingsPageHooks hooks;
        hooks.themeModeDialog = [this](ThemeMode current) {
            return dialogs.themeModeDialog(current);
        };
        hooks.accentColorDialog = [this](std::optional<QColor> initial) {
            return dialogs.accentColorDialog(container.settingsProvider(), initial);
        };
        hooks.networkSettings = [this](NetworkSettingsArgs args) {
            return dialogs.networkSettings(std::move(args), container.settingsProvider(), firewall);
        };
        hooks.languageDialog = [this] {
            return dialogs.languageDialog(container.settingsProvider());
        };
        hooks.logPage = [this] { return openLogPage(); };
        hooks.applyAutoStart = [this](bool enable) { return autoStart->applyAutoStart(enable); };
        // Qt 6.4 has no way to ask a Linux desktop for a dark title bar, so nothing follows the
        // theme beyond the window's own content.
        return hooks;
    }

    Parts(PersistenceService& persistence, const QStringList& arguments,
          const TransferNetworkOptions& network)
        : container(programOverrides(persistence, dialogs, windowRelay, *thumbnails, arguments,
                                     network, receivePresenter)),
          geometry(persistence, &WindowGeometryService::screenSizes,
                   QGuiApplication::platformName() != QLatin1String("wayland")),
          lifecycle(lifecycleServices(container), geometry,
                    std::make_unique<LogindInhibitor>(
                        QStringLiteral("Telling the other devices that this one leaves"))) {
        // The server, the registry and the send sessions need each other; the server starts
        // only after this.
        attachServerPeers(container);
        windowRelay.attach(&lifecycle.windows());
        dialogs.setPairingActions(pairingActions(container));
        dialogs.setLanguageHooks(LanguageDialogHooks{[this] { lifecycle.tray().initTray(); }, {}});
        inbox.setActionHooks(inboxHooks());
        inbox.setHideSnackBar([this] { dialogs.hideSnackBar(); });
        home.setAboutPageOpener([this] { return dialogs.aboutPage(); });
        home.setOpenSettings([this] {
            return showSettingsPage(settingsPageServices(container), dialogs, settingsHooks(),
                                    &translations);
        });
    }
};

Program::Program(PersistenceService& persistence, QStringList arguments,
                 TransferNetworkOptions network)
    : m_arguments(std::move(arguments)),
      m_parts(std::make_unique<Parts>(persistence, m_arguments, network)) {}

Program::~Program() {
    // Open connections are cut and waiting handlers end before the holders go.
    blockingWait(m_parts->container.serverProvider().stopServer());
    // The uploads that were cut are not resumed any more to clean up after themselves: every
    // ending that quits through here leaves no partial file.
    discardRunningWrites();
}

void Program::quit() {
    m_parts->lifecycle.quit();
}

StateContainer& Program::container() {
    return m_parts->container;
}

InboxTabViewModel& Program::inbox() {
    return m_parts->inbox;
}

InboxActionContext Program::inboxHooks() {
    return m_parts->inboxHooks();
}

AutoStart& Program::autoStart() {
    return *m_parts->autoStart;
}

void Program::setAutoStart(std::unique_ptr<AutoStart> autoStart) {
    if (autoStart) m_parts->autoStart = std::move(autoStart);
}

FirewallService& Program::firewall() {
    return m_parts->firewall;
}

QQuickWindow* Program::window() const {
    return m_window;
}

bool Program::load() {
    Parts& p = *m_parts;
    QQmlApplicationEngine& engine = p.engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Qt's own texts and formats follow the app's locale.
    auto applyPlatformLocale = [&engine, &p] {
        QLocale::setDefault(toQLocale(currentLocale()));
        p.toolkitTexts.apply(currentLocale());
        engine.setUiLanguage(languageTag(currentLocale()));
    };
    applyPlatformLocale();
    QObject::connect(&p.translations, &TranslationProvider::changed, &engine, applyPlatformLocale);
    EngineSingleton<HomeViewModel>::provide(engine, p.home);
    EngineSingleton<ThemeController>::provide(engine, p.theme);
    EngineSingleton<AppShell>::provide(engine, p.shell);
    EngineSingleton<UiTexts>::provide(engine, p.texts);
    EngineSingleton<DevicesTabViewModel>::provide(engine, p.devices);
    EngineSingleton<InboxTabViewModel>::provide(engine, p.inbox);
    EngineSingleton<SendTabViewModel>::provide(engine, p.sendTab);
    engine.addImageProvider(QLatin1String(ThumbnailProvider::providerId),
                            new ThumbnailProvider(p.thumbnails));
    EngineSingleton<ReceiversViewModel>::provide(engine, p.receivers);
    EngineSingleton<ScanController>::provide(engine, p.scan);
    EngineSingleton<AboutPageViewModel>::provide(engine, p.about);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quendrel/qml/Main.qml")));
    m_window = engine.rootObjects().isEmpty()
                   ? nullptr
                   : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!m_window) return false;
    p.dialogs.attach(QmlDialogService::findHost(m_window));
    QObject::connect(&p.home, &HomeViewModel::closeOverlaysRequested, &p.dialogs,
                     &QmlDialogService::closeAll);
    const bool hidden = startsHidden(m_arguments);
    p.lifecycle.attachWindow(m_window, hidden);

    // The rest of start-up runs once the first frame is on screen (at once
    // when the window starts hidden), and only once.
    if (hidden) {
        QTimer::singleShot(0, this, &Program::finishStartUp);
    } else {
        // From the event loop's next turn: whatever else waits for the first frame goes first.
        QObject::connect(
            m_window, &QQuickWindow::frameSwapped, this,
            [this] { QTimer::singleShot(0, this, &Program::finishStartUp); },
            Qt::SingleShotConnection);
    }
    return true;
}

void Program::finishStartUp() {
    if (m_started) return;
    m_started = true;
    Parts& p = *m_parts;
    // Read only now when the store left it for later: a long history would keep the window from
    // showing. It is read a part per turn of the loop, so that the window answers meanwhile; a
    // file that arrives before it is read waits for it.
    p.container.receiveHistoryProvider().loadStoredInParts();
    std::function<void()> afterFirstScan = [self = QPointer<Program>(this)] {
        if (self) self->syncAutoStartLater();
    };
    startDetached(this,
                  postStartInit(p.container, p.dialogs, p.home, p.lifecycle, p.power,
                                std::move(afterFirstScan)),
                  QStringLiteral("Init"), QStringLiteral("Finishing start-up"));
}

void Program::syncAutoStartLater() {
    if (!isDesktop()) return;
    // Read when it runs: a switch flipped meanwhile counts.
    QTimer::singleShot(autoStartSyncDelayMs, this, [this] {
        Parts& p = *m_parts;
        const bool enable = p.container.settingsProvider().value().autostart;
        startDetached(this, applyAutoStartSetting(*p.autoStart, enable),
                      QStringLiteral("AutoStartHelper"),
                      QStringLiteral("Bringing start with the system in line with the setting"));
    });
}

}  // namespace quendrel
