/*
 * Builds both shared clients from one identity; only the short one is given a limit on waiting for
 * the answer.
 */
#include "net/client/http_clients.h"

namespace quendrel {

HttpClients makeHttpClients(const StoredSecurityContext& identity) {
    return HttpClients{
        .shortClient = createHttpClient(shortClientTimeout, identity, shortClientAnswerLimit),
        .longClient = createHttpClient(longClientTimeout, identity),
    };
}

}  // namespace quendrel
