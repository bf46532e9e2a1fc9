#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include "core/state/nearby_devices_notifier.h"
#include "net/discovery/bounded_task_pool.h"
#include "net/discovery/http_discovery.h"
#include "net/discovery/late_loop_watch.h"
#include "net/discovery/multicast_service.h"
#include "net/discovery/retry_pauses.h"
#include "net/http/hello_throttle.h"

namespace quendrel {

class FavoritesNotifier;

// The registry as the network fills it: announcements heard on the group,
// devices asked over HTTPS one by one or a whole range at a time (at most
// 50 requests in flight per sweep).
class NetworkNearbyDevices : public NearbyDevicesNotifier {
    Q_OBJECT
public:
    // What the registry, its lookups and its multicast service read, and the paired devices
    // whose addresses it keeps up to date.
    struct Holders {
        ValueHolder<StoredSecurityContext>& security;
        ServerNotifier& server;
        SettingsNotifier& settings;
        ViewHolder<DeviceInfo>& deviceInfo;
        LogsNotifier& logs;
        FavoritesNotifier& favorites;
    };

    // How discovery behaves; the defaults are the program's, tests shorten the waits.
    struct Options {
        MulticastSocketOptions multicast;
        RetryPauses retry;
        LateLoopWatch::Options lateLoop;
    };

    explicit NetworkNearbyDevices(Holders holders, Options options = {}, QObject* parent = nullptr);
    ~NetworkNearbyDevices() override;

    HttpDiscovery& httpDiscovery() { return *m_discovery; }
    MulticastService& multicast() { return m_multicast; }
    HelloThrottle& helloThrottle() { return m_helloThrottle; }

    QCoro::Task<std::optional<Device>> requestDevice(QString ip, int port, bool announce) override;
    QCoro::Task<> sayHello(QString ip, int port) override;
    QCoro::Task<> askBack(QString ip, int port) override;
    QCoro::Task<bool> recheckDevice(Device device) override;
    QCoro::Task<> recheckKnownDevices() override;

    void announceNow() override;
    QCoro::Task<> announceExit() override;
    QCoro::Task<bool> restartDiscovery() override;

    QCoro::Task<> scanFavorites(QList<FavoriteDevice> favorites) override;
    QCoro::Task<bool> scanIpRange(QStringList excluded, int port, QString range) override;
    QCoro::Task<> scanSubnet(QStringList excluded, QString localIp, int port) override;

private:
    using Pool = BoundedTaskPool<std::optional<Device>>;
    struct Target {
        QString ip;
        int port = 0;
    };

    // One request per target, announcing this device; the pool runs them.
    std::shared_ptr<Pool> startAsking(const QList<Target>& targets);
    // Registers every device the pool finds, as it comes.
    QCoro::Task<> registerAnswers(std::shared_ptr<Pool> pool);
    // This device introduced to one address: a hello answering its
    // announcement, or the info request of an ask-back.
    struct Introduction {
        int port = 0;
        bool hello = true;
        QString fingerprint;  // the announced one; empty for an ask-back
        std::optional<Device> listedAtStart;
        bool pausing = false;
        OneShot<> wake;  // ends the pause
    };
    void onAnnounced(const QString& ip, const Announcement& announcement);
    // Tries until the device answers, answers wrongly, turns up by itself or
    // the retries are spent; the throttle let it through.
    static QCoro::Task<> introduce(QPointer<NetworkNearbyDevices> self, QString ip,
                                   std::shared_ptr<Introduction> introduction);
    // Whether the device reached this one by itself since the introduction began: it is listed
    // at `ip` (with the announced fingerprint), newly or anew.
    bool reachedMeanwhile(const QString& ip, const Introduction& introduction) const;
    void onCameBack(qint64 lateMs);

    ServerNotifier& m_server;
    SettingsNotifier& m_settings;
    FavoritesNotifier& m_favorites;
    // Shared with the requests a pool still runs after this registry is gone.
    std::shared_ptr<HttpDiscovery> m_discovery;
    MulticastService m_multicast;
    // The last subnet scan started for each local address.
    std::map<QString, std::shared_ptr<Pool>> m_runningSubnetScans;
    HelloThrottle m_helloThrottle;
    RetryPauses m_retry;
    std::map<QString, std::shared_ptr<Introduction>> m_introductions;
    LateLoopWatch m_lateLoop;
};

}  // namespace quendrel
