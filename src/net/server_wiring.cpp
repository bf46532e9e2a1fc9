#include "net/server_wiring.h"

#include "core/state/nearby_devices_notifier.h"
#include "core/state/send_notifier.h"
#include "core/state/state_container.h"

namespace quendrel {

namespace {

void fillEmptyHooks(PeerHooks& hooks, StateContainer& container) {
    StateContainer* owner = &container;
    if (!hooks.isKnownAddress) {
        hooks.isKnownAddress = [owner](const QString& ip) {
            return owner->nearbyDevicesProvider().isKnownAddress(ip);
        };
    }
    if (!hooks.askBack) {
        hooks.askBack = [owner](QString ip, int port) {
            return owner->nearbyDevicesProvider().askBack(std::move(ip), port);
        };
    }
    if (!hooks.registerDevice) {
        hooks.registerDevice = [owner](const Device& device) {
            owner->nearbyDevicesProvider().registerDevice(device);
        };
    }
    if (!hooks.sendSessions) {
        hooks.sendSessions = [owner]() -> const OrderedMap<SendSessionState>& {
            return owner->sendSessionsProvider().value();
        };
    }
    if (!hooks.cancelSessionByReceiver) {
        hooks.cancelSessionByReceiver = [owner](const QString& sessionId) {
            owner->sendSessionsProvider().cancelSessionByReceiver(sessionId);
        };
    }
}

}  // namespace

std::unique_ptr<HttpsServerNotifier> makeHttpsServer(StateContainer& container,
                                                     HttpsServerOptions options) {
    fillEmptyHooks(options.hooks, container);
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

}  // namespace quendrel
