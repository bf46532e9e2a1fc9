/*
 * Answers the two requests that pairing devices send. A pair request is parsed and checked, then
 * its AnswerChannel is put into the server state and handed to the pairing page, and the coroutine
 * sleeps until that channel gets an answer. The person's choice, the page closing and the caller
 * leaving all answer through this one channel. Its presence in the state also marks that a request
 * is waiting, so it has to be taken out before another device can ask. A notice is answered at
 * once, from the list of favorites.
 */
#include "net/server/pairing_handler.h"

#include <algorithm>
#include <coroutine>

#include <QPointer>
#include <QTimer>

#include "core/log/logger.h"
#include "core/platform/dialog_service.h"
#include "core/platform/platform.h"
#include "core/platform/window_control.h"
#include "core/records/handles.h"
#include "core/records/record_json.h"
#include "core/state/favorites_notifier.h"
#include "core/state/logs_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/util/detached.h"
#include "core/util/uuid.h"
#include "net/http/json_response.h"
#include "net/http/request_body.h"

namespace quendrel {

namespace {

const Logger serverLog{QStringLiteral("Server")};

// The pairing page, open beside the waiting request. A page that closes
// without an answer (or cannot open) declines, so the request never waits
// for a page that is gone.
QCoro::Task<> showPairingPage(DialogService* dialogs, FavoriteDevice candidate,
                              std::shared_ptr<AnswerChannel> channel) {
    try {
        co_await dialogs->pairingRequest(std::move(candidate));
    } catch (...) {
        // The waiting request awaits only the channel, not this task, so it must be answered
        // before the exception leaves.
        channel->send(false);
        throw;
    }
    // Also reached when the person has approved: the first answer counts, so this false then
    // changes nothing.
    channel->send(false);
}

}  // namespace

PairingHandler::PairingHandler(Services services, QObject* parent)
    : QObject(parent), m_services(services) {}

QCoro::Task<HttpAnswer> PairingHandler::handlePair(std::shared_ptr<HttpRequest> request,
                                                   ServerIdentity self) {
    // The handler can be destroyed while the coroutine is suspended, so after each co_await this
    // pointer is tested before any member is touched.
    const QPointer<PairingHandler> alive(this);
    const std::optional<PairDto> body = co_await readJsonBody<PairDto>(request);
    if (!alive) co_return serverGone();
    if (!body) co_return malformedBody();
    // No co_await lies between this check and the setState that stores the channel, so another
    // pair request on the same thread cannot pass the check in the meantime.
    if (std::optional<HttpAnswer> refused = refusePair(*body, *request)) co_return *refused;

    const RegisterDto info = body->info;
    const QString ip = request->remoteIp;
    m_services.logs.addLog(QStringLiteral("[TCP] Received /PAIR from %1, %2").arg(info.alias, ip));
    auto channel = std::make_shared<AnswerChannel>();
    // The result is the state after the change. It is empty when no server runs; the channel is
    // then stored nowhere and the request is declined below.
    const std::optional<ServerState> pending =
        m_services.server.setState([&](const std::optional<ServerState>& current) {
            std::optional<ServerState> next = current;
            if (next) {
                next->pairFingerprint = info.fingerprint;
                next->pairResponseHandler = channel;
            }
            return next;
        });
    if (isDesktop()) bringWindowToFront(m_services.window);

    // This id becomes the candidate's own id and, on approval, the pairId in the reply. The pairId
    // the caller sent is a different one and is kept in the candidate's pairId.
    const QString pairingId = timeBasedUuid();
    FavoriteDevice candidate = pairingCandidate(*body, ip, self.port, pairingId);
    // A caller that has gone can take no answer: the request ends, and
    // other devices may ask again.
    request->whenCallerGone([channel, ip] {
        // An answer already given stands, and the request is then not logged as given up.
        if (channel->answer()) return;
        serverLog.fine(QStringLiteral("The pairing request from %1 was given up").arg(ip));
        channel->send(false);
    });
    DialogService* dialogs = m_services.dialogs;
    if (pending && dialogs && dialogs->navigatorMounted()) {
        // Detached, because this coroutine must go on to await the channel while the page is still
        // open.
        startDetached(this, showPairingPage(dialogs, std::move(candidate), channel),
                      QStringLiteral("Server"), QStringLiteral("Showing the pairing request"));
    } else {
        // Nobody could answer: no screen to ask on, or no server to wait in.
        channel->send(false);
    }

    // The channel may hold its answer already, as when nobody could be asked.
    auto answer = channel->awaitAnswer();
    const bool accepted = co_await answer;
    if (!alive) co_return serverGone();
    m_services.server.setState([&](const std::optional<ServerState>& current) {
        std::optional<ServerState> next = current;
        // Clears only its own entry: while this request slept the server may have stopped or
        // started again, and the state may hold the channel of another request.
        if (next && next->pairResponseHandler == channel) {
            next->pairFingerprint.reset();
            next->pairResponseHandler.reset();
        }
        return next;
    });
    if (!accepted) {
        m_services.logs.addLog(
            QStringLiteral("[TCP] Declined pairing with %1, %2").arg(info.alias, ip));
        co_return jsonResponse(403, QStringLiteral("Pairing request declined"));
    }
    m_services.logs.addLog(
        QStringLiteral("[TCP] Approved pairing with %1, %2").arg(info.alias, ip));
    const PairDto approved{.info = selfDescription(self, m_services.deviceInfo.value()),
                           .pairId = pairingId};
    co_return jsonResponse(200, std::nullopt, toJson(approved));
}

// The checks run in order and the first that fails decides the status; none means the person may
// be asked. The certificate comes first, so the later checks can rely on the fingerprint in the
// body.
std::optional<HttpAnswer> PairingHandler::refusePair(const PairDto& body,
                                                     const HttpRequest& request) const {
    const RegisterDto& info = body.info;
    // The person is asked only about the device that is really calling.
    if (request.peerFingerprint != info.fingerprint) {
        return jsonResponse(403, QStringLiteral("Certificate does not match"));
    }
    const std::optional<ServerState>& state = m_services.server.value();
    if (state && state->pairResponseHandler) {
        // While device A waits, a second request from A gets 429 and one from device B gets 409.
        const int status = state->pairFingerprint == info.fingerprint ? 429 : 409;
        return jsonResponse(status, QStringLiteral("Blocked by another session"));
    }
    // The version must begin with a capital F; an empty one is refused as well.
    if (!info.version.startsWith(u'F')) return jsonResponse(405, QStringLiteral("Not allowed"));

    const QList<FavoriteDevice>& favorites = m_services.favorites.value();
    const bool pairedBefore =
        std::any_of(favorites.begin(), favorites.end(), [&](const FavoriteDevice& d) {
            // Being a favorite is not enough: without a pairId the device counts as unpaired.
            return d.fingerprint == info.fingerprint && d.pairId.has_value();
        });
    if (m_services.settings.value().blockUnpaired && !pairedBefore) {
        return jsonResponse(404, QStringLiteral("Not available"));
    }
    return std::nullopt;
}

// Builds the record shown on the pairing page. Address, name and model come from the request,
// while the settings of a favorite with the same fingerprint are carried over, so pairing again
// does not reset them. `port` is this server's own port and stands in when the caller names none.
FavoriteDevice PairingHandler::pairingCandidate(const PairDto& body, const QString& ip, int port,
                                                const QString& pairingId) const {
    const RegisterDto& info = body.info;
    const QList<FavoriteDevice>& favorites = m_services.favorites.value();
    const auto existingIt =
        std::find_if(favorites.begin(), favorites.end(),
                     [&](const FavoriteDevice& d) { return d.fingerprint == info.fingerprint; });
    const std::optional<FavoriteDevice> existing =
        existingIt == favorites.end() ? std::nullopt : std::optional(*existingIt);
    return FavoriteDevice{
        .id = pairingId,
        .fingerprint = info.fingerprint,
        .ip = ip,
        .port = info.port.value_or(port),
        .alias = info.alias,
        .deviceType = info.deviceType.value_or(DeviceType::unknown),
        .deviceModel = info.deviceModel,
        .pairId = body.pairId,
        .allowUpload = existing ? existing->allowUpload : true,
        .allowOverwrite = existing ? existing->allowOverwrite : true,
        .hideDevice = existing ? existing->hideDevice : false,
        .editedAlias = existing ? existing->editedAlias : std::nullopt,
    };
}

QCoro::Task<HttpAnswer> PairingHandler::handleNotify(std::shared_ptr<HttpRequest> request) {
    const QPointer<PairingHandler> alive(this);
    const std::optional<NotifyDto> body = co_await readJsonBody<NotifyDto>(request);
    if (!alive) co_return serverGone();
    if (!body) co_return malformedBody();
    m_services.logs.addLog(QStringLiteral("[TCP] Received /NOTIFY:%1 from %2")
                               .arg(QString::number(body->code), request->remoteIp));
    const QList<FavoriteDevice>& favorites = m_services.favorites.value();
    // The id sent is compared with the favorite's own id, not with its pairId, which holds the id
    // the other device chose.
    const auto paired = std::find_if(favorites.begin(), favorites.end(),
                                     [&](const FavoriteDevice& d) { return d.id == body->pairId; });
    // Knowing the id does not suffice: the favorite must be paired and the caller must present the
    // certificate it was paired with.
    if (paired == favorites.end() || !paired->pairId ||
        request->peerFingerprint != paired->fingerprint) {
        co_return jsonResponse(401, QStringLiteral("Unpaired devices"));
    }
    co_return jsonResponse(200, QStringLiteral("OK"));
}

void PairingHandler::completePairResponse(bool accepted) {
    const std::optional<ServerState>& state = m_services.server.value();
    // Nothing waits any more when the request was settled first, for instance because its caller
    // left; a late answer is then dropped.
    if (!state || !state->pairResponseHandler) return;
    // Held here: the answer may change the state it came from.
    const std::shared_ptr<AnswerChannel> channel = state->pairResponseHandler;
    channel->send(accepted);
}

}  // namespace quendrel
