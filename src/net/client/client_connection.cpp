#include "net/client/client_connection.h"

namespace quendrel {

ClientConnection::~ClientConnection() {
    drop();
}

QSslSocket* ClientConnection::take(const QString& host, quint16 port, QString* peerFingerprint) {
    if (!m_socket) return nullptr;
    const bool usable = m_host == host && m_port == port &&
                        m_socket->state() == QAbstractSocket::ConnectedState &&
                        m_socket->isEncrypted() && m_socket->bytesAvailable() == 0;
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
