#include "net/discovery/network_scanner.h"

#include <chrono>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "core/log/logger.h"

namespace quendrel {

namespace {

// The others' announcements answering ours arrive first; what they find
// need not be asked again.
constexpr std::chrono::milliseconds announcementHeadStart{500};

}  // namespace

NetworkScanner::NetworkScanner(Holders holders)
    : m_holders{
          .server = &holders.server,
          .settings = &holders.settings,
          .favorites = &holders.favorites,
          .networkState = &holders.networkState,
          .nearby = &holders.nearby,
      } {}

QCoro::Task<> NetworkScanner::sweep(Watched holders, bool skipSubnetScan) {
    const SettingsState settings = holders.settings->value();
    if (settings.multicastScan) {
        holders.nearby->announceNow();
        co_await QCoro::sleepFor(announcementHeadStart);
        if (!holders.alive()) co_return;
    }
    const QList<FavoriteDevice> favorites = holders.favorites->value();
    co_await holders.nearby->scanFavorites(favorites);
    if (!holders.alive() || !settings.fullNetScan) co_return;

    // This device's port is taken as everybody's.
    const int port = settings.port;
    QStringList excluded;
    for (const FavoriteDevice& favorite : favorites) excluded.push_back(favorite.ip);
    bool rangeScanned = false;
    if (settings.scanIpRange) {
        rangeScanned = co_await holders.nearby->scanIpRange(excluded, port, *settings.scanIpRange);
        if (!holders.alive()) co_return;
    }
    if (rangeScanned || skipSubnetScan) co_return;
    const QStringList localIps = holders.networkState->value().localIps;
    // Every network at once, each with its own pool; a task starts as it is made.
    std::vector<QCoro::Task<>> scans;
    for (const QString& ip : localIps) {
        scans.push_back(holders.nearby->scanSubnet(excluded, ip, port));
    }
    for (QCoro::Task<>& scan : scans) co_await std::move(scan);
}

QCoro::Task<> NetworkScanner::scanNetwork(bool skipSubnetScan) {
    const Watched holders = m_holders;
    if (!holders.alive() || !holders.server->value()) co_return;
    holders.nearby->setScanning(true);
    try {
        co_await sweep(holders, skipSubnetScan);
    } catch (const std::exception& e) {
        Logger(QStringLiteral("NetworkScanner"))
            .warning(QStringLiteral("The scan ended early"), QString::fromUtf8(e.what()));
    }
    if (holders.nearby) holders.nearby->setScanning(false);
}

QCoro::Task<> NetworkScanner::refreshAndAnnounce() {
    const Watched holders = m_holders;
    if (!holders.alive() || !holders.server->value()) co_return;
    try {
        co_await holders.nearby->recheckKnownDevices();
        if (holders.alive() && holders.settings->value().multicastScan) {
            holders.nearby->announceNow();
        }
    } catch (const std::exception&) {
        // A re-check that fails leaves the registry as it was; nothing to tell.
    }
}

}  // namespace quendrel
