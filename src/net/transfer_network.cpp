/*
 * Supplies the factories that give a state container its networked parts, and the objects that
 * carry the container's requests to the network. installTransferNetwork only stores closures; the
 * holders are looked up when these run. TransferNetwork sends scans to a NetworkScanner made on
 * first use and single lookups to a shared HttpDiscovery. NetworkStateWatcher works apart from
 * these, restarting discovery when the network state changes.
 */
#include "net/transfer_network.h"

#include "core/state/nearby_devices_notifier.h"
#include "core/state/network_state_notifier.h"
#include "core/state/state_container.h"
#include "core/state/view_holder.h"
#include "core/util/detached.h"
#include "net/discovery/http_discovery.h"
#include "net/discovery/local_ips.h"
#include "net/discovery/network_nearby_devices.h"
#include "net/send/network_send_sessions.h"
#include "net/server_wiring.h"

namespace quendrel {

void installTransferNetwork(ContainerOverrides& overrides, TransferNetworkOptions options) {
    // Captured by value, since the closure runs after this function's `options` is gone. The
    // ReceiveReports inside is copied as a pointer, so its target must live as long as the server
    // uses it.
    overrides.makeServer = [options](StateContainer& container) {
        return makeHttpsServer(container,
                               HttpsServerOptions{.bindAddress = options.bindAddress,
                                                  .receiveReports = options.receiveReports});
    };
    overrides.makeNearbyDevices = [options](StateContainer& container) {
        return std::make_unique<NetworkNearbyDevices>(
            NetworkNearbyDevices::Holders{
                .security = container.securityProvider(),
                .server = container.serverProvider(),
                .settings = container.settingsProvider(),
                .deviceInfo = container.deviceInfoProvider(),
                .logs = container.logsProvider(),
                .favorites = container.favoritesProvider(),
            },
            NetworkNearbyDevices::Options{
                .multicast = options.multicast,
                .retry = options.retry,
                .lateLoop = options.lateLoop,
            });
    };
    // Takes only the presentation factory out of the options; an empty one results in a null
    // presentation.
    overrides.makeSendSessions = [makePresentation =
                                      options.sendPresentation](StateContainer& container) {
        return std::make_unique<NetworkSendSessions>(SendSessionsServices{
            .progress = container.progressProvider(),
            .logs = container.logsProvider(),
            .settings = container.settingsProvider(),
            .favorites = container.favoritesProvider(),
            .security = container.securityProvider(),
            .presentation = makePresentation ? makePresentation(container) : nullptr,
            .nearby = container.nearbyDevicesProvider(),
            .thisDevice = container.thisDeviceProvider(),
        });
    };
    // scannerOver only returns a closure here, while discoveryOver looks up its holders at once,
    // so those must be obtainable when the hooks are made.
    overrides.makeTransfer = [](StateContainer& container) {
        return std::make_unique<TransferNetwork>(scannerOver(container), discoveryOver(container));
    };
}

// The providers are called inside the closure, so the network-state holder is not asked for until
// the scanner is made. The container is kept as a bare pointer and must outlive the closure.
std::function<std::unique_ptr<NetworkScanner>()> scannerOver(StateContainer& container) {
    StateContainer* c = &container;
    return [c] {
        return std::make_unique<NetworkScanner>(NetworkScanner::Holders{
            .server = c->serverProvider(),
            .settings = c->settingsProvider(),
            .favorites = c->favoritesProvider(),
            .networkState = c->networkStateProvider(),
            .nearby = c->nearbyDevicesProvider(),
        });
    };
}

std::shared_ptr<HttpDiscovery> discoveryOver(StateContainer& container) {
    return std::make_shared<HttpDiscovery>(HttpDiscovery::Holders{
        .security = container.securityProvider(),
        .server = container.serverProvider(),
        .settings = container.settingsProvider(),
        .deviceInfo = container.deviceInfoProvider(),
        .logs = container.logsProvider(),
    });
}

TransferNetwork::TransferNetwork(std::function<std::unique_ptr<NetworkScanner>()> makeScanner,
                                 std::shared_ptr<HttpDiscovery> discovery)
    : m_makeScanner(std::move(makeScanner)), m_discovery(std::move(discovery)) {}

// Runs the factory on the first call and keeps the result, so a refresh and a later scan use the
// same scanner. The factory must be set and return non-null.
NetworkScanner& TransferNetwork::scanner() {
    if (!m_scanner) m_scanner = m_makeScanner();
    return *m_scanner;
}

TransferNetwork::~TransferNetwork() = default;

std::optional<QList<QString>> TransferNetwork::readLocalIps() {
    return getLocalIps();
}

QCoro::Task<> TransferNetwork::refreshAndAnnounce() {
    co_await scanner().refreshAndAnnounce();
}

QCoro::Task<> TransferNetwork::scanNetwork(bool skipSubnetScan) {
    co_await scanner().scanNetwork(skipSubnetScan);
}

QCoro::Task<std::optional<Device>> TransferNetwork::requestDeviceInfo(QString ip, int port) {
    // The local shared_ptr lives in the coroutine frame, so the lookup object survives if this
    // TransferNetwork is destroyed during the wait; no member is read after it.
    const std::shared_ptr<HttpDiscovery> discovery = m_discovery;
    auto asking = discovery->requestInfo(std::move(ip), port, true);
    std::optional<Device> device = co_await std::move(asking);
    co_return device;
}

NetworkStateWatcher::NetworkStateWatcher(NetworkStateNotifier& networkState,
                                         NearbyDevicesNotifier& nearby, QObject* parent)
    : QObject(parent), m_nearby(nearby) {
    // With `this` as context, the connection ends with the watcher. Old and new state are not
    // compared: each `changed` signal starts a run.
    connect(&networkState, &HolderBase::changed, this, [this] {
        startDetached(this, onNetworkStateChanged(m_nearby), QStringLiteral("NearbyDevices"),
                      QStringLiteral("Restarting discovery"));
    });
}

QCoro::Task<> onNetworkStateChanged(NearbyDevicesNotifier& nearby) {
    // Taken before the first suspension, because the registry may be destroyed while discovery
    // restarts.
    const QPointer<NearbyDevicesNotifier> registry(&nearby);
    const bool multicast = co_await nearby.restartDiscovery();
    // Reached with false, the known devices are asked from here; with true, or once the registry
    // is gone, nothing more is done.
    if (!multicast && registry) co_await registry->recheckKnownDevices();
}

}  // namespace quendrel
