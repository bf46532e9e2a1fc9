#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "records/session_records.h"
#include "state/server_notifier.h"

namespace quendrel {

class StateContainer;

// How the route handlers reach the server's state without holding its
// notifier. Every change of the state goes through setState, as a whole new
// value built from the current one.
struct RouteHandlerContext {
    StateContainer* ref = nullptr;
    // Throws std::logic_error when no server runs.
    std::function<ServerState()> getState;
    std::function<std::optional<ServerState>()> getStateOrNull;
    std::function<std::optional<ServerState>(const ServerNotifier::Update& update)> setState;
};

// The context over a server holder: its value is the state the handlers see.
RouteHandlerContext makeRouteHandlerContext(StateContainer& container, ServerNotifier& server);

// What the running server says about itself; fixed when it starts (the port
// once it is bound, as 0 asks the system for a free one).
struct ServerIdentity {
    QString alias;
    QString fingerprint;
    int port = 0;
};

}  // namespace quendrel
