#pragma once

#include <memory>

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>

#include "net/server/connection_limits.h"

class QSslSocket;

namespace quendrel {

class SessionTickets;

// The server's side of one TLS handshake, bounded in time. It owns the
// socket until the handshake ends: then it hands the socket on (`encrypted`)
// or closes it (`failed`), and in either case the owner may delete it.
class ServerHandshake : public QObject {
    Q_OBJECT
public:
    // Takes over the socket, connected and not yet encrypting, and starts.
    // A client that shows a ticket naming a session kept in `tickets`
    // resumes it; every new session is kept there.
    ServerHandshake(QSslSocket* socket, const QSslConfiguration& config,
                    std::chrono::milliseconds timeout,
                    const std::shared_ptr<SessionTickets>& tickets, QObject* parent = nullptr);
    ~ServerHandshake() override;

    const QHostAddress& peerAddress() const { return m_peer; }

    // Closes the socket at once; nothing is signalled.
    void abort();

signals:
    // The socket is the receiver's now, parent and all.
    void encrypted(QSslSocket* socket);
    void failed(const QString& reason);

private:
    void fail(const QString& reason);

    QSslSocket* m_socket;
    QHostAddress m_peer;
    QTimer m_timer;
    bool m_ended = false;
};

}  // namespace quendrel
