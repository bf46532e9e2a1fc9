#include "net/server/https_server_notifier.h"

#include <algorithm>
#include <memory>

#include "core/log/logger.h"
#include "core/state/favorites_notifier.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/send_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "net/receive/cancel_notice.h"
#include "net/server/https_server.h"
#include "net/server/router.h"

namespace quendrel {

namespace {

const Logger serverLog{QStringLiteral("Server")};

}  // namespace

HttpsServerNotifier::HttpsServerNotifier(const RouteServices& services,
                                         ValueHolder<StoredSecurityContext>& security,
                                         HttpsServerOptions options, QObject* parent)
    : ServerNotifier(services.settings, services.progress, parent),
      m_services(services),
      m_security(security),
      m_options(std::move(options)) {
    if (!m_options.notifyCancel) m_options.notifyCancel = cancelNoticeOverShortClient(security);
    askAttachedPeers(m_options.hooks);
    // Made now, so that the person's close and cancel reach the session's owner from the start.
    routeHandlers();
}

HttpsServerNotifier::~HttpsServerNotifier() {
    setReceiveSessionExit(nullptr);
    closeRunningServer();
    // Lets a waiting pairing request run to its end instead of waiting for ever.
    if (value() && value()->pairResponseHandler) value()->pairResponseHandler->send(false);
}

void HttpsServerNotifier::attachPeers(NearbyDevicesNotifier& nearby, SendNotifier& sends) {
    m_nearby = &nearby;
    m_sends = &sends;
}

// The handlers are made with the server, before the peers they ask exist: each hook left
// empty reads them here at its call.
void HttpsServerNotifier::askAttachedPeers(PeerHooks& hooks) {
    if (!hooks.isKnownAddress) {
        hooks.isKnownAddress = [this](const QString& ip) {
            return m_nearby && m_nearby->isKnownAddress(ip);
        };
    }
    if (!hooks.askBack) {
        hooks.askBack = [this](QString ip, int port) -> QCoro::Task<> {
            if (m_nearby) return m_nearby->askBack(std::move(ip), port);
            return []() -> QCoro::Task<> { co_return; }();
        };
    }
    if (!hooks.registerDevice) {
        hooks.registerDevice = [this](const Device& device) {
            if (m_nearby) m_nearby->registerDevice(device);
        };
    }
    if (!hooks.sendSessions) {
        hooks.sendSessions = [this]() -> const OrderedMap<SendSessionState>& {
            static const OrderedMap<SendSessionState> none;
            return m_sends ? m_sends->value() : none;
        };
    }
    if (!hooks.cancelSessionByReceiver) {
        hooks.cancelSessionByReceiver = [this](const QString& sessionId) {
            if (m_sends) m_sends->cancelSessionByReceiver(sessionId);
        };
    }
}

RouteHandlers& HttpsServerNotifier::routeHandlers() {
    if (!m_handlers) {
        m_handlers = new RouteHandlers(*this, m_services, m_options.hooks, m_options.notifyCancel,
                                       m_options.receiveReports, m_options.sessionStallLimit, this);
        // The person's close and cancel of the open session end it where it is owned.
        setReceiveSessionExit(&m_handlers->receiveSession());
    }
    return *m_handlers;
}

QCoro::Task<std::optional<ServerState>> HttpsServerNotifier::startServer(QString alias, int port) {
    if (value()) {
        serverLog.info(QStringLiteral("Server already running."));
        co_return std::nullopt;
    }
    QString name = alias.trimmed();
    if (name.isEmpty()) name = m_services.persistence.defaultDeviceName();
    if (port < 0 || port > 65535) port = setting::port.fallback;

    Router router;
    const StoredSecurityContext security = m_security.value();
    auto identity = std::make_shared<ServerIdentity>(
        ServerIdentity{.alias = name, .fingerprint = security.certificateHash, .port = port});
    registerRoutes(routeHandlers(), identity, router);

    serverLog.info(QStringLiteral("Starting server..."));
    auto server = std::make_shared<HttpsServer>(std::move(router), security, m_options.limits);
    FavoritesNotifier* favorites = &m_services.favorites;
    server->setPairedCheck([favorites](const QString& fingerprint) {
        const QList<FavoriteDevice>& paired = favorites->value();
        return std::any_of(paired.begin(), paired.end(), [&](const FavoriteDevice& device) {
            return device.pairId && device.fingerprint == fingerprint;
        });
    });
    try {
        server->listen(m_options.bindAddress, static_cast<quint16>(port));
    } catch (const ServerError& e) {
        // Another program, another user's too, may hold the port: the program then runs
        // without a server, and the log says why.
        serverLog.warning(QStringLiteral("The server could not start"),
                          QString::fromUtf8(e.what()));
        setStartFailure(e.failure());
        throw;
    }
    setStartFailure(std::nullopt);
    // Port 0 asks the system for a free one; the answers name the real one.
    identity->port = server->port();
    serverLog.info(QStringLiteral("Server started. (Port: %1, HTTPS only)").arg(identity->port));
    std::shared_ptr<ServerHandle> handle = server;
    co_return setState([&](const std::optional<ServerState>&) {
        return ServerState{.httpServer = handle, .alias = name, .port = identity->port};
    });
}

QCoro::Task<> HttpsServerNotifier::stopServer() {
    serverLog.info(QStringLiteral("Stopping server..."));
    const std::optional<ServerState> state = value();
    closeRunningServer();
    replace(std::nullopt);
    // The waiting pairing request ends as declined; its connection is gone.
    if (state && state->pairResponseHandler) state->pairResponseHandler->send(false);
    serverLog.info(QStringLiteral("Server stopped."));
    co_return;
}

void HttpsServerNotifier::closeRunningServer() {
    const std::optional<ServerState>& state = value();
    if (!state) return;
    // Forced: open connections are cut, and reads suspended in them throw,
    // so the uploads in progress fail.
    if (auto* server = dynamic_cast<HttpsServer*>(state->httpServer.get())) server->close();
}

}  // namespace quendrel
