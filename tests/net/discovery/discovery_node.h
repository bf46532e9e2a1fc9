/*
 * Builds complete devices inside the test process, so that several of them can find each other
 * over real loopback connections. Construction runs in a fixed order: the store and its
 * persistence, the overrides that decide which network layer is made, the container built from
 * them, and last the server. From then on the accessors read live state out of the container, and
 * pairing writes another node's fingerprint into this node's favorites.
 */
#pragma once

#include <memory>

#include <QHostAddress>
#include <QStringList>

#include "core/state/nearby_devices_notifier.h"
#include "core/state/network_state_notifier.h"
#include "core/store/persistence_service.h"
#include "net/discovery/http_discovery.h"
#include "net/receiver_fixture.h"
#include "net/transfer_network.h"
#include "support/base_overrides.h"
#include "support/send_presenter_over.h"

namespace quendrel::testing {

// The network layer as it is, on local addresses the test gives.
class FixedAddressesNetwork : public TransferNetwork {
public:
    FixedAddressesNetwork(StateContainer& container, QStringList ips)
        : TransferNetwork(scannerOver(container), discoveryOver(container)),
          m_ips(std::move(ips)) {}
    // The optional is filled even for an empty list, so a test can state that the device has no
    // address at all.
    std::optional<QList<QString>> readLocalIps() override { return m_ips; }

private:
    QStringList m_ips;
};

// A whole device in this process: its own store and identity, the real
// network layer, and its server listening on one loopback address.
class DiscoveryNode {
public:
    // Multicast starts off: a test outside a namespace must not announce.
    // Without `dialogs` the device has no interface to ask anything on.
    DiscoveryNode(int identity, const QString& alias, const QString& bindIp = "127.0.0.1",
                  int port = 0, std::optional<QStringList> localIps = std::nullopt,
                  DialogService* dialogs = nullptr, RetryPauses retry = {}) {
        PersistenceOptions options = store.options();
        // Nodes that must be told apart need different numbers, since the fingerprint is the hash
        // of this certificate.
        options.makeIdentity = [identity] { return testIdentity(identity); };
        persistence = blockingWait(PersistenceService::initialize(options));
        ContainerOverrides o = baseOverrides(*persistence, QStringLiteral("Desktop"));
        o.dialogs = dialogs;
        installTransferNetwork(o, {.bindAddress = QHostAddress(bindIp),
                                   .multicast = {},
                                   .retry = std::move(retry),
                                   .sendPresentation = sendPresenterOver});
        // Set after installTransferNetwork, so that this factory is the one the container finds.
        // The list is copied into it and does not depend on the constructor's argument.
        if (localIps) {
            o.makeTransfer = [ips = *localIps](StateContainer& c) {
                return std::make_unique<FixedAddressesNetwork>(c, ips);
            };
        }
        container = std::make_unique<StateContainer>(o);
        attachServerPeers(*container);
        if (localIps) container->networkStateProvider().fetch();
        // Waited for before the server starts, so that multicast is already off by then.
        blockingWait(container->settingsProvider().set(setting::multicastScan, false));
        blockingWait(container->serverProvider().startServer(alias, port));
    }

    NearbyDevicesNotifier& nearby() { return container->nearbyDevicesProvider(); }
    TransferHooks& network() { return container->transferHooks(); }
    // Needs a started server. With port 0 passed to the constructor, this is how a test learns the
    // real port.
    int port() { return container->serverProvider().value()->port; }
    QString fingerprint() { return container->securityProvider().value().certificateHash; }
    QStringList nearbyIps() { return nearby().value().devices.keys(); }
    QStringList logs() {
        QStringList lines;
        for (const LogEntry& e : container->logsProvider().value()) lines << e.log;
        return lines;
    }
    void pair(DiscoveryNode& other, const QString& ip, int port) {
        // The count of favorites numbers the ids: the first pairing gets id-0, the second id-1.
        const QString id =
            QStringLiteral("id-%1").arg(container->favoritesProvider().value().size());
        blockingWait(container->favoritesProvider().dispatch(AddFavoriteAction{FavoriteDevice{
            .id = id,
            .fingerprint = other.fingerprint(),
            .ip = ip,
            .port = port,
            .alias = QStringLiteral("Stored name"),
        }}));
    }

    // Members are destroyed in reverse order: the container goes first, then the persistence it
    // was built on, then the store beneath.
    StoreFixture store;
    std::unique_ptr<PersistenceService> persistence;
    std::unique_ptr<StateContainer> container;
};

}  // namespace quendrel::testing
