#include "net/client/single_instance_probe.h"

#include <chrono>

#include "net/client/api_route.h"
#include "net/client/http_client.h"

namespace quendrel {

QCoro::Task<bool> handOverToRunningInstance(StoredSecurityContext identity, int port,
                                            QString token) {
    using namespace std::chrono_literals;
    // Connecting is bounded by the 100 ms of the probe; an instance that
    // connected answers at once, unless its event loop is stuck.
    const auto client = createHttpClient(100ms, identity, 1s);
    ClientRequest request{
        .method = "POST",
        .url = buildUrlFor(ApiRoute::show, QStringLiteral("127.0.0.1"), port) +
               QStringLiteral("?token=") + token,
        .peer = PeerCheck::pinnedTo(identity.certificateHash),
    };
    try {
        co_await client->send(std::move(request));
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

}  // namespace quendrel
