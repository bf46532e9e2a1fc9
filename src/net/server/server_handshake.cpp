/*
 * Drives one server-side TLS handshake to a single end: success, failure, timeout or abort,
 * whichever comes first. m_ended latches that end, so whatever follows it is ignored. On success
 * the socket leaves unparented through `encrypted`; otherwise it is aborted and stays a child,
 * deleted with this object.
 */
#include "net/server/server_handshake.h"

#include <QSslSocket>

#include "core/security/session_tickets.h"

namespace quendrel {

ServerHandshake::ServerHandshake(QSslSocket* socket, const QSslConfiguration& config,
                                 std::chrono::milliseconds timeout,
                                 const std::shared_ptr<SessionTickets>& tickets, QObject* parent)
    : QObject(parent), m_socket(socket), m_peer(socket->peerAddress()) {
    m_socket->setParent(this);
    m_socket->setSslConfiguration(config);
    // Devices present self-signed certificates: the handlers judge them.
    connect(m_socket, &QSslSocket::sslErrors, this,
            [this](const QList<QSslError>&) { m_socket->ignoreSslErrors(); });
    connect(m_socket, &QSslSocket::encrypted, this, [this] {
        if (m_ended) return;
        m_ended = true;
        m_timer.stop();
        // Has to come before m_socket is nulled: the error handler would otherwise dereference it
        // when the socket reports an error later.
        disconnect(m_socket, nullptr, this, nullptr);
        QSslSocket* socket = std::exchange(m_socket, nullptr);
        socket->setParent(nullptr);
        emit encrypted(socket);
    });
    connect(m_socket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError) { fail(m_socket->errorString()); });
    connect(m_socket, &QAbstractSocket::disconnected, this,
            [this] { fail(QStringLiteral("The peer closed the connection")); });
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("The handshake took too long")); });
    m_timer.start(timeout);
    startServerEncryption(*m_socket, tickets);
}

// A remaining socket is a child, deleted only in ~QObject after m_timer is gone, so its last
// signals must not reach the handlers here.
ServerHandshake::~ServerHandshake() {
    if (m_socket) disconnect(m_socket, nullptr, this, nullptr);
}

void ServerHandshake::abort() {
    if (m_ended) return;
    m_ended = true;
    m_timer.stop();
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
}

// An error followed by a disconnect emits `failed` once, because abort() sets m_ended.
void ServerHandshake::fail(const QString& reason) {
    if (m_ended) return;
    abort();
    emit failed(reason);
}

}  // namespace quendrel
