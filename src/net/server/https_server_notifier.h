#pragma once

#include <optional>

#include <QHostAddress>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/stored_security_context.h"
#include "core/state/holder.h"
#include "core/state/server_notifier.h"
#include "net/server/connection_limits.h"
#include "net/server/peer_hooks.h"
#include "net/server/route_handlers.h"

namespace quendrel {

struct HttpsServerOptions {
    // Every IPv4 interface; tests listen on the loopback address only.
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    PeerHooks hooks;
    // How a sender learns that this device cancelled its upload; by
    // default a request over the short client.
    ReceiveSession::CancelNotice notifyCancel;
    // Who tells the person how a receive session went; none tells nobody.
    ReceiveReports* receiveReports = nullptr;
    // What connections may hold; tests shorten the time limits.
    ConnectionLimits limits;
    // How long a receive session may go without a byte; tests shorten it.
    std::chrono::milliseconds sessionStallLimit = receiveStallLimit;
};

// The server holder that really listens: HTTPS with this device's key and
// certificate, the protocol's routes served by its RouteHandlers.
class HttpsServerNotifier : public ServerNotifier {
    Q_OBJECT
public:
    // The key and certificate are read from `security` at each start.
    HttpsServerNotifier(const RouteServices& services, ValueHolder<StoredSecurityContext>& security,
                        HttpsServerOptions options = {}, QObject* parent = nullptr);
    ~HttpsServerNotifier() override;

    // None when a server already runs. Throws ServerError when it cannot
    // listen; the holder then stays none.
    QCoro::Task<std::optional<ServerState>> startServer(QString alias, int port) override;
    // Cuts every connection: a pairing request that waits is declined and
    // uploads in progress fail.
    QCoro::Task<> stopServer() override;
    // Made once by the composition; the hooks given in the options still win.
    void attachPeers(NearbyDevicesNotifier& nearby, SendNotifier& sends) override;

    RouteHandlers& routeHandlers();

private:
    void closeRunningServer();
    void askAttachedPeers(PeerHooks& hooks);

    RouteServices m_services;
    ValueHolder<StoredSecurityContext>& m_security;
    HttpsServerOptions m_options;
    RouteHandlers* m_handlers = nullptr;  // a child, made on first use
    QPointer<NearbyDevicesNotifier> m_nearby;
    QPointer<SendNotifier> m_sends;
};

}  // namespace quendrel
