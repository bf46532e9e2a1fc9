#include "discovery/network_scanner.h"

#include <chrono>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "log/logger.h"
#include "state/favorites_notifier.h"
#include "state/nearby_devices_notifier.h"
#include "state/network_state_notifier.h"
#include "state/server_notifier.h"
#include "state/settings_notifier.h"

namespace quendrel {

namespace {

// The others' announcements answering ours arrive first; what they find
// need not be asked again.
constexpr std::chrono::milliseconds announcementHeadStart{500};

QCoro::Task<> sweep(QPointer<StateContainer> container, bool skipSubnetScan) {
    const SettingsState settings = container->settingsProvider().value();
    if (settings.multicastScan) {
        container->nearbyDevicesProvider().announceNow();
        co_await QCoro::sleepFor(announcementHeadStart);
        if (!container) co_return;
    }
    const QList<FavoriteDevice> favorites = container->favoritesProvider().value();
    co_await container->nearbyDevicesProvider().scanFavorites(favorites);
    if (!container || !settings.fullNetScan) co_return;

    // This device's port is taken as everybody's.
    const int port = settings.port;
    QStringList excluded;
    for (const FavoriteDevice& favorite : favorites) excluded.push_back(favorite.ip);
    bool rangeScanned = false;
    if (settings.scanIpRange) {
        rangeScanned = co_await container->nearbyDevicesProvider().scanIpRange(
            excluded, port, *settings.scanIpRange);
        if (!container) co_return;
    }
    if (rangeScanned || skipSubnetScan) co_return;
    const QStringList localIps = container->networkStateProvider().value().localIps;
    // Every network at once, each with its own pool; a task starts as it is made.
    std::vector<QCoro::Task<>> scans;
    for (const QString& ip : localIps) {
        scans.push_back(container->nearbyDevicesProvider().scanSubnet(excluded, ip, port));
    }
    for (QCoro::Task<>& scan : scans) co_await std::move(scan);
}

}  // namespace

QCoro::Task<> NetworkScanner::scanNetwork(bool skipSubnetScan) {
    const QPointer<StateContainer> container = m_container;
    if (!container || !container->serverProvider().value()) co_return;
    container->nearbyDevicesProvider().setScanning(true);
    try {
        co_await sweep(container, skipSubnetScan);
    } catch (const std::exception& e) {
        Logger(QStringLiteral("NetworkScanner"))
            .warning(QStringLiteral("The scan ended early"), QString::fromUtf8(e.what()));
    }
    if (container) container->nearbyDevicesProvider().setScanning(false);
}

QCoro::Task<> NetworkScanner::refreshAndAnnounce() {
    const QPointer<StateContainer> container = m_container;
    if (!container || !container->serverProvider().value()) co_return;
    try {
        co_await container->nearbyDevicesProvider().recheckKnownDevices();
        if (container && container->settingsProvider().value().multicastScan) {
            container->nearbyDevicesProvider().announceNow();
        }
    } catch (const std::exception&) {
        // A re-check that fails leaves the registry as it was; nothing to tell.
    }
}

}  // namespace quendrel
