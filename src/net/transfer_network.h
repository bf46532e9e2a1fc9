#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/transfer_hooks.h"
#include "net/discovery/late_loop_watch.h"
#include "net/discovery/multicast_socket.h"
#include "net/discovery/network_scanner.h"
#include "net/discovery/retry_pauses.h"
#include "net/receive/receive_reports.h"
#include "net/send/send_presentation.h"

namespace quendrel {

struct ContainerOverrides;
class StateContainer;
class HttpDiscovery;
class NearbyDevicesNotifier;
class NetworkStateNotifier;

// How the network layer is built; the defaults are the program's.
struct TransferNetworkOptions {
    // Every IPv4 interface; tests listen on the loopback address only.
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    MulticastSocketOptions multicast;
    RetryPauses retry;
    LateLoopWatch::Options lateLoop;
    // Who tells the person how a receive session went; none tells nobody.
    ReceiveReports* receiveReports = nullptr;
    // How sending reaches the person, made by the interface; none shows
    // nothing and asks nothing.
    std::function<std::unique_ptr<SendPresentation>(StateContainer&)> sendPresentation;
};

// Makes the container's server, nearby-devices registry, send sessions and
// transfer hooks the real ones: HTTPS, multicast, scans, uploads.
void installTransferNetwork(ContainerOverrides& overrides, TransferNetworkOptions options = {});

// The scanner and the lookups over a container's holders (the scanner made when called).
std::function<std::unique_ptr<NetworkScanner>()> scannerOver(StateContainer& container);
std::shared_ptr<HttpDiscovery> discoveryOver(StateContainer& container);

// What the holders ask of the network: the local addresses, and the
// scanner's and the lookups' work.
class TransferNetwork : public TransferHooks {
public:
    // The scanner is made at its first use: the network-state holder it reads is itself made
    // over these hooks. `discovery` is shared with the lookups it runs, which may outlive this
    // object.
    TransferNetwork(std::function<std::unique_ptr<NetworkScanner>()> makeScanner,
                    std::shared_ptr<HttpDiscovery> discovery);
    ~TransferNetwork() override;

    std::optional<QList<QString>> readLocalIps() override;
    QCoro::Task<> refreshAndAnnounce() override;
    QCoro::Task<> scanNetwork(bool skipSubnetScan) override;
    QCoro::Task<std::optional<Device>> requestDeviceInfo(QString ip, int port) override;

    NetworkScanner& scanner();

private:
    std::function<std::unique_ptr<NetworkScanner>()> m_makeScanner;
    std::unique_ptr<NetworkScanner> m_scanner;
    std::shared_ptr<HttpDiscovery> m_discovery;
};

// Restarts discovery on every change of the local addresses, their first
// reading included, for as long as it lives.
class NetworkStateWatcher : public QObject {
    Q_OBJECT
public:
    NetworkStateWatcher(NetworkStateNotifier& networkState, NearbyDevicesNotifier& nearby,
                        QObject* parent = nullptr);

private:
    NearbyDevicesNotifier& m_nearby;
};

// The multicast listener follows the network: reopened (and the known
// devices asked again) when it is on, else the known devices asked again.
QCoro::Task<> onNetworkStateChanged(NearbyDevicesNotifier& nearby);

}  // namespace quendrel
