#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/device.h"
#include "core/records/device_info.h"
#include "core/records/register_dto.h"
#include "core/records/stored_security_context.h"
#include "core/state/holder.h"
#include "core/state/logs_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/view_holder.h"

namespace quendrel {

class HttpClient;

// Asks one address over HTTPS who is there, introduces this device to a
// device that announced itself, and checks that this device's own server
// still answers. Identity, device info and server are read at each call.
class HttpDiscovery {
public:
    // A device describes itself in a few hundred bytes; an answer longer
    // than this is refused rather than held, since any address that
    // announces itself or is scanned is asked.
    static constexpr qint64 maxAnswerBytes = 64 * 1024;

    // What the lookups read as they run.
    struct Holders {
        ValueHolder<StoredSecurityContext>& security;
        ServerNotifier& server;
        SettingsNotifier& settings;
        ViewHolder<DeviceInfo>& deviceInfo;
        LogsNotifier& logs;
    };

    explicit HttpDiscovery(Holders holders);

    // What one request found: the device, or why there was none.
    struct Lookup {
        std::optional<Device> device;
        // No connection, or no answer in time: a device that is busy for a
        // moment may answer a later try, unlike one that answered wrongly.
        bool unreachable = false;
        // Of those, no connection or no answer within the limits.
        bool timedOut = false;
        QString failure;
    };

    // The device at ip:port, or none for anything but a valid description
    // whose fingerprint is the one of the certificate that server presented.
    // With `announce`, the peer asks this device back.
    QCoro::Task<std::optional<Device>> requestInfo(QString ip, int port, bool announce);
    // `patience` multiplies the short client's limits on connecting and on the answer.
    QCoro::Task<Lookup> lookUpInfo(QString ip, int port, bool announce, int patience = 1);
    // As requestInfo, after introducing this device; failures are logged.
    QCoro::Task<std::optional<Device>> requestHello(QString ip, int port);
    // One hello, logged as sent when `logSending`, its failure not logged.
    QCoro::Task<Lookup> introduce(QString ip, int port, bool logSending = true, int patience = 1);
    RegisterDto ownHelloDto() const;
    // True only when the server on this port presents this device's own
    // certificate and answers as this device does to its own fingerprint (412).
    QCoro::Task<bool> checkServerAlive(int port);

private:
    std::shared_ptr<const HttpClient> shortClient(int patience = 1);
    QString ownFingerprint() const;

    // A pool may still run requests after the holders are gone; they then find nothing.
    struct Watched {
        QPointer<ValueHolder<StoredSecurityContext>> security;
        QPointer<ServerNotifier> server;
        QPointer<SettingsNotifier> settings;
        QPointer<ViewHolder<DeviceInfo>> deviceInfo;
        QPointer<LogsNotifier> logs;
        bool alive() const { return security && server && settings && deviceInfo && logs; }
    };

    Watched m_holders;
    QString m_clientFingerprint;  // the identity the cached clients present
    // By patience; only the retries of a crowd on a busy machine use more than one.
    std::map<int, std::shared_ptr<const HttpClient>> m_shortClients;
};

}  // namespace quendrel
