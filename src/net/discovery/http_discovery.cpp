/*
 * Sends the info and hello requests to one address and turns what comes back, an answer or an
 * exception, into a Lookup. lookUpInfo and introduce do the asking through a client from
 * shortClient; requestInfo and requestHello wrap them and give just the device. The holders are
 * checked before a request is built. What runs after a co_await uses the coroutine's own values,
 * since the discovery may be gone by then.
 */
#include "net/discovery/http_discovery.h"

#include <QPointer>

#include "core/records/record_json.h"
#include "net/client/api_route.h"
#include "net/client/http_clients.h"
#include "net/client/request_error.h"

namespace quendrel {

namespace {

// The device an answer describes, when it is one and it is the device whose
// certificate answered: anyone else could claim a paired device's name.
std::optional<Device> deviceFromAnswer(const ClientResponse& answer, const QString& ip, int port) {
    const Json* body = answer.json();
    if (!body || !body->is_object()) return std::nullopt;
    RegisterDto dto;
    // An object of another shape may make the conversion throw; that is an answer without a
    // device, not an error for the caller.
    try {
        dto = fromJson<RegisterDto>(*body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Tested for empty first, as an empty claim would equal an empty peer fingerprint. Letter case
    // is ignored.
    if (dto.fingerprint.isEmpty() ||
        dto.fingerprint.compare(answer.peerFingerprint, Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    return deviceFromRegisterDto(dto, ip, port);
}

HttpDiscovery::Lookup answered(const ClientResponse& answer, const QString& ip, int port) {
    std::optional<Device> device = deviceFromAnswer(answer, ip, port);
    if (device) return {.device = std::move(device)};
    return {.failure = QStringLiteral("The answer describes no device whose certificate answered")};
}

// Sorts an exception for a caller that may retry: a timeout sets both flags, a connection failure
// just unreachable, and any other error neither, leaving only the failure text.
HttpDiscovery::Lookup failed(const std::exception& error) {
    const auto* request = dynamic_cast<const RequestError*>(&error);
    // request is null for exceptions of other types; unreachable is then false and guards the
    // later request->kind().
    const bool unreachable = request && (request->kind() == RequestError::Kind::connection ||
                                         request->kind() == RequestError::Kind::timeout);
    return {.unreachable = unreachable,
            .timedOut = unreachable && request->kind() == RequestError::Kind::timeout,
            .failure = describeRequestError(error)};
}

}  // namespace

HttpDiscovery::HttpDiscovery(Holders holders)
    : m_holders{
          .security = &holders.security,
          .server = &holders.server,
          .settings = &holders.settings,
          .deviceInfo = &holders.deviceInfo,
          .logs = &holders.logs,
      } {}

QString HttpDiscovery::ownFingerprint() const {
    return m_holders.security->value().certificateHash;
}

// One client per patience, made on first use and shared with running requests, which keep theirs
// when the cache is cleared. Patience 2 doubles both the connect and the answer limit.
std::shared_ptr<const HttpClient> HttpDiscovery::shortClient(int patience) {
    const StoredSecurityContext& identity = m_holders.security->value();
    // A client presents the identity it was made with, so a changed certificate empties the whole
    // cache.
    if (m_clientFingerprint != identity.certificateHash) {
        m_shortClients.clear();
        m_clientFingerprint = identity.certificateHash;
    }
    // A reference into the map: the client assigned below is stored there for the next call.
    std::shared_ptr<const HttpClient>& client = m_shortClients[patience];
    if (!client) {
        client = createHttpClient(shortClientTimeout * patience, identity,
                                  shortClientAnswerLimit * patience, maxAnswerBytes);
    }
    return client;
}

QCoro::Task<std::optional<Device>> HttpDiscovery::requestInfo(QString ip, int port, bool announce) {
    auto asking = lookUpInfo(std::move(ip), port, announce);
    Lookup found = co_await std::move(asking);
    co_return std::move(found.device);
}

QCoro::Task<HttpDiscovery::Lookup> HttpDiscovery::lookUpInfo(QString ip, int port, bool announce,
                                                             int patience) {
    if (!m_holders.alive()) co_return Lookup{};
    QString url =
        buildUrlFor(ApiRoute::info, ip, port) + QStringLiteral("?deviceId=") + ownFingerprint();
    if (announce) url += QStringLiteral("&announce=true");
    // The client is kept by this call: the discovery may be rebuilt meanwhile.
    const std::shared_ptr<const HttpClient> client = shortClient(patience);
    // Built before the co_await: g++ 12 destroys a temporary inside that expression twice.
    ClientRequest request{.method = "GET", .url = url, .peer = PeerCheck::acceptAny()};
    try {
        const ClientResponse answer = co_await client->send(std::move(request));
        co_return answered(answer, ip, port);
    } catch (const std::exception& e) {
        co_return failed(e);
    }
}

// The alias and port come from the server while it has a state, else from the settings. The
// holders are read unchecked, so they must be alive; introduce makes sure of that first.
RegisterDto HttpDiscovery::ownHelloDto() const {
    const std::optional<ServerState>& server = m_holders.server->value();
    const SettingsState& settings = m_holders.settings->value();
    const DeviceInfo& info = m_holders.deviceInfo->value();
    return RegisterDto{
        .alias = server ? server->alias : settings.deviceName,
        .deviceModel = info.deviceModel,
        .deviceType = info.deviceType,
        .fingerprint = ownFingerprint(),
        .port = server ? server->port : settings.port,
        .version = QString::fromLatin1(protocolVersion),
    };
}

QCoro::Task<std::optional<Device>> HttpDiscovery::requestHello(QString ip, int port) {
    // Taken before the co_await, as this object may be gone after it; the QPointer turns null if
    // the notifier goes too.
    const QPointer<LogsNotifier> logs = m_holders.logs;
    auto introducing = introduce(ip, port);
    Lookup found = co_await std::move(introducing);
    if (!found.device && !found.failure.isEmpty() && logs) {
        logs->addLog(QStringLiteral("[TCP] Failed /HELLO to %1: %2").arg(ip, found.failure));
    }
    co_return std::move(found.device);
}

QCoro::Task<HttpDiscovery::Lookup> HttpDiscovery::introduce(QString ip, int port, bool logSending,
                                                            int patience) {
    // Neither a device nor a failure text, which requestHello takes as nothing to log.
    if (!m_holders.alive()) co_return Lookup{};
    if (logSending) m_holders.logs->addLog(QStringLiteral("[TCP] Sending /HELLO to ") + ip);
    const std::shared_ptr<const HttpClient> client = shortClient(patience);
    // The body is built before anything suspends, while the holders are still known to be alive.
    ClientRequest request{
        .method = "POST",
        .url = buildUrlFor(ApiRoute::hello, ip, port),
        .peer = PeerCheck::acceptAny(),
        .body = toJson(ownHelloDto()),
    };
    try {
        const ClientResponse answer = co_await client->send(std::move(request));
        co_return answered(answer, ip, port);
    } catch (const std::exception& e) {
        co_return failed(e);
    }
}

QCoro::Task<bool> HttpDiscovery::checkServerAlive(int port) {
    if (!m_holders.alive()) co_return false;
    const QString url = buildUrlFor(ApiRoute::info, QStringLiteral("127.0.0.1"), port) +
                        QStringLiteral("?deviceId=") + ownFingerprint();
    const std::shared_ptr<const HttpClient> client = shortClient();
    // Pinned to this device's own certificate: another program on the port
    // could answer 412 just as well. Built before the co_await: g++ 12
    // destroys a temporary inside that expression twice.
    ClientRequest request{
        .method = "GET", .url = url, .peer = PeerCheck::pinnedTo(ownFingerprint())};
    try {
        const ClientResponse answer = co_await client->send(std::move(request));
        co_return answer.status == 412;
    } catch (const RequestError& e) {
        // The client may report the 412 by throwing; an error that carries no answer gives false.
        co_return e.answer() && e.answer()->status == 412;
    } catch (const std::exception&) {
        co_return false;
    }
}

}  // namespace quendrel
