#pragma once

#include <memory>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "i18n/locale_settings.h"
#include "i18n/system_locale_watcher.h"
#include "ui/app/power_announcer.h"
#include "ui/tray/tray_helper.h"
#include "ui/window/window_controller.h"

class QWindow;

namespace quendrel {

class NearbyDevicesNotifier;
class PowerEvents;
class PowerInhibitor;
class SendNotifier;
class SettingsNotifier;
class TransferHooks;
class WindowGeometryService;

// What quitting does on the network: every receiver this device sends to is
// told, so that none keeps waiting for the rest of a session; then the peers
// hear it leave.
QCoro::Task<> leaveTheNetwork(SendNotifier& sendSessions, NearbyDevicesNotifier& nearby);

// How the program lives on a desktop around its one window, as start-up
// wires it: the tray icon and what its entries do, closing and quitting,
// following the device's locale, and the device's sleep and shutdown.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    struct Services {
        SettingsNotifier& settings;
        TransferHooks& transfer;
        NearbyDevicesNotifier& nearby;
        SendNotifier& sendSessions;
    };

    AppLifecycle(Services services, WindowGeometryService& geometry,
                 std::unique_ptr<PowerInhibitor> inhibitor,
                 LocaleSettings& locale = LocaleSettings::instance(), QObject* parent = nullptr);

    TrayHelper& tray() { return m_tray; }
    WindowController& windows() { return m_windows; }

    // Places and watches `window` and shows it, unless start-up asked for it
    // hidden and a tray icon is there to bring it back from.
    void attachWindow(QWindow* window, bool startHidden);
    // From now on sleep and shutdown wait for the exit announcement.
    void watchPower(PowerEvents& events);
    void quit();

private:
    TrayHelper m_tray;
    WindowController m_windows;
    SystemLocaleWatcher m_localeWatcher;
    PowerAnnouncer m_power;
};

}  // namespace quendrel
