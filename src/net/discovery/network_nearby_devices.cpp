#include "net/discovery/network_nearby_devices.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include "core/log/logger.h"
#include "core/state/favorites_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/util/detached.h"
#include "core/util/monotonic_clock.h"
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

NetworkNearbyDevices::NetworkNearbyDevices(Holders holders, Options options, QObject* parent)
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
          options.multicast),
      m_retry(std::move(options.retry)),
      m_lateLoop(std::move(options.lateLoop)) {
    connect(&m_multicast, &MulticastService::announced, this, &NetworkNearbyDevices::onAnnounced);
    connect(&m_lateLoop, &LateLoopWatch::cameBack, this, &NetworkNearbyDevices::onCameBack);
    connect(&m_multicast, &MulticastService::exitAnnounced, this,
            [this](const QString& ip, const Announcement& announcement) {
                unregisterDeviceWithFingerprint(ip, announcement.fingerprint);
            });
}

NetworkNearbyDevices::~NetworkNearbyDevices() {
    for (auto& [ip, pool] : m_runningSubnetScans) pool->stop();
    // Pausing introductions go on from the loop, find this registry gone and end.
    for (auto& [ip, introduction] : m_introductions) introduction->wake.settle();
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

void NetworkNearbyDevices::onAnnounced(const QString& ip, const Announcement& announcement) {
    const auto running = m_introductions.find(ip);
    if (running != m_introductions.end()) {
        // The newest announcement tells the port, and a device that announces again is back:
        // a pause before the next try ends now (but never more often than the throttle lets).
        Introduction& introduction = *running->second;
        introduction.port = announcement.port;
        introduction.hello = true;
        introduction.fingerprint = announcement.fingerprint;
        if (introduction.pausing && m_helloThrottle.tryRepeat(ip)) introduction.wake.settle();
        return;
    }
    if (!m_helloThrottle.tryStart(ip)) {
        nearbyLog().fine(QStringLiteral("Not answering the announcement from ") + ip);
        return;
    }
    auto introduction = std::make_shared<Introduction>(
        Introduction{.port = announcement.port, .fingerprint = announcement.fingerprint});
    m_introductions[ip] = introduction;
    startDetached(this, introduce(this, ip, introduction), QStringLiteral("NearbyDevices"),
                  QStringLiteral("Answering an announcement"));
}

QCoro::Task<> NetworkNearbyDevices::askBack(QString ip, int port) {
    // An introduction under way lists the device as well.
    if (isKnownAddress(ip) || m_introductions.contains(ip)) co_return;
    if (!m_helloThrottle.tryStart(ip)) {
        nearbyLog().fine(QStringLiteral("Not asking back ") + ip);
        co_return;
    }
    auto introduction = std::make_shared<Introduction>(Introduction{.port = port, .hello = false});
    m_introductions[ip] = introduction;
    auto introducing = introduce(this, std::move(ip), std::move(introduction));
    co_await std::move(introducing);
}

bool NetworkNearbyDevices::reachedMeanwhile(const QString& ip,
                                            const Introduction& introduction) const {
    const Device* now = value().devices.find(ip);
    if (!now ||
        (!introduction.fingerprint.isEmpty() && now->fingerprint != introduction.fingerprint))
        return false;
    // A device listed as it was still needs this device's hello: it may have restarted and
    // forgotten it.
    return !introduction.listedAtStart || !(*now == *introduction.listedAtStart);
}

QCoro::Task<> NetworkNearbyDevices::introduce(QPointer<NetworkNearbyDevices> self, QString ip,
                                              std::shared_ptr<Introduction> introduction) {
    // Ends the address's turn however the introduction ends.
    struct Turn {
        QPointer<NetworkNearbyDevices> self;
        QString ip;
        ~Turn() {
            if (!self) return;
            self->m_helloThrottle.finished(ip);
            self->m_introductions.erase(ip);
        }
    } turn{self, ip};
    if (!self) co_return;
    const std::shared_ptr<HttpDiscovery> discovery = self->m_discovery;
    const RetryPauses retry = self->m_retry;
    const qint64 begun = monotonicMs();
    // The time spent waiting for a turn on the wire is this device's own queue, not the
    // peer's silence, and does not count against the retries' total.
    qint64 queued = 0;
    int timedOut = 0;
    if (const Device* listed = self->value().devices.find(ip))
        introduction->listedAtStart = *listed;
    for (int attempt = 0;; ++attempt) {
        const bool hello = introduction->hello;
        const int port = introduction->port;
        const qint64 waitingSince = monotonicMs();
        try {
            auto waiting = self->m_helloThrottle.beginRequest();
            co_await std::move(waiting);
        } catch (const OneShotBroken&) {
            co_return;  // the registry went
        }
        if (!self) co_return;
        queued += monotonicMs() - waitingSince;
        // In a crowd the device's own hello often comes while this one waits its turn.
        if (self->reachedMeanwhile(ip, *introduction)) {
            self->m_helloThrottle.endRequest();
            co_return;
        }
        if (hello) nearbyLog().fine(QStringLiteral("Sending /HELLO to ") + ip);
        HttpDiscovery::Lookup found;
        {
            // Only the first hello of an introduction goes into the in-app log.
            const int patience = retry.patience(timedOut);
            auto asking = hello ? discovery->introduce(ip, port, attempt == 0, patience)
                                : discovery->lookUpInfo(ip, port, false, patience);
            found = co_await std::move(asking);
        }
        if (found.timedOut) ++timedOut;
        if (!self) co_return;
        self->m_helloThrottle.endRequest();
        if (found.device) {
            self->registerDevice(*found.device);
            co_await followPairedDevice(self->m_favorites, *found.device, ip, port);
            co_return;
        }
        const auto pause =
            found.unreachable
                ? retry.pause(attempt, std::chrono::milliseconds(monotonicMs() - begun - queued))
                : std::nullopt;
        if (!pause || self->reachedMeanwhile(ip, *introduction)) {
            // Given up quietly: the in-app log has one line for the whole introduction.
            if (hello && !self->reachedMeanwhile(ip, *introduction)) {
                self->addLog(
                    QStringLiteral("[TCP] Failed /HELLO to %1: %2").arg(ip, found.failure));
            }
            co_return;
        }
        nearbyLog().fine(QStringLiteral("Asking %1 again in %2 ms: %3")
                             .arg(ip)
                             .arg(pause->count())
                             .arg(found.failure));
        introduction->wake = OneShot<>();
        introduction->pausing = true;
        QTimer::singleShot(*pause, self, [introduction] { introduction->wake.settle(); });
        try {
            auto woken = introduction->wake.awaiter();
            co_await woken;
        } catch (const OneShotBroken&) {
            co_return;
        }
        introduction->pausing = false;
        // The device may have reached this one meanwhile, by its hello or an answer to a scan.
        if (!self || self->reachedMeanwhile(ip, *introduction)) co_return;
    }
}

void NetworkNearbyDevices::onCameBack(qint64 lateMs) {
    nearbyLog().fine(QStringLiteral("Back after %1 ms away").arg(lateMs));
    if (!m_server.value() || !m_settings.value().multicastScan) return;
    m_multicast.sendAnnouncement(false);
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
        m_lateLoop.stop();
        co_return false;
    }
    m_multicast.startListener();
    if (!m_lateLoop.running()) m_lateLoop.start();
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
