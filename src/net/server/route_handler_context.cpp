/*
 * Wraps a server holder in callbacks that read its state or change it.
 */
#include "server/route_handler_context.h"

#include <stdexcept>

namespace quendrel {

// The callbacks keep a plain pointer to `server`, which must outlive every copy of the context.
// getState returns a copy that does not follow later changes.
RouteHandlerContext makeRouteHandlerContext(StateContainer& container, ServerNotifier& server) {
    ServerNotifier* holder = &server;
    return RouteHandlerContext{
        .ref = &container,
        .getState =
            [holder] {
                const std::optional<ServerState>& state = holder->value();
                if (!state) throw std::logic_error("The server is not running");
                return *state;
            },
        .getStateOrNull = [holder] { return holder->value(); },
        .setState =
            [holder](const ServerNotifier::Update& update) { return holder->setState(update); },
    };
}

}  // namespace quendrel
