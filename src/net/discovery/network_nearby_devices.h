#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include "core/state/nearby_devices_notifier.h"
#include "net/discovery/bounded_task_pool.h"
#include "net/discovery/hello_throttle.h"
#include "net/discovery/http_discovery.h"
#include "net/discovery/multicast_service.h"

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

    explicit NetworkNearbyDevices(Holders holders, MulticastSocketOptions multicast = {},
                                  QObject* parent = nullptr);
    ~NetworkNearbyDevices() override;

    HttpDiscovery& httpDiscovery() { return *m_discovery; }
    MulticastService& multicast() { return m_multicast; }

    QCoro::Task<std::optional<Device>> requestDevice(QString ip, int port, bool announce) override;
    QCoro::Task<> sayHello(QString ip, int port) override;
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
    // The hello that answers an announcement, which the throttle let through.
    static QCoro::Task<> answerAnnouncement(QPointer<NetworkNearbyDevices> self, QString ip,
                                            int port);

    ServerNotifier& m_server;
    SettingsNotifier& m_settings;
    FavoritesNotifier& m_favorites;
    // Shared with the requests a pool still runs after this registry is gone.
    std::shared_ptr<HttpDiscovery> m_discovery;
    MulticastService m_multicast;
    // The last subnet scan started for each local address.
    std::map<QString, std::shared_ptr<Pool>> m_runningSubnetScans;
    HelloThrottle m_helloThrottle;
};

}  // namespace quendrel
