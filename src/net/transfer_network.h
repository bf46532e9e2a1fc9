#pragma once

#include <memory>
#include <optional>

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "discovery/multicast_socket.h"
#include "discovery/network_scanner.h"
#include "state/transfer_hooks.h"

namespace quendrel {

struct ContainerOverrides;
class HttpDiscovery;
class StateContainer;

// How the network layer is built; the defaults are the program's.
struct TransferNetworkOptions {
    // Every IPv4 interface; tests listen on the loopback address only.
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    MulticastSocketOptions multicast;
};

// Makes the container's server, nearby-devices registry, send sessions and
// transfer hooks the real ones: HTTPS, multicast, scans, uploads.
void installTransferNetwork(ContainerOverrides& overrides, TransferNetworkOptions options = {});

// What the holders ask of the network, answered by the container's real
// registry and scanner.
class TransferNetwork : public TransferHooks {
public:
    explicit TransferNetwork(StateContainer& container);
    ~TransferNetwork() override;

    QCoro::Task<std::optional<QList<QString>>> readLocalIps() override;
    QCoro::Task<> startSendSession(std::optional<FavoriteDevice> favorite, QList<CrossFile> files,
                                   Device target) override;
    QCoro::Task<> refreshAndAnnounce() override;
    QCoro::Task<> announceExit() override;
    QCoro::Task<> scanNetwork(bool skipSubnetScan) override;
    QCoro::Task<std::optional<Device>> requestDeviceInfo(QString ip, int port) override;
    QCoro::Task<> sendPairRequest(Device device, bool askFirst) override;

    NetworkScanner& scanner();

private:
    QPointer<StateContainer> m_container;
    std::optional<NetworkScanner> m_scanner;
    // Shared with the lookups it runs, which may outlive this object.
    std::shared_ptr<HttpDiscovery> m_discovery;
};

// Restarts discovery on every change of the local addresses, their first
// reading included, for as long as it lives.
class NetworkStateWatcher : public QObject {
    Q_OBJECT
public:
    explicit NetworkStateWatcher(StateContainer& container, QObject* parent = nullptr);

private:
    StateContainer& m_container;
};

// The multicast listener follows the network: reopened (and the known
// devices asked again) when it is on, else the known devices asked again.
QCoro::Task<> onNetworkStateChanged(StateContainer& container);

}  // namespace quendrel
