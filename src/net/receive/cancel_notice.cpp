/*
 * Makes a function that sends a cancel request and returns without waiting for the answer. It
 * keeps only a pointer to the security holder, which must therefore outlive it.
 */
#include "net/receive/cancel_notice.h"

#include <memory>

#include "net/client/api_route.h"
#include "net/client/http_clients.h"

namespace quendrel {

namespace {

// Both parameters are taken by value, so the coroutine owns the client and the request after the
// calling lambda has returned.
QCoro::Task<> tellSender(std::shared_ptr<const HttpClient> client, ClientRequest request) {
    try {
        co_await client->send(std::move(request));
    } catch (...) {
    }
}

}  // namespace

std::function<void(const Device& sender, const QString& sessionId)> cancelNoticeOverShortClient(
    ValueHolder<StoredSecurityContext>& security) {
    ValueHolder<StoredSecurityContext>* holder = &security;
    return [holder](const Device& sender, const QString& sessionId) {
        auto client = createHttpClient(shortClientTimeout, holder->value(), shortClientAnswerLimit);
        ClientRequest request{
            .method = "POST",
            .url = buildUrl(sender, ApiRoute::cancel,
                            OrderedMap<QString>{{QStringLiteral("sessionId"), sessionId}}),
            .peer = PeerCheck::pinnedTo(sender.fingerprint),
        };
        // The dropped task runs on by itself, which is why tellSender() swallows every exception:
        // nobody is left to receive one.
        tellSender(std::move(client), std::move(request));
    };
}

}  // namespace quendrel
