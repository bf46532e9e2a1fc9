#pragma once

#include <memory>

#include "net/server/https_server_notifier.h"

namespace quendrel {

class StateContainer;

// The real server over the container's holders. The registry and the send sessions are made
// over the server, so they reach it only through attachServerPeers.
std::unique_ptr<HttpsServerNotifier> makeHttpsServer(StateContainer& container,
                                                     HttpsServerOptions options = {});

// Makes the container's registry and send sessions and hands them to its server: once, after
// the container is made, before the server answers anybody.
void attachServerPeers(StateContainer& container);

}  // namespace quendrel
