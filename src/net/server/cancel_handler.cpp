/*
 * Answers a cancel request by trying two roles in turn. The receive session is asked first whether
 * its sender is calling; if it gives no answer, the request is matched against this device's own
 * uploads, and the hook ends the one that fits.
 */
#include "net/server/cancel_handler.h"

#include <algorithm>

#include "core/state/logs_notifier.h"
#include "net/http/json_response.h"
#include "net/http/secret_compare.h"
#include "net/receive/receive_session.h"

namespace quendrel {

CancelHandler::CancelHandler(LogsNotifier& logs, ReceiveSession& receiving, PeerHooks hooks,
                             QObject* parent)
    : QObject(parent), m_logs(logs), m_receiving(receiving), m_hooks(std::move(hooks)) {}

QCoro::Task<HttpAnswer> CancelHandler::handleCancel(std::shared_ptr<HttpRequest> request) {
    const QString ip = request->remoteIp;
    m_logs.addLog(QStringLiteral("[TCP] Received /CANCEL from ") + ip);
    if (std::optional<HttpAnswer> answer = m_receiving.cancelBySender(*request)) co_return *answer;
    co_return cancelByReceiver(ip, request->queryValue(QStringLiteral("sessionId")));
}

HttpAnswer CancelHandler::cancelByReceiver(const QString& ip,
                                           const std::optional<QString>& sessionId) {
    // Each failed check gives this same answer, so the caller does not learn which one it was.
    const HttpAnswer refused = jsonResponse(403, QStringLiteral("No permission"));
    if (!sessionId || !m_hooks.sendSessions) return refused;
    const OrderedMap<SendSessionState>& sends = m_hooks.sendSessions();
    const auto own = std::find_if(sends.begin(), sends.end(), [&](const auto& entry) {
        const std::optional<QString>& remote = entry.second.remoteSessionId;
        // Compared in constant time, so that timing does not reveal how much of an id was right.
        return remote && constantTimeEquals(*remote, *sessionId);
    });
    if (own == sends.end() || own->second.target.ip != ip ||
        own->second.status != SessionStatus::sending) {
        return refused;
    }
    // Copied before the hook runs, since own points into the map of sessions that the hook may
    // change.
    const QString mine = own->second.sessionId;
    if (m_hooks.cancelSessionByReceiver) m_hooks.cancelSessionByReceiver(mine);
    return jsonResponse(200);
}

}  // namespace quendrel
