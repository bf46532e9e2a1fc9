#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/session_records.h"
#include "core/state/holder.h"

namespace quendrel {

class NearbyDevicesNotifier;
class ProgressNotifier;
class SendNotifier;
class SettingsNotifier;

// Why the server could not start: the port is held by another program (another user's, too),
// or the system's own words for what else went wrong.
struct ServerStartFailure {
    int port = 0;
    bool portTaken = false;
    QString reason;  // the system's words; empty when the port is taken
    bool operator==(const ServerStartFailure&) const = default;
};

// The object that owns the open receive session and ends it: the holder hands the person's
// close and cancel to it, so that a session ends in one place whoever ends it.
class ReceiveSessionExit {
public:
    virtual ~ReceiveSessionExit() = default;
    // Ends the open receive session at once.
    virtual void closeOpenSession() = 0;
    // The receiver stops the upload: the sender is told, the session closed.
    virtual void cancelOpenSession() = 0;
};

// The holder of the running HTTPS server (none while it is stopped). The
// network layer derives the real server from it; this base binds nothing,
// so the core and the interface run and are tested without a network.
class ServerNotifier : public Holder<std::optional<ServerState>> {
    Q_OBJECT
public:
    using Update = std::function<std::optional<ServerState>(const std::optional<ServerState>&)>;

    ServerNotifier(SettingsNotifier& settings, ProgressNotifier& progress,
                   QObject* parent = nullptr);

    // None when a server already runs. Throws when it cannot start.
    virtual QCoro::Task<std::optional<ServerState>> startServer(QString alias, int port);
    QCoro::Task<std::optional<ServerState>> startServerFromSettings();
    virtual QCoro::Task<> stopServer();
    // The registry and the send sessions that the server's handlers ask. Both are made over
    // this server, so the composition hands them over once all three exist; the base serves
    // nothing and keeps neither.
    virtual void attachPeers(NearbyDevicesNotifier& /*nearby*/, SendNotifier& /*sends*/) {}
    QCoro::Task<std::optional<ServerState>> restartServer();

    // Hands the person's answer to the waiting pairing request; only the
    // first answer counts.
    void respondToPairRequest(bool accepted);
    // What answers the pairing request waiting now, and never one that comes after it;
    // it does nothing when none waits.
    std::function<void(bool accepted)> pairRequestResponder() const;

    // Ends the open receive session at once.
    void closeReceiveSession();
    // The receiver stops the upload in progress (the sender is told when
    // there is a network).
    void cancelReceiveSession();
    // Who ends the open session from now on; without one (no network) the held session is
    // dropped. Set once the parts are made, before any session opens.
    void setReceiveSessionExit(ReceiveSessionExit* exit) { m_receiveExit = exit; }

    // Every change of the running server's state goes through here; the
    // result becomes the held value and is returned.
    std::optional<ServerState> setState(const Update& update);
    // Changes the open receive session in place while it is the one with this id; nothing
    // otherwise. Each file of a session changes it a few times, and a copy of the whole
    // state for each change cost more than the change. `change` must not throw.
    void changeSession(const QString& sessionId,
                       const std::function<void(ReceiveSessionState&)>& change);
    // The open receive session, read in place; null when none is open.
    const ReceiveSessionState* openSession() const;

    // Why the last start failed; none once a start succeeds.
    const std::optional<ServerStartFailure>& lastStartFailure() const { return m_startFailure; }

protected:
    void setStartFailure(std::optional<ServerStartFailure> failure) {
        m_startFailure = std::move(failure);
    }

    SettingsNotifier& m_settings;
    ProgressNotifier& m_progress;

private:
    void dropHeldSession();

    std::optional<ServerStartFailure> m_startFailure;
    ReceiveSessionExit* m_receiveExit = nullptr;
};

}  // namespace quendrel
