#pragma once

#include <chrono>
#include <memory>

#include "core/records/stored_security_context.h"
#include "net/client/http_client.h"

namespace quendrel {

// Discovery, the self-check and cancels: a peer that does not answer at
// once is taken as gone.
inline constexpr std::chrono::milliseconds shortClientTimeout{2000};
// Even a host that takes the connection and then stays silent cannot hold a
// short request (or a scan waiting on it) for ever.
inline constexpr std::chrono::milliseconds shortClientAnswerLimit{5000};
// Pairing, pre-upload and upload: the peer's user may take minutes to
// answer, and a large file long to send.
inline constexpr std::chrono::milliseconds longClientTimeout = std::chrono::hours(24 * 30);
// An upload on the long client that has moved no byte either way for this
// long has lost its connection: the receiver ends its own session after as
// long a silence, so the sender waits no longer than it. A short outage of
// the link stays well within it.
inline constexpr std::chrono::milliseconds connectionLostAfter{30000};

// The two clients that all of the network layer shares.
struct HttpClients {
    std::shared_ptr<const HttpClient> shortClient;
    std::shared_ptr<const HttpClient> longClient;  // no limit on waiting for the answer

    bool operator==(const HttpClients&) const = default;
};

HttpClients makeHttpClients(const StoredSecurityContext& identity);

}  // namespace quendrel
