#include "server/https_server.h"

#include <mutex>

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

#include "security/security_context.h"
#include "server/http_connection.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quendrel {

namespace {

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
      m_limits(limits) {}

HttpsServer::~HttpsServer() {
    close();
    // Before the router they use goes.
    qDeleteAll(findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly));
}

QCoro::Task<> HttpsServer::listen(QHostAddress address, quint16 port) {
    bind(address, port);
    co_return;
}

void HttpsServer::bind(const QHostAddress& address, quint16 port) {
    if (m_server) throw ServerError("The server is already listening");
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

    auto* server = new QSslServer(this);
    server->setSslConfiguration(config);
    server->setHandshakeTimeout(int(m_limits.handshakeTimeout.count()));
    connect(server, &QSslServer::sslErrors, this,
            [](QSslSocket* socket, const QList<QSslError>&) { socket->ignoreSslErrors(); });
    connect(server, &QSslServer::pendingConnectionAvailable, this, &HttpsServer::acceptConnections);
    if (!server->listen(address, port)) {
        const bool inUse = server->serverError() == QAbstractSocket::AddressInUseError;
        const QString why = server->errorString();
        delete server;
        if (inUse)
            throw ServerError(QStringLiteral("Port %1 is already in use").arg(port).toStdString());
        throw ServerError(QStringLiteral("Cannot listen on %1 port %2: %3")
                              .arg(address.toString())
                              .arg(port)
                              .arg(why)
                              .toStdString());
    }
    m_server = server;
    keepBufferBlocksInTheHeap();
}

quint16 HttpsServer::port() const {
    return m_server ? m_server->serverPort() : 0;
}

void HttpsServer::acceptConnections() {
    while (m_server && m_server->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(m_server->nextPendingConnection());
        if (!socket) continue;
        auto* connection = new HttpConnection(socket, m_router, m_limits, this);
        m_connections.append(connection);
        connect(connection, &HttpConnection::closed, this, [this, connection] {
            m_connections.removeOne(connection);
            connection->deleteLater();
        });
    }
}

void HttpsServer::close() {
    if (m_server) {
        m_server->close();
        // Its children are the sockets still in their handshake.
        delete m_server;
        m_server = nullptr;
    }
    const QList<HttpConnection*> open = m_connections;
    for (HttpConnection* connection : open) connection->abort();
}

qint64 HttpsServer::bufferedBytes() const {
    qint64 sum = 0;
    for (const HttpConnection* connection : m_connections) sum += connection->bufferedBytes();
    return sum;
}

}  // namespace quendrel
