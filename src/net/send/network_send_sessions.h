#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/device.h"
#include "core/records/stored_security_context.h"
#include "core/state/holder.h"
#include "core/state/send_notifier.h"
#include "core/state/view_holder.h"
#include "net/send/send_presentation.h"

namespace quendrel {

class FavoritesNotifier;
class LogsNotifier;
class NearbyDevicesNotifier;
class ProgressNotifier;
class SendSessionJob;
class SettingsNotifier;

// What the send sessions use of the rest of the program; all of it outlives them.
struct SendSessionsServices {
    ProgressNotifier& progress;
    LogsNotifier& logs;
    SettingsNotifier& settings;
    FavoritesNotifier& favorites;
    const ValueHolder<StoredSecurityContext>& security;
    // None: nothing is shown to the person, and nothing asked.
    std::unique_ptr<SendPresentation> presentation;
    NearbyDevicesNotifier& nearby;
    const ViewHolder<Device>& thisDevice;
};

// The send sessions as the network runs them: each offer of files to a
// receiver and the upload of what it accepted is a job of its own
// (SendSessionJob), which these sessions start and follow until it ends. A
// job alone writes its session; a cancel from either side goes through it.
class NetworkSendSessions : public SendNotifier {
    Q_OBJECT
public:
    explicit NetworkSendSessions(SendSessionsServices services, QObject* parent = nullptr);
    ~NetworkSendSessions() override;

    // A tap on a device with a session asks whether to cancel that one; a
    // device that is not paired is asked to pair.
    QCoro::Task<> startSendSession(std::optional<FavoriteDevice> favorite, QList<CrossFile> files,
                                   Device target) override;
    void cancelSendSession(const QString& sessionId) override;
    void cancelSessionByReceiver(const QString& sessionId) override;
    QCoro::Task<> cancelAllSessions() override;
    QCoro::Task<> sendPairRequest(Device device, bool askFirst) override;

private:
    SendSessionsServices m_services;
    // The running jobs by session id; each goes once it has ended.
    QHash<QString, QPointer<SendSessionJob>> m_jobs;
};

}  // namespace quendrel
