#pragma once

#include <memory>

#include <QObject>

#include "core/records/device_info.h"
#include "core/state/view_holder.h"
#include "net/receive/receive_session.h"
#include "net/receive/stall_limit.h"
#include "net/server/cancel_handler.h"
#include "net/server/discovery_handler.h"
#include "net/server/pairing_handler.h"
#include "net/server/peer_hooks.h"
#include "net/server/server_identity.h"
#include "net/server/show_handler.h"

namespace quendrel {

class DialogService;
class FavoritesNotifier;
class LogsNotifier;
class PersistenceService;
class ProgressNotifier;
class ReceiveHistoryNotifier;
class Router;
class ServerNotifier;
class SettingsNotifier;
class WindowControl;

// What the routes use of the rest of the program, besides the server holder.
struct RouteServices {
    SettingsNotifier& settings;
    FavoritesNotifier& favorites;
    ProgressNotifier& progress;
    ReceiveHistoryNotifier& history;
    LogsNotifier& logs;
    ViewHolder<DeviceInfo>& deviceInfo;
    PersistenceService& persistence;
    WindowControl& window;
    // Null when there is no interface to show anything on.
    DialogService* dialogs = nullptr;
};

// The handlers of one server's routes, each the object whose job the route
// is. One object per server holder, made on first use.
class RouteHandlers : public QObject {
    Q_OBJECT
public:
    RouteHandlers(ServerNotifier& server, const RouteServices& services, PeerHooks hooks,
                  ReceiveSession::CancelNotice notifyCancel, ReceiveReports* receiveReports,
                  std::chrono::milliseconds stallLimit = receiveStallLimit,
                  QObject* parent = nullptr);

    DiscoveryHandler& discovery() { return m_discovery; }
    PairingHandler& pairing() { return m_pairing; }
    ReceiveSession& receiveSession() { return m_receiveSession; }
    CancelHandler& cancel() { return m_cancel; }
    ShowHandler& show() { return m_show; }

private:
    DiscoveryHandler m_discovery;
    PairingHandler m_pairing;
    ReceiveSession m_receiveSession;
    CancelHandler m_cancel;
    ShowHandler m_show;
};

// Registers the eight routes on the router, in the protocol's order. The
// identity is read at each request, so a port that is known only once the
// server is bound reaches the answers.
void registerRoutes(RouteHandlers& handlers, std::shared_ptr<const ServerIdentity> identity,
                    Router& router);

}  // namespace quendrel
