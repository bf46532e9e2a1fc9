/*
 * Connects the HTTPS server to a state container in two steps: the server is built from the
 * container's holders first, and the peers that depend on it are attached afterwards.
 */
#include "net/server_wiring.h"

#include "core/state/nearby_devices_notifier.h"
#include "core/state/send_notifier.h"
#include "core/state/state_container.h"

namespace quendrel {

std::unique_ptr<HttpsServerNotifier> makeHttpsServer(StateContainer& container,
                                                     HttpsServerOptions options) {
    // These are references and one pointer, so the holders must outlive whatever uses them. Asking
    // here for the nearby devices or the send sessions would close a cycle, as both are made over
    // the server.
    const RouteServices services{
        .settings = container.settingsProvider(),
        .favorites = container.favoritesProvider(),
        .progress = container.progressProvider(),
        .history = container.receiveHistoryProvider(),
        .logs = container.logsProvider(),
        .deviceInfo = container.deviceInfoProvider(),
        .persistence = container.persistenceProvider(),
        .window = container.windowControl(),
        .dialogs = container.dialogService(),
    };
    return std::make_unique<HttpsServerNotifier>(services, container.securityProvider(),
                                                 std::move(options));
}

void attachServerPeers(StateContainer& container) {
    container.serverProvider().attachPeers(container.nearbyDevicesProvider(),
                                           container.sendSessionsProvider());
}

}  // namespace quendrel
