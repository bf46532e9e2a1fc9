#include "transfer_network.h"

#include "discovery/http_discovery.h"
#include "discovery/local_ips.h"
#include "discovery/network_nearby_devices.h"
#include "send/network_send_sessions.h"
#include "send/pair_request.h"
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
    overrides.makeSendSessions = [](StateContainer& container) {
        return std::make_unique<NetworkSendSessions>(container);
    };
    overrides.makeTransfer = [](StateContainer& container) {
        return std::make_unique<TransferNetwork>(container);
    };
}

TransferNetwork::TransferNetwork(StateContainer& container)
    : m_container(&container),
      m_scanner(container),
      m_discovery(std::make_shared<HttpDiscovery>(container)) {}

TransferNetwork::~TransferNetwork() = default;

QCoro::Task<std::optional<QList<QString>>> TransferNetwork::readLocalIps() {
    co_return getLocalIps();
}

QCoro::Task<> TransferNetwork::startSendSession(std::optional<FavoriteDevice> favorite,
                                                QList<CrossFile> files, Device target) {
    if (!m_container) co_return;
    co_await m_container->sendSessionsProvider().startSendSession(
        std::move(favorite), std::move(files), std::move(target));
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

QCoro::Task<std::optional<Device>> TransferNetwork::requestDeviceInfo(QString ip, int port) {
    const std::shared_ptr<HttpDiscovery> discovery = m_discovery;
    auto asking = discovery->requestInfo(std::move(ip), port, true);
    std::optional<Device> device = co_await std::move(asking);
    co_return device;
}

QCoro::Task<> TransferNetwork::sendPairRequest(Device device, bool askFirst) {
    if (!m_container) co_return;
    auto asking = quendrel::sendPairRequest(*m_container, std::move(device), askFirst);
    co_await std::move(asking);
}

NetworkStateWatcher::NetworkStateWatcher(StateContainer& container, QObject* parent)
    : QObject(parent), m_container(container) {
    connect(&container.networkStateProvider(), &HolderBase::changed, this, [this] {
        startDetached(this, onNetworkStateChanged(m_container), QStringLiteral("NearbyDevices"),
                      QStringLiteral("Restarting discovery"));
    });
}

QCoro::Task<> onNetworkStateChanged(StateContainer& container) {
    const QPointer<StateContainer> owner(&container);
    const bool multicast = co_await container.nearbyDevicesProvider().restartDiscovery();
    if (!multicast && owner) co_await owner->nearbyDevicesProvider().recheckKnownDevices();
}

}  // namespace quendrel
