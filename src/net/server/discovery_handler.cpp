/*
 * Answers the two discovery routes as coroutines. Both refuse a caller that gives this server's
 * own fingerprint with 412, and on success answer with this device's description, built from the
 * device info current at that moment. The info route leaves asking back to a later turn of the
 * event loop, while the hello route waits for the favorites update before it answers.
 */
#include "net/server/discovery_handler.h"

#include <exception>

#include <QPointer>
#include <QTimer>

#include "core/log/logger.h"
#include "core/records/record_json.h"
#include "core/records/wire_messages.h"
#include "core/state/favorites_notifier.h"
#include "core/state/logs_notifier.h"
#include "core/util/detached.h"
#include "net/http/json_response.h"
#include "net/http/request_body.h"

namespace quendrel {

namespace {

const Logger serverLog{QStringLiteral("Server")};

}  // namespace

DiscoveryHandler::DiscoveryHandler(Services services, PeerHooks hooks, QObject* parent)
    : QObject(parent), m_services(services), m_hooks(std::move(hooks)) {}

QCoro::Task<HttpAnswer> DiscoveryHandler::handleInfo(std::shared_ptr<HttpRequest> request,
                                                     ServerIdentity self) {
    if (request->queryValue(QStringLiteral("deviceId")) == self.fingerprint) {
        co_return jsonResponse(412, QStringLiteral("Self-discovered"));
    }
    if (request->hasQuery(QStringLiteral("announce"))) {
        const QString ip = request->remoteIp;
        m_services.logs.addLog(QStringLiteral("[TCP] Received /INFO from ") + ip);
        const int port = self.port;
        // The zero timer lets this coroutine return its answer first. With this object as its
        // context, the call is dropped if the handler is destroyed before then, and the captured
        // copies do not depend on the request.
        QTimer::singleShot(0, this, [this, ip, port] {
            startDetached(this, followUpAnnounce(ip, port), QStringLiteral("Server"),
                          QStringLiteral("Asking back a device that announced itself"));
        });
    }
    co_return jsonResponse(200, std::nullopt,
                           toJson(selfDescription(self, m_services.deviceInfo.value())));
}

QCoro::Task<> DiscoveryHandler::followUpAnnounce(QString ip, int port) {
    // Without this hook every address counts as unknown, so the caller is asked back.
    if (m_hooks.isKnownAddress && m_hooks.isKnownAddress(ip)) co_return;
    if (!m_hooks.askBack) co_return;
    // The caller's own port is not known from its request; it is asked on ours.
    auto asking = m_hooks.askBack(std::move(ip), port);
    co_await std::move(asking);
}

QCoro::Task<HttpAnswer> DiscoveryHandler::handleHello(std::shared_ptr<HttpRequest> request,
                                                      ServerIdentity self) {
    // Taken before the first wait, since the handler may be destroyed while the coroutine is
    // suspended; members are used after a wait only once this has been checked.
    const QPointer<DiscoveryHandler> alive(this);
    const std::optional<RegisterDto> body = co_await readJsonBody<RegisterDto>(request);
    if (!alive) co_return serverGone();
    if (!body) co_return malformedBody();
    if (body->fingerprint == self.fingerprint) {
        co_return jsonResponse(412, QStringLiteral("Self-discovered"));
    }
    // The match is case-sensitive: "F2" passes, while "f2", "2.1" and an empty version get 405.
    if (!body->version.startsWith(u'F')) co_return jsonResponse(405, QStringLiteral("Not allowed"));

    const QString ip = request->remoteIp;
    m_services.logs.addLog(
        QStringLiteral("[TCP] Received /HELLO from %1, %2").arg(body->alias, ip));
    // Only a caller whose certificate is the one it describes is taken for
    // that device: anyone else could move a paired device's address.
    if (request->peerFingerprint == body->fingerprint) {
        // The address is the one the request came from, and the port is this server's own.
        const Device device = deviceFromRegisterDto(*body, ip, self.port);
        if (m_hooks.registerDevice) m_hooks.registerDevice(device);
        UpdateFavoriteAddressAction update{
            .fingerprint = device.fingerprint,
            .alias = device.alias,
            .ip = device.ip,
            .port = device.port,
        };
        // A failed update is only logged, so the caller still gets its 200.
        try {
            co_await m_services.favorites.dispatch(std::move(update));
        } catch (const std::exception& e) {
            if (alive) {
                serverLog.warning(QStringLiteral("Could not update a paired device's address"),
                                  QString::fromUtf8(e.what()));
            }
        }
        // Stands after the try block to cover success and failure alike, as the answer below reads
        // a member.
        if (!alive) co_return serverGone();
    }
    // A caller whose certificate did not match also gets this description, but was not registered.
    co_return jsonResponse(200, std::nullopt,
                           toJson(selfDescription(self, m_services.deviceInfo.value())));
}

}  // namespace quendrel
