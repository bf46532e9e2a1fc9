#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/state/favorites_notifier.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/network_state_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"

namespace quendrel {

// Finds peers where multicast does not reach: the paired devices' stored
// addresses, then the configured address range or every local /24.
class NetworkScanner {
public:
    // Read as a scan goes; a scan still running when one of them goes ends there.
    struct Holders {
        ServerNotifier& server;
        SettingsNotifier& settings;
        FavoritesNotifier& favorites;
        NetworkStateNotifier& networkState;
        NearbyDevicesNotifier& nearby;
    };

    explicit NetworkScanner(Holders holders);

    // Does nothing while no server runs (nobody could ask this device back).
    // Never fails; `scanningNow` is set for as long as it runs.
    QCoro::Task<> scanNetwork(bool skipSubnetScan = false);
    // Asks the known devices again, then announces this device when
    // multicast discovery is on. Does nothing while no server runs.
    QCoro::Task<> refreshAndAnnounce();

private:
    struct Watched {
        QPointer<ServerNotifier> server;
        QPointer<SettingsNotifier> settings;
        QPointer<FavoritesNotifier> favorites;
        QPointer<NetworkStateNotifier> networkState;
        QPointer<NearbyDevicesNotifier> nearby;
        bool alive() const { return server && settings && favorites && networkState && nearby; }
    };

    // The announcement, the paired devices, then the range or the subnets; stops where a
    // holder it reads is gone.
    static QCoro::Task<> sweep(Watched holders, bool skipSubnetScan);

    Watched m_holders;
};

}  // namespace quendrel
