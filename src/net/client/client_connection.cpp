#include "net/client/client_connection.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>

#include <cerrno>
#endif

namespace quendrel {

namespace {

// Whether the peer's system has sent nothing on the idle socket, not even its close, that the
// event loop has not yet reported: a request written on a connection the peer has already
// closed seems sent whole, and could not be told from one the peer read and dropped.
bool quietAtItsEnd(const QSslSocket& socket) {
#ifdef Q_OS_UNIX
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0) return false;
    char byte = 0;
    ssize_t got = 0;
    do {
        got = ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
#else
    Q_UNUSED(socket);
    return true;
#endif
}

}  // namespace

ClientConnection::~ClientConnection() {
    drop();
}

QSslSocket* ClientConnection::take(const QString& host, quint16 port, QString* peerFingerprint) {
    if (!m_socket) return nullptr;
    const bool usable =
        m_host == host && m_port == port && m_socket->state() == QAbstractSocket::ConnectedState &&
        m_socket->isEncrypted() && m_socket->bytesAvailable() == 0 && quietAtItsEnd(*m_socket);
    if (!usable) {
        drop();
        return nullptr;
    }
    QSslSocket* socket = m_socket;
    disconnect(socket, nullptr, this, nullptr);
    socket->setParent(nullptr);
    m_socket.clear();
    if (peerFingerprint) *peerFingerprint = m_peerFingerprint;
    return socket;
}

void ClientConnection::park(QSslSocket* socket, const QString& host, quint16 port,
                            const QString& peerFingerprint) {
    drop();
    socket->setParent(this);
    m_socket = socket;
    m_host = host;
    m_port = port;
    m_peerFingerprint = peerFingerprint;
    // Nothing is expected while idle: a close, an error or stray bytes end it.
    connect(socket, &QAbstractSocket::disconnected, this, &ClientConnection::drop);
    connect(socket, &QAbstractSocket::errorOccurred, this, &ClientConnection::drop);
    connect(socket, &QIODevice::readyRead, this, &ClientConnection::drop);
}

void ClientConnection::drop() {
    if (!m_socket) return;
    QSslSocket* socket = m_socket;
    m_socket.clear();
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

}  // namespace quendrel
