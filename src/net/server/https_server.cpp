#include "net/server/https_server.h"

#include <sys/socket.h>
#include <unistd.h>
#include <mutex>
#include <utility>

#include <QSslConfiguration>
#include <QSslSocket>

#include "core/log/logger.h"
#include "core/security/security_context.h"
#include "net/server/http_connection.h"
#include "net/server/server_handshake.h"
#include "net/server/tls_listener.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quendrel {

namespace {

const Logger logger{QStringLiteral("Server")};

// Qt's TLS socket allocates and frees a buffer as large as what it holds for
// every read. With glibc's defaults such blocks come from fresh pages each
// time (mapped, or a heap grown again after being trimmed), and once an
// upload runs ahead of its handler that page-faulting slows it tenfold.
// Keeping blocks of a few MiB in the heap, and a few MiB of free heap, keeps
// the rate steady.
void keepBufferBlocksInTheHeap() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
    });
#endif
}

}  // namespace

HttpsServer::HttpsServer(Router router, StoredSecurityContext identity, ConnectionLimits limits,
                         QObject* parent)
    : ServerHandle(parent),
      m_router(std::move(router)),
      m_identity(std::move(identity)),
      m_limits(limits),
      m_gate(limits) {}

HttpsServer::~HttpsServer() {
    close();
    // Before the router they use goes.
    qDeleteAll(findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<ServerHandshake*>(Qt::FindDirectChildrenOnly));
}

QCoro::Task<> HttpsServer::listen(QHostAddress address, quint16 port) {
    bind(address, port);
    co_return;
}

void HttpsServer::bind(const QHostAddress& address, quint16 port) {
    if (m_listener) throw ServerError("The server is already listening");
    if (!QSslSocket::supportsSsl()) {
        throw ServerError("TLS is not available: " +
                          QSslSocket::sslLibraryVersionString().toStdString());
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    try {
        config.setLocalCertificate(toQSslCertificate(m_identity));
        config.setPrivateKey(toQSslKey(m_identity));
    } catch (const SecurityContextError& e) {
        throw ServerError(std::string("The device's key or certificate cannot be loaded: ") +
                          e.what());
    }
    config.setProtocol(QSsl::TlsV1_2OrLater);
    // Devices present self-signed certificates: ask for one, require none,
    // trust no authority.
    config.setPeerVerifyMode(QSslSocket::QueryPeer);
    config.setCaCertificates({});
    m_tls = config;

    auto* listener = new TlsListener(this);
    connect(listener, &TlsListener::accepted, this, &HttpsServer::accept);
    if (!listener->listen(address, port)) {
        const bool inUse = listener->serverError() == QAbstractSocket::AddressInUseError;
        const QString why = listener->errorString();
        delete listener;
        if (inUse) {
            throw ServerError(ServerStartFailure{.port = port, .portTaken = true},
                              QStringLiteral("Port %1 is already in use").arg(port).toStdString());
        }
        throw ServerError(QStringLiteral("Cannot listen on %1 port %2: %3")
                              .arg(address.toString())
                              .arg(port)
                              .arg(why)
                              .toStdString());
    }
    m_listener = listener;
    keepBufferBlocksInTheHeap();
}

quint16 HttpsServer::port() const {
    return m_listener ? m_listener->serverPort() : 0;
}

bool HttpsServer::makeRoom(ConnectionGate::Verdict verdict) {
    if (verdict == ConnectionGate::Verdict::handshakesFull) {
        if (m_handshakes.isEmpty()) return false;
        // An honest handshake takes milliseconds: the oldest one is the one
        // least likely to ever finish, and it gives way to the newcomer, so
        // strangers with many addresses cannot hold every place.
        ServerHandshake* oldest = m_handshakes.takeFirst();
        m_gate.handshakeEnded(oldest->peerAddress(), false);
        oldest->abort();
        oldest->deleteLater();
        return true;
    }
    if (verdict != ConnectionGate::Verdict::serverFull) return false;
    // The connection whose peer has kept it waiting longest gives way: a
    // transfer that moves, or a handler at work, is never the one.
    HttpConnection* quietest = nullptr;
    qint64 longest = -1;
    for (HttpConnection* connection : std::as_const(m_connections)) {
        const std::optional<qint64> silent = connection->peerSilentFor();
        if (silent && *silent > longest) {
            longest = *silent;
            quietest = connection;
        }
    }
    if (!quietest) return false;
    logger.fine(QStringLiteral("Closing the connection that waited longest for its peer"));
    quietest->abort();
    return true;
}

void HttpsServer::accept(qintptr descriptor) {
    // The address is known before any object is made: a refusal costs the
    // flood that asks for it as little as possible.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(int(descriptor));
        return;
    }
    const QHostAddress peer(reinterpret_cast<const sockaddr*>(&address));
    ConnectionGate::Verdict verdict = m_gate.admit(peer);
    if (makeRoom(verdict)) verdict = m_gate.admit(peer);
    if (verdict != ConnectionGate::Verdict::admitted) {
        logger.fine(QStringLiteral("Refusing a connection from %1: %2")
                        .arg(peer.toString(), ConnectionGate::describe(verdict)));
        ::close(int(descriptor));
        return;
    }
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        m_gate.handshakeEnded(peer, false);
        return;
    }
    auto* handshake = new ServerHandshake(socket, m_tls, m_limits.handshakeTimeout, this);
    m_handshakes.append(handshake);
    connect(handshake, &ServerHandshake::encrypted, this, [this, handshake](QSslSocket* done) {
        m_handshakes.removeOne(handshake);
        m_gate.handshakeEnded(handshake->peerAddress(), true);
        handshake->deleteLater();
        open(done);
    });
    connect(handshake, &ServerHandshake::failed, this, [this, handshake](const QString& why) {
        logger.fine(QStringLiteral("A handshake from %1 failed: %2")
                        .arg(handshake->peerAddress().toString(), why));
        m_handshakes.removeOne(handshake);
        m_gate.handshakeEnded(handshake->peerAddress(), false);
        handshake->deleteLater();
    });
}

void HttpsServer::open(QSslSocket* socket) {
    const QHostAddress peer = socket->peerAddress();
    auto* connection = new HttpConnection(socket, m_router, m_limits, this);
    m_connections.append(connection);
    connect(connection, &HttpConnection::closed, this, [this, connection, peer] {
        m_connections.removeOne(connection);
        m_gate.closed(peer);
        connection->deleteLater();
    });
}

void HttpsServer::close() {
    if (m_listener) {
        m_listener->close();
        delete m_listener;
        m_listener = nullptr;
    }
    const QList<ServerHandshake*> handshakes = std::exchange(m_handshakes, {});
    for (ServerHandshake* handshake : handshakes) {
        m_gate.handshakeEnded(handshake->peerAddress(), false);
        handshake->abort();
        handshake->deleteLater();
    }
    const QList<HttpConnection*> open = m_connections;
    for (HttpConnection* connection : open) connection->abort();
}

qint64 HttpsServer::bufferedBytes() const {
    qint64 sum = 0;
    for (const HttpConnection* connection : m_connections) sum += connection->bufferedBytes();
    return sum;
}

qint64 HttpsServer::unsentBytes() const {
    qint64 sum = 0;
    for (const HttpConnection* connection : m_connections) sum += connection->unsentBytes();
    return sum;
}

}  // namespace quendrel
