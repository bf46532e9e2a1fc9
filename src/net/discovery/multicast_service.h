#pragma once

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include "core/records/stored_security_context.h"
#include "core/state/holder.h"
#include "net/discovery/announcement.h"
#include "net/discovery/multicast_socket.h"

namespace quendrel {

class LogsNotifier;
class ServerNotifier;
class SettingsNotifier;

// Tells the devices on this segment that this one exists or leaves, and
// listens for theirs. Settings, identity and server are read at each
// operation, so a changed setting takes effect at the next send or listener
// start.
class MulticastService : public QObject {
    Q_OBJECT
public:
    // Read at each call and each datagram heard; they outlive the service.
    struct Holders {
        ValueHolder<StoredSecurityContext>& security;
        ServerNotifier& server;
        SettingsNotifier& settings;
        LogsNotifier& logs;
    };

    explicit MulticastService(Holders holders, MulticastSocketOptions options = {},
                              QObject* parent = nullptr);
    ~MulticastService() override;

    // This device's payload: its fingerprint with the running server's port
    // (the "port" setting while none runs), or its exit.
    QByteArray buildAnnouncement(bool exit) const;

    // One datagram to the group on every network this device is on, each
    // from a fresh socket. Failures end in the logs, never in the caller.
    void sendAnnouncement(bool exit = false);

    // Opens the listener on the group's port, closing an open one first.
    // Stays closed when the socket cannot be opened.
    void startListener();
    // True when an open listener was closed.
    bool stopListener();
    bool listening() const { return m_socket != nullptr; }

signals:
    // Another device announced itself from `ip`; the hello to its port
    // tells who it is.
    void announced(const QString& ip, const Announcement& announcement);
    // The device with this fingerprint at `ip` is leaving.
    void exitAnnounced(const QString& ip, const Announcement& announcement);

private:
    void onDatagrams();
    void handle(const QByteArray& payload, const QString& ip);
    quint16 groupPort() const;
    void addLog(const QString& text) const;

    Holders m_holders;
    MulticastSocketOptions m_options;
    std::unique_ptr<QUdpSocket> m_socket;
    QString m_ownFingerprint;  // as read when the listener opened
};

}  // namespace quendrel
