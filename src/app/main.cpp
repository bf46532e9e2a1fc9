#include <memory>

#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSysInfo>
#include <QTimer>

#include "app/app_lifecycle.h"
#include "app/app_shell.h"
#include "app/logind_inhibitor.h"
#include "app/power_events.h"
#include "client/single_instance_probe.h"
#include "common/engine_singleton.h"
#include "common/thumbnail_provider.h"
#include "common/ui_texts.h"
#include "devices/devices_tab_vm.h"
#include "home/home_view_model.h"
#include "locale_settings.h"
#include "log/logger.h"
#include "platform/dialog_service.h"
#include "platform/platform.h"
#include "plural_rules.h"
#include "send/receivers_view_model.h"
#include "send/scan_controller.h"
#include "send/send_tab_view_model.h"
#include "state/network_state_notifier.h"
#include "state/server_notifier.h"
#include "state/settings_notifier.h"
#include "state/state_container.h"
#include "store/persistence_service.h"
#include "theme/dynamic_colors.h"
#include "theme/theme_controller.h"
#include "transfer_network.h"
#include "translation_provider.h"
#include "util/blocking_wait.h"
#include "util/detached.h"
#include "window/window_geometry_service.h"
#include "window/window_relay.h"

#include "dialogs/qml_dialog_service.h"
#include "pairing/pairing_actions.h"

Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

using namespace quendrel;

namespace {

DeviceInfo rawDeviceInfo() {
    const Platform platform = checkPlatform();
    if (platform == Platform::windows)
        return DeviceInfo{DeviceType::windows, QStringLiteral("Windows")};
    const DeviceType type = platform == Platform::macos ? DeviceType::mac : DeviceType::linux;
    return DeviceInfo{type, QSysInfo::prettyProductName()};
}

bool startsHidden(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("/startup")) ||
           arguments.contains(QStringLiteral("-startup"));
}

// The rest of start-up, once the first frame is up. A server that cannot
// start becomes a toast; the home shell then offers a restart.
QCoro::Task<> postStartInit(StateContainer& container, DialogService& dialogs, HomeViewModel& home,
                            AppLifecycle& lifecycle, PowerEvents& power) {
    container.changeTab(HomeTab::send);
    container.networkStateProvider().refresh();
    try {
        co_await container.serverProvider().startServerFromSettings();
    } catch (const std::exception& e) {
        if (dialogs.navigatorMounted()) dialogs.showErrorSnackBar(QString::fromUtf8(e.what()));
    }
    home.markInitialised();
    lifecycle.watchPower(power);
    // Announcement, paired devices and the configured range; the subnets only when asked.
    co_await container.transferHooks().scanNetwork(true);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quendrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUENDREL_VERSION));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/img/app_icon-256.png")));
    // Closing the window hides it to the tray; only an explicit quit ends the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    configureLogging(arguments);
    const Logger log(QStringLiteral("Init"));

    std::unique_ptr<PersistenceService> persistence;
    try {
        persistence = blockingWait(PersistenceService::initialize());
    } catch (const std::exception& e) {
        log.severe(QStringLiteral("Start-up failed"), QString::fromUtf8(e.what()));
        return 1;
    }
    registerFallbackPluralResolvers();

    // A program already running here shows its window instead of a second one starting.
    if (isDesktop() && blockingWait(handOverToRunningInstance(
                           persistence->getSecurityContext(), persistence->getPort(),
                           persistence->getInstanceToken().value_or(QString())))) {
        return 0;
    }

    // Made before the container, which hands them to whatever asks the person something or
    // brings the window to the front.
    QmlDialogService dialogs;
    WindowRelay windowRelay;
    const auto thumbnails = std::make_shared<ThumbnailCache>();
    ContainerOverrides overrides;
    overrides.persistence = persistence.get();
    overrides.dialogs = &dialogs;
    overrides.deviceRawInfo = rawDeviceInfo();
    overrides.appArguments = arguments;
    overrides.dynamicColors = getDynamicColors();
    overrides.window = &windowRelay;
    overrides.imageCache = thumbnails.get();
    installTransferNetwork(overrides);
    StateContainer container(overrides);
    // Every change of the local addresses, the first reading included, restarts discovery.
    NetworkStateWatcher networkWatcher(container);

    WindowGeometryService geometry(*persistence, &WindowGeometryService::screenSizes,
                                   QGuiApplication::platformName() != QLatin1String("wayland"));
    AppLifecycle lifecycle(container, geometry,
                           std::make_unique<LogindInhibitor>(
                               QStringLiteral("Telling the other devices that this one leaves")));
    windowRelay.attach(&lifecycle.windows());

    TranslationProvider translations;
    dialogs.setPairingActions(PairingActions::of(container));
    HomeViewModel home(container, dialogs);
    DevicesTabVm devices(container, dialogs);
    UiTexts texts(translations);
    SendTabViewModel sendTab(container, dialogs, translations);
    ThemeController theme(container.settingsProvider(), container.dynamicColorsProvider());
    AppShell shell([&lifecycle] { lifecycle.quit(); });
    ReceiversViewModel receivers(
        container, [&dialogs] { return dialogs.helpPage(); }, &translations);
    ScanController scan(container);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Qt's own texts and formats follow the app's locale.
    auto applyPlatformLocale = [&engine] {
        QLocale::setDefault(toQLocale(currentLocale()));
        engine.setUiLanguage(languageTag(currentLocale()));
    };
    applyPlatformLocale();
    QObject::connect(&translations, &TranslationProvider::changed, &engine, applyPlatformLocale);
    EngineSingleton<HomeViewModel>::provide(engine, home);
    EngineSingleton<ThemeController>::provide(engine, theme);
    EngineSingleton<AppShell>::provide(engine, shell);
    EngineSingleton<UiTexts>::provide(engine, texts);
    EngineSingleton<DevicesTabVm>::provide(engine, devices);
    EngineSingleton<SendTabViewModel>::provide(engine, sendTab);
    engine.addImageProvider(QLatin1String(ThumbnailProvider::providerId),
                            new ThumbnailProvider(thumbnails));
    EngineSingleton<ReceiversViewModel>::provide(engine, receivers);
    EngineSingleton<ScanController>::provide(engine, scan);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quendrel/qml/Main.qml")));
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        log.severe(QStringLiteral("The interface could not be loaded"));
        return 1;
    }
    dialogs.attach(QmlDialogService::findHost(window));
    QObject::connect(&home, &HomeViewModel::closeOverlaysRequested, &dialogs,
                     &QmlDialogService::closeAll);
    lifecycle.attachWindow(window, startsHidden(arguments));

    PowerEvents power;
    // The rest of start-up runs once the first frame is on screen (at once
    // when the window starts hidden), and only once.
    bool started = false;
    auto finishStartUp = [&] {
        if (started) return;
        started = true;
        startDetached(postStartInit(container, dialogs, home, lifecycle, power),
                      QStringLiteral("Init"), QStringLiteral("Finishing start-up"));
    };
    if (startsHidden(arguments)) {
        QTimer::singleShot(0, &home, finishStartUp);
    } else {
        QObject::connect(window, &QQuickWindow::frameSwapped, &home, finishStartUp,
                         Qt::SingleShotConnection);
    }
    const int code = app.exec();
    // Open connections are cut and waiting handlers end before the holders go.
    blockingWait(container.serverProvider().stopServer());
    return code;
}
