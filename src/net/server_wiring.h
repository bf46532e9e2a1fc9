#pragma once

#include <memory>

#include "net/server/https_server_notifier.h"

namespace quendrel {

class StateContainer;

// The real server over the container's holders. Every peer hook left empty
// asks the container's registry and send sessions, looked up at each call:
// they may be made after the server, and may need it.
std::unique_ptr<HttpsServerNotifier> makeHttpsServer(StateContainer& container,
                                                     HttpsServerOptions options = {});

}  // namespace quendrel
