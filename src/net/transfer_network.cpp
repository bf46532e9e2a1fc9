#include "transfer_network.h"

#include "discovery/local_ips.h"
#include "discovery/network_nearby_devices.h"
#include "server/https_server_notifier.h"
#include "state/nearby_devices_notifier.h"
#include "state/network_state_notifier.h"
#include "state/state_container.h"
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
    overrides.makeTransfer = [](StateContainer& container) {
        return std::make_unique<TransferNetwork>(container);
    };
}

TransferNetwork::TransferNetwork(StateContainer& container)
    : m_container(&container), m_scanner(container) {}

TransferNetwork::~TransferNetwork() = default;

QCoro::Task<std::optional<QList<QString>>> TransferNetwork::readLocalIps() {
    co_return getLocalIps();
}

QCoro::Task<> TransferNetwork::refreshAndAnnounce() {
    co_await m_scanner.refreshAndAnnounce();
}

QCoro::Task<> TransferNetwork::announceExit() {
    if (m_container) co_await m_container->nearbyDevicesProvider().announceExit();
}

QCoro::Task<> TransferNetwork::scanNetwork(bool skipSubnetScan) {
    co_await m_scanner.scanNetwork(skipSubnetScan);
}

NetworkStateWatcher::NetworkStateWatcher(StateContainer& container, QObject* parent)
    : QObject(parent), m_container(container) {
    connect(&container.networkStateProvider(), &HolderBase::changed, this, [this] {
        startDetached(onNetworkStateChanged(m_container), QStringLiteral("NearbyDevices"),
                      QStringLiteral("Restarting discovery"));
    });
}

QCoro::Task<> onNetworkStateChanged(StateContainer& container) {
    const QPointer<StateContainer> owner(&container);
    const bool multicast = co_await container.nearbyDevicesProvider().restartDiscovery();
    if (!multicast && owner) co_await owner->nearbyDevicesProvider().recheckKnownDevices();
}

}  // namespace quendrel
