#include "net/server/https_server.h"

#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>

#include "core/log/logger.h"
#include "core/security/security_context.h"
#include "core/security/session_tickets.h"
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

// How often a ready connection that waits for the rate asks again: a token
// comes every 20 ms at the strangers' rate.
constexpr int rateRetryMs = 10;
// Refusals are summed up in one line at most this often.
constexpr int refusalSummaryMs = 60'000;
// How long after its full handshake a TLS session may be resumed.
constexpr std::chrono::seconds sessionLifetime{30 * 60};

}  // namespace

// A connection taken from the system whose handshake has not begun: its
// descriptor, and a watch for its first bytes.
class WaitingConnection {
public:
    WaitingConnection(qintptr descriptor, QHostAddress peer)
        : descriptor(descriptor), peer(std::move(peer)) {}
    ~WaitingConnection() {
        stopWatching();
        if (descriptor >= 0) ::close(int(descriptor));
    }
    // The descriptor is the caller's from now on.
    qintptr release() {
        stopWatching();
        return std::exchange(descriptor, -1);
    }

    qintptr descriptor;
    QHostAddress peer;
    std::unique_ptr<QSocketNotifier> notifier;

private:
    // The watch may be the one whose signal runs now: it goes later.
    void stopWatching() {
        if (!notifier) return;
        notifier->setEnabled(false);
        notifier.release()->deleteLater();
    }
};

HttpsServer::HttpsServer(Router router, StoredSecurityContext identity, ConnectionLimits limits,
                         QObject* parent)
    : ServerHandle(parent),
      m_router(std::move(router)),
      m_identity(std::move(identity)),
      m_limits(limits),
      m_gate(limits) {
    m_rateTimer.setSingleShot(true);
    m_rateTimer.setInterval(rateRetryMs);
    connect(&m_rateTimer, &QTimer::timeout, this, &HttpsServer::admit);
    m_sweepTimer.setInterval(std::clamp(int(m_limits.handshakeTimeout.count() / 4), 50, 1000));
    connect(&m_sweepTimer, &QTimer::timeout, this, &HttpsServer::sweepWaiting);
    m_refusalTimer.setSingleShot(true);
    m_refusalTimer.setInterval(refusalSummaryMs);
    connect(&m_refusalTimer, &QTimer::timeout, this, &HttpsServer::logRefusals);
}

void HttpsServer::setPairedCheck(std::function<bool(const QString& fingerprint)> isPaired) {
    m_isPaired = std::move(isPaired);
}

HttpsServer::~HttpsServer() {
    close();
    // Before the router they use goes.
    qDeleteAll(findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<ServerHandshake*>(Qt::FindDirectChildrenOnly));
}

void HttpsServer::listen(const QHostAddress& address, quint16 port) {
    bind(address, port);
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
    m_tickets =
        std::make_shared<SessionTickets>(config.localCertificate().toDer(), sessionLifetime);
    // Devices present self-signed certificates: ask for one, require none,
    // trust no authority.
    config.setPeerVerifyMode(QSslSocket::QueryPeer);
    config.setCaCertificates({});
    m_tls = config;

    auto* listener = new TlsListener(this);
    listener->setListenBacklogSize(m_limits.listenBacklog);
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

bool HttpsServer::makeRoom() {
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
    const ConnectionGate::Ticket ticket = m_nextTicket++;
    const ConnectionGate::Arrival arrival = m_gate.arrive(peer, ticket);
    if (arrival.refused) {
        countRefusal(*arrival.refused);
        ::close(int(descriptor));
        return;
    }
    if (arrival.displaced) {
        countRefusal(ConnectionGate::Refusal::displaced);
        m_waiting.erase(*arrival.displaced);
    }
    auto waiting = std::make_unique<WaitingConnection>(descriptor, peer);
    // Its handshake begins once its first bytes came: a connection that
    // never sends any holds no place of a handshake.
    waiting->notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(waiting->notifier.get(), &QSocketNotifier::activated, this,
            [this, ticket] { checkFirstBytes(ticket); });
    m_waiting.emplace(ticket, std::move(waiting));
    if (!m_sweepTimer.isActive()) m_sweepTimer.start();
    // A client sends its hello right after connecting: it is often here
    // already, and its handshake need not wait for another turn of the loop.
    checkFirstBytes(ticket);
}

void HttpsServer::checkFirstBytes(ConnectionGate::Ticket ticket) {
    const auto it = m_waiting.find(ticket);
    if (it == m_waiting.end() || !it->second->notifier->isEnabled()) return;
    char byte = 0;
    const ssize_t got = ::recv(int(it->second->descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (got <= 0) {
        // Closed before its handshake began.
        dropWaiting(ticket);
        return;
    }
    it->second->notifier->setEnabled(false);
    m_gate.ready(ticket);
    admit();
}

void HttpsServer::admit() {
    // A handshake that ends at once (a socket that cannot be taken) asks
    // again from inside; the loop here serves that too.
    if (m_admitting) return;
    m_admitting = true;
    for (;;) {
        std::optional<ConnectionGate::Ticket> ticket = m_gate.next();
        if (!ticket && m_gate.waitsForRoom() && makeRoom()) ticket = m_gate.next();
        if (!ticket) break;
        beginHandshake(*ticket);
    }
    m_admitting = false;
    if (m_gate.waitsForRate() && !m_rateTimer.isActive()) m_rateTimer.start();
}

void HttpsServer::beginHandshake(ConnectionGate::Ticket ticket) {
    const auto it = m_waiting.find(ticket);
    if (it == m_waiting.end()) {
        m_gate.handshakeEnded(ticket, false, false);
        return;
    }
    const qintptr descriptor = it->second->release();
    m_waiting.erase(it);
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        m_gate.handshakeEnded(ticket, false, false);
        return;
    }
    // Every write of the server is a whole answer, or the rest of the
    // handshake: holding a small one back until the last is acknowledged
    // only waits out the peer's delayed acknowledgement (40 ms after the
    // tickets of a new session, before "100 Continue").
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto* handshake =
        new ServerHandshake(socket, m_tls, m_limits.handshakeTimeout, m_tickets, this);
    m_handshakes.insert(handshake, ticket);
    connect(handshake, &ServerHandshake::encrypted, this,
            [this, handshake, ticket](QSslSocket* done) {
                m_handshakes.remove(handshake);
                handshake->deleteLater();
                open(done, ticket);
                admit();
            });
    connect(handshake, &ServerHandshake::failed, this,
            [this, handshake, ticket](const QString& why) {
                logger.fine(QStringLiteral("A handshake from %1 failed: %2")
                                .arg(handshake->peerAddress().toString(), why));
                m_handshakes.remove(handshake);
                m_gate.handshakeEnded(ticket, false, false);
                handshake->deleteLater();
                admit();
            });
}

void HttpsServer::dropWaiting(ConnectionGate::Ticket ticket) {
    m_gate.left(ticket);
    m_waiting.erase(ticket);
}

void HttpsServer::sweepWaiting() {
    for (const ConnectionGate::Ticket ticket : m_gate.overdue()) {
        countRefusal(ConnectionGate::Refusal::overdue);
        m_waiting.erase(ticket);
    }
    if (m_waiting.empty()) m_sweepTimer.stop();
}

void HttpsServer::countRefusal(ConnectionGate::Refusal refusal) {
    ++m_refusals[refusal];
    // The first refusal after a quiet minute is told at once, the rest in
    // one line a minute: a flood does not flood the log.
    if (!m_refusalTimer.isActive()) {
        logRefusals();
    }
}

void HttpsServer::logRefusals() {
    if (m_refusals.empty()) return;
    int total = 0;
    QStringList reasons;
    for (const auto& [refusal, count] : m_refusals) {
        total += count;
        reasons.append(QStringLiteral("%1 %2").arg(count).arg(ConnectionGate::describe(refusal)));
    }
    m_refusals.clear();
    logger.info(QStringLiteral("Closed %1 connection(s) before their handshake since the last "
                               "such line (%2)")
                    .arg(total)
                    .arg(reasons.join(QStringLiteral(", "))));
    m_refusalTimer.start();
}

void HttpsServer::open(QSslSocket* socket, ConnectionGate::Ticket ticket) {
    const QHostAddress peer = socket->peerAddress();
    const std::optional<QString> fingerprint = presentedFingerprint(socket->peerCertificate());
    m_gate.handshakeEnded(ticket, true, fingerprint && m_isPaired && m_isPaired(*fingerprint));
    auto* connection = new HttpConnection(socket, m_router, m_limits, this);
    m_connections.append(connection);
    connect(connection, &HttpConnection::closed, this, [this, connection, peer] {
        m_connections.removeOne(connection);
        m_gate.closed(peer);
        connection->deleteLater();
        admit();
    });
}

void HttpsServer::close() {
    if (m_listener) {
        m_listener->close();
        delete m_listener;
        m_listener = nullptr;
    }
    m_rateTimer.stop();
    m_sweepTimer.stop();
    for (const auto& [ticket, waiting] : std::exchange(m_waiting, {})) m_gate.left(ticket);
    const QHash<ServerHandshake*, ConnectionGate::Ticket> handshakes =
        std::exchange(m_handshakes, {});
    for (auto it = handshakes.begin(); it != handshakes.end(); ++it) {
        m_gate.handshakeEnded(it.value(), false, false);
        it.key()->abort();
        it.key()->deleteLater();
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
