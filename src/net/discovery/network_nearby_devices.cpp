#include "net/discovery/network_nearby_devices.h"

#include <QPointer>
#include <QSet>

#include "core/log/logger.h"
#include "core/state/favorites_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/util/detached.h"
#include "net/discovery/ip_range.h"

namespace quendrel {

namespace {

const Logger& nearbyLog() {
    static const Logger log{QStringLiteral("NearbyDevices")};
    return log;
}

using Registry = QPointer<NetworkNearbyDevices>;

QCoro::Task<std::optional<Device>> askOnBehalfOf(Registry registry, QString ip, int port) {
    if (!registry) co_return std::nullopt;
    co_return co_await registry->requestDevice(std::move(ip), port, true);
}

using Checked = std::pair<QString, std::optional<Device>>;

QCoro::Task<Checked> checkAgain(std::shared_ptr<HttpDiscovery> discovery, QString ip, int port) {
    nearbyLog().fine(QStringLiteral("Checking ") + ip);
    std::optional<Device> device = co_await discovery->requestInfo(ip, port, true);
    co_return Checked{std::move(ip), std::move(device)};
}

// Whether ip is one the sweep leaves out: excluded by the caller or already known.
bool leftOut(const QSet<QString>& excluded, const NearbyDevicesNotifier& registry,
             const QString& ip) {
    return excluded.contains(ip) || registry.isKnownAddress(ip);
}

// The paired device with this fingerprint, if any, takes the alias and the address it was
// found at. A store that cannot be written keeps the old address; the device is still found.
QCoro::Task<> followPairedDevice(FavoritesNotifier& favorites, Device device, QString ip,
                                 int port) {
    // Built before the co_await: g++ 12 destroys a temporary inside that expression twice.
    UpdateFavoriteAddressAction update{
        .fingerprint = device.fingerprint,
        .alias = device.alias,
        .ip = std::move(ip),
        .port = port,
    };
    try {
        co_await favorites.dispatch(std::move(update));
    } catch (const std::exception& e) {
        nearbyLog().warning(QStringLiteral("Could not update a paired device's address"),
                            QString::fromUtf8(e.what()));
    }
}

}  // namespace

NetworkNearbyDevices::NetworkNearbyDevices(Holders holders, MulticastSocketOptions multicast,
                                           QObject* parent)
    : NearbyDevicesNotifier(holders.logs, parent),
      m_server(holders.server),
      m_settings(holders.settings),
      m_favorites(holders.favorites),
      m_discovery(std::make_shared<HttpDiscovery>(HttpDiscovery::Holders{
          .security = holders.security,
          .server = holders.server,
          .settings = holders.settings,
          .deviceInfo = holders.deviceInfo,
          .logs = holders.logs,
      })),
      m_multicast(
          MulticastService::Holders{
              .security = holders.security,
              .server = holders.server,
              .settings = holders.settings,
              .logs = holders.logs,
          },
          multicast) {
    connect(&m_multicast, &MulticastService::announced, this,
            [this](const QString& ip, const Announcement& announcement) {
                if (!m_helloThrottle.tryStart(ip)) {
                    nearbyLog().fine(QStringLiteral("Not answering the announcement from ") + ip);
                    return;
                }
                startDetached(this, answerAnnouncement(this, ip, announcement.port),
                              QStringLiteral("NearbyDevices"),
                              QStringLiteral("Answering an announcement"));
            });
    connect(&m_multicast, &MulticastService::exitAnnounced, this,
            [this](const QString& ip, const Announcement& announcement) {
                unregisterDeviceWithFingerprint(ip, announcement.fingerprint);
            });
}

NetworkNearbyDevices::~NetworkNearbyDevices() {
    for (auto& [ip, pool] : m_runningSubnetScans) pool->stop();
}

QCoro::Task<std::optional<Device>> NetworkNearbyDevices::requestDevice(QString ip, int port,
                                                                       bool announce) {
    nearbyLog().fine(QStringLiteral("Requesting ") + ip);
    const Registry self(this);
    const std::shared_ptr<HttpDiscovery> discovery = m_discovery;
    std::optional<Device> device = co_await discovery->requestInfo(ip, port, announce);
    if (!self || !device) co_return device;
    // A paired device found at a new address is reached there from now on.
    co_await followPairedDevice(self->m_favorites, *device, ip, port);
    co_return device;
}

QCoro::Task<> NetworkNearbyDevices::answerAnnouncement(QPointer<NetworkNearbyDevices> self,
                                                       QString ip, int port) {
    // Ends the hello's turn however it ends.
    struct Turn {
        QPointer<NetworkNearbyDevices> self;
        QString ip;
        ~Turn() {
            if (self) self->m_helloThrottle.finished(ip);
        }
    } turn{self, ip};
    if (!self) co_return;
    co_await self->sayHello(std::move(ip), port);
}

QCoro::Task<> NetworkNearbyDevices::sayHello(QString ip, int port) {
    nearbyLog().fine(QStringLiteral("Sending /HELLO to ") + ip);
    const Registry self(this);
    const std::shared_ptr<HttpDiscovery> discovery = m_discovery;
    const std::optional<Device> device = co_await discovery->requestHello(ip, port);
    if (!self || !device) co_return;
    self->registerDevice(*device);
    co_await followPairedDevice(self->m_favorites, *device, ip, port);
}

QCoro::Task<bool> NetworkNearbyDevices::recheckDevice(Device device) {
    const Registry self(this);
    const std::optional<Device> answer = co_await requestDevice(device.ip, device.port, false);
    if (!self) co_return false;
    if (!answer) {
        self->unregisterDevice(device.ip);
        co_return false;
    }
    self->registerDevice(*answer);
    co_return true;
}

QCoro::Task<> NetworkNearbyDevices::recheckKnownDevices() {
    std::vector<BoundedTaskPool<Checked>::TaskFunction> tasks;
    for (const auto& [ip, device] : value().devices) {
        tasks.push_back([discovery = m_discovery, ip = device.ip, port = device.port] {
            return checkAgain(discovery, ip, port);
        });
    }
    if (tasks.empty()) co_return;
    const Registry self(this);
    BoundedTaskPool<Checked> pool;
    pool.start(std::move(tasks));
    while (std::optional<Checked> checked = co_await pool.next()) {
        if (!self) co_return;
        if (checked->second) {
            self->registerDevice(*checked->second);
        } else {
            self->unregisterDevice(checked->first);
        }
    }
}

void NetworkNearbyDevices::announceNow() {
    m_multicast.sendAnnouncement(false);
}

QCoro::Task<> NetworkNearbyDevices::announceExit() {
    m_multicast.sendAnnouncement(true);
    co_return;
}

QCoro::Task<bool> NetworkNearbyDevices::restartDiscovery() {
    if (!m_settings.value().multicastScan) {
        m_multicast.stopListener();
        co_return false;
    }
    m_multicast.startListener();
    if (m_server.value()) {
        const Registry self(this);
        co_await recheckKnownDevices();
        if (self) self->m_multicast.sendAnnouncement(false);
    }
    co_return true;
}

std::shared_ptr<NetworkNearbyDevices::Pool> NetworkNearbyDevices::startAsking(
    const QList<Target>& targets) {
    std::vector<Pool::TaskFunction> tasks;
    tasks.reserve(static_cast<size_t>(targets.size()));
    for (const Target& target : targets) {
        tasks.push_back([self = Registry(this), ip = target.ip, port = target.port] {
            return askOnBehalfOf(self, ip, port);
        });
    }
    auto pool = std::make_shared<Pool>();
    pool->start(std::move(tasks));
    return pool;
}

QCoro::Task<> NetworkNearbyDevices::registerAnswers(std::shared_ptr<Pool> pool) {
    const Registry self(this);
    while (std::optional<std::optional<Device>> answer = co_await pool->next()) {
        if (!self) co_return;
        if (*answer) self->registerDevice(**answer);
    }
}

QCoro::Task<> NetworkNearbyDevices::scanFavorites(QList<FavoriteDevice> favorites) {
    QList<Target> targets;
    QSet<QString> seen;
    for (const FavoriteDevice& favorite : favorites) {
        if (seen.contains(favorite.ip)) continue;
        seen.insert(favorite.ip);
        if (isKnownAddress(favorite.ip)) continue;
        targets.push_back({favorite.ip, favorite.port});
    }
    if (targets.isEmpty()) co_return;
    co_await registerAnswers(startAsking(targets));
}

QCoro::Task<bool> NetworkNearbyDevices::scanIpRange(QStringList excluded, int port, QString range) {
    const std::optional<IpRange> bounds = parseIpRange(range);
    if (!bounds) co_return false;
    const QSet<QString> left(excluded.begin(), excluded.end());
    QList<Target> targets;
    for (const QString& ip : addressesInRange(*bounds)) {
        if (!leftOut(left, *this, ip)) targets.push_back({ip, port});
    }
    if (targets.isEmpty()) co_return false;
    co_await registerAnswers(startAsking(targets));
    co_return true;
}

QCoro::Task<> NetworkNearbyDevices::scanSubnet(QStringList excluded, QString localIp, int port) {
    if (!beginSubnetScan(localIp)) co_return;
    const QSet<QString> left(excluded.begin(), excluded.end());
    const QString prefix = localIp.left(localIp.lastIndexOf(u'.') + 1);
    QList<Target> targets;
    for (int last = 0; last <= 255; ++last) {
        const QString ip = prefix + QString::number(last);
        if (ip != localIp && !leftOut(left, *this, ip)) targets.push_back({ip, port});
    }
    // This device's own server then answers, and nothing is registered.
    if (targets.isEmpty()) targets.push_back({localIp, port});

    std::shared_ptr<Pool>& running = m_runningSubnetScans[localIp];
    if (running) running->stop();
    running = startAsking(targets);
    const Registry self(this);
    co_await registerAnswers(running);
    if (self) self->endSubnetScan(localIp);
}

}  // namespace quendrel
