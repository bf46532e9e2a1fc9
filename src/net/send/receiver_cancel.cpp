/*
 * Tells a receiver that a session was given up, by a single request whose answer is not looked at.
 * Everything taken from the session, the security context and the log is used before the one wait;
 * the detached form starts the same coroutine without a caller to await it.
 */
#include "net/send/receiver_cancel.h"

#include <memory>
#include <optional>

#include "core/records/ordered_map.h"
#include "core/state/logs_notifier.h"
#include "core/util/detached.h"
#include "net/client/api_route.h"
#include "net/client/http_clients.h"

namespace quendrel {

// The session is copied into the coroutine, because a detached caller's reference may be gone
// before the request ends.
QCoro::Task<> cancelAtReceiver(LogsNotifier& logs,
                               const ValueHolder<StoredSecurityContext>& security,
                               SendSessionState session) {
    const Device target = session.target;
    logs.addLog(QStringLiteral("[TCP] Sending /CANCEL to ") + target.alias + QStringLiteral(", ") +
                target.ip);
    std::shared_ptr<const HttpClient> client;
    std::optional<ClientRequest> request;
    try {
        // Without a remote session id the request goes out with no query at all.
        std::optional<OrderedMap<QString>> query;
        if (session.remoteSessionId)
            query = OrderedMap<QString>{{QStringLiteral("sessionId"), *session.remoteSessionId}};
        request.emplace(ClientRequest{
            .method = "POST",
            .url = buildUrl(target, ApiRoute::cancel, query),
            .peer = PeerCheck::pinnedTo(target.fingerprint),
            .cancelToken = {},
        });
        // Building the request or the client can throw; such errors are still logged, as nothing
        // has been awaited yet.
        client = makeHttpClients(security.value()).shortClient;
    } catch (const std::exception& e) {
        logs.addLog(QStringLiteral("[TCP] Error /CANCEL ") + target.alias + QStringLiteral(": ") +
                    describeRequestError(e));
        co_return;
    }
    try {
        co_await client->send(std::move(*request));
    } catch (...) {
        // Nobody waits for the answer: the session is gone on this side.
    }
}

void tellReceiverOfCancel(LogsNotifier& logs, const ValueHolder<StoredSecurityContext>& security,
                          const SendSessionState& session) {
    startDetached(&logs, cancelAtReceiver(logs, security, session), QStringLiteral("Send"),
                  QStringLiteral("Telling the receiver of a cancel"));
}

}  // namespace quendrel
