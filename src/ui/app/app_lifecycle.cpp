/*
 * Ties the tray icon, the window and the power events together. The tray's requests to show or
 * quit go to the window controller, which gets a callback that does the network farewell. Members
 * are built in the header's order, so the tray exists before the window controller that takes it.
 * After construction, attachWindow() hands over the window and watchPower() starts the hold on
 * sleep and shutdown.
 */
#include "ui/app/app_lifecycle.h"

#include <QWindow>

#include "core/state/nearby_devices_notifier.h"
#include "core/state/send_notifier.h"
#include "core/state/transfer_hooks.h"
#include "core/util/detached.h"
#include "ui/app/power_inhibitor.h"

namespace quendrel {

QCoro::Task<> leaveTheNetwork(SendNotifier& sendSessions, NearbyDevicesNotifier& nearby) {
    // The sessions are ended first, and the exit is announced only after that task has finished.
    co_await sendSessions.cancelAllSessions();
    co_await nearby.announceExit();
}

AppLifecycle::AppLifecycle(Services services, WindowGeometryService& geometry,
                           std::unique_ptr<PowerInhibitor> inhibitor, LocaleSettings& locale,
                           QObject* parent)
    : QObject(parent),
      m_windows(geometry, services.settings, m_tray,
                [&sessions = services.sendSessions, &nearby = services.nearby] {
                    // The `services` parameter ends with the constructor, but its members are
                    // references, so the captures bind to the notifiers themselves, which must
                    // outlive the window controller.
                    return leaveTheNetwork(sessions, nearby);
                }),
      m_localeWatcher(locale.state()),
      m_power(services.transfer, services.nearby, std::move(inhibitor)) {
    m_tray.initTray();
    // The entries' labels follow the locale.
    connect(&locale.state(), &LocaleState::changed, &m_tray, &TrayHelper::initTray);
    connect(&m_tray, &TrayHelper::showRequested, &m_windows, &WindowController::showWindow);
    connect(&m_tray, &TrayHelper::quitRequested, this, &AppLifecycle::quit);
}

void AppLifecycle::attachWindow(QWindow* window, bool startHidden) {
    m_windows.setupWindow(window);
    // Hidden with no tray icon, nothing could ever bring the window back.
    if (!startHidden || !m_tray.reachable()) window->show();
}

void AppLifecycle::watchPower(PowerEvents& events) {
    m_power.watch(events);
}

void AppLifecycle::quit() {
    startDetached(this, m_windows.quitApp(), QStringLiteral("Init"), QStringLiteral("Quitting"));
}

}  // namespace quendrel
