#include "send/receiver_cancel.h"

#include <memory>
#include <optional>

#include "client/api_route.h"
#include "client/http_clients.h"
#include "records/ordered_map.h"
#include "state/logs_notifier.h"
#include "state/state_container.h"
#include "util/detached.h"

namespace quendrel {

QCoro::Task<> cancelAtReceiver(StateContainer& container, SendSessionState session) {
    const Device target = session.target;
    container.logsProvider().addLog(QStringLiteral("[TCP] Sending /CANCEL to ") + target.alias +
                                    QStringLiteral(", ") + target.ip);
    std::shared_ptr<const HttpClient> client;
    std::optional<ClientRequest> request;
    try {
        std::optional<OrderedMap<QString>> query;
        if (session.remoteSessionId)
            query = OrderedMap<QString>{{QStringLiteral("sessionId"), *session.remoteSessionId}};
        request.emplace(ClientRequest{
            .method = "POST",
            .url = buildUrl(target, ApiRoute::cancel, query),
            .peer = PeerCheck::pinnedTo(target.fingerprint),
            .cancelToken = {},
        });
        client = makeHttpClients(container.securityProvider().value()).shortClient;
    } catch (const std::exception& e) {
        container.logsProvider().addLog(QStringLiteral("[TCP] Error /CANCEL ") + target.alias +
                                        QStringLiteral(": ") + describeRequestError(e));
        co_return;
    }
    try {
        co_await client->send(std::move(*request));
    } catch (...) {
        // Nobody waits for the answer: the session is gone on this side.
    }
}

void tellReceiverOfCancel(StateContainer& container, const SendSessionState& session) {
    startDetached(&container, cancelAtReceiver(container, session), QStringLiteral("Send"),
                  QStringLiteral("Telling the receiver of a cancel"));
}

}  // namespace quendrel
