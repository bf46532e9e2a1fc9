#include "transfer_network.h"

#include "discovery/http_discovery.h"
#include "discovery/local_ips.h"
#include "discovery/network_nearby_devices.h"
#include "send/network_send_sessions.h"
#include "server/https_server_notifier.h"
#include "state/nearby_devices_notifier.h"
#include "state/network_state_notifier.h"
#include "state/state_container.h"
#include "state/view_holder.h"
#include "util/detached.h"

namespace quendrel {

void installTransferNetwork(ContainerOverrides& overrides, TransferNetworkOptions options) {
    overrides.makeServer = [options](StateContainer& container) {
        return std::make_unique<HttpsServerNotifier>(
            container, HttpsServerOptions{.bindAddress = options.bindAddress});
    };
    overrides.makeNearbyDevices = [options](StateContainer& container) {
        return std::make_unique<NetworkNearbyDevices>(container, options.multicast);
    };
    overrides.makeSendSessions = [](StateContainer& container) {
        StateContainer* c = &container;
        return std::make_unique<NetworkSendSessions>(SendSessionsServices{
            .progress = container.progressProvider(),
            .logs = container.logsProvider(),
            .settings = container.settingsProvider(),
            .selectedFiles = container.selectedFilesProvider(),
            .favorites = container.favoritesProvider(),
            .security = container.securityProvider(),
            .dialogs = container.dialogService(),
            .nearby = [c]() -> NearbyDevicesNotifier& { return c->nearbyDevicesProvider(); },
            .thisDevice = [c]() -> const ViewHolder<Device>& { return c->thisDeviceProvider(); },
            .addFilesAction = [c] { return c->addFilesAction(); },
        });
    };
    overrides.makeTransfer = [](StateContainer& container) {
        return std::make_unique<TransferNetwork>(std::make_unique<NetworkScanner>(container),
                                                 std::make_shared<HttpDiscovery>(container));
    };
}

TransferNetwork::TransferNetwork(std::unique_ptr<NetworkScanner> scanner,
                                 std::shared_ptr<HttpDiscovery> discovery)
    : m_scanner(std::move(scanner)), m_discovery(std::move(discovery)) {}

TransferNetwork::~TransferNetwork() = default;

QCoro::Task<std::optional<QList<QString>>> TransferNetwork::readLocalIps() {
    co_return getLocalIps();
}

QCoro::Task<> TransferNetwork::refreshAndAnnounce() {
    co_await m_scanner->refreshAndAnnounce();
}

QCoro::Task<> TransferNetwork::scanNetwork(bool skipSubnetScan) {
    co_await m_scanner->scanNetwork(skipSubnetScan);
}

QCoro::Task<std::optional<Device>> TransferNetwork::requestDeviceInfo(QString ip, int port) {
    const std::shared_ptr<HttpDiscovery> discovery = m_discovery;
    auto asking = discovery->requestInfo(std::move(ip), port, true);
    std::optional<Device> device = co_await std::move(asking);
    co_return device;
}

NetworkStateWatcher::NetworkStateWatcher(NetworkStateNotifier& networkState,
                                         NearbyDevicesNotifier& nearby, QObject* parent)
    : QObject(parent), m_nearby(nearby) {
    connect(&networkState, &HolderBase::changed, this, [this] {
        startDetached(onNetworkStateChanged(m_nearby), QStringLiteral("NearbyDevices"),
                      QStringLiteral("Restarting discovery"));
    });
}

QCoro::Task<> onNetworkStateChanged(NearbyDevicesNotifier& nearby) {
    const QPointer<NearbyDevicesNotifier> registry(&nearby);
    const bool multicast = co_await nearby.restartDiscovery();
    if (!multicast && registry) co_await registry->recheckKnownDevices();
}

}  // namespace quendrel
