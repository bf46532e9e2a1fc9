#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSslSocket>

#include <qcoro/qcorotask.h>

#include <QSslConfiguration>
#include <QTimer>

#include "core/records/handles.h"
#include "core/records/stored_security_context.h"
#include "core/state/server_notifier.h"
#include "net/server/connection_gate.h"
#include "net/server/connection_limits.h"
#include "net/server/router.h"

namespace quendrel {

class HttpConnection;
class ServerHandshake;
class SessionTickets;
class TlsListener;
class WaitingConnection;

// The server could not start: the port is taken, or the device's key or
// certificate cannot be used. The message says which, for the log; the
// failure says it in a form the interface words in the person's language.
class ServerError : public std::runtime_error {
public:
    explicit ServerError(const std::string& message)
        : ServerError(ServerStartFailure{.reason = QString::fromStdString(message)}, message) {}
    ServerError(ServerStartFailure failure, const std::string& message)
        : std::runtime_error(message), m_failure(std::move(failure)) {}
    const ServerStartFailure& failure() const { return m_failure; }

private:
    ServerStartFailure m_failure;
};

// This device's HTTPS server: TLS 1.2 or later with the device's own key and
// certificate, asking every client for its certificate (any is accepted; the
// handlers decide what it is worth) and routing each request by method and
// path. It takes every connection at once and does the handshake itself,
// so connections that never finish theirs cannot stop it from accepting.
// A connection waits for its handshake while places or its address's rate
// are taken (ConnectionGate decides who goes next) instead of being reset;
// what each address may hold and how fast it may begin handshakes is bounded.
class HttpsServer : public ServerHandle {
    Q_OBJECT
public:
    HttpsServer(Router router, StoredSecurityContext identity, ConnectionLimits limits = {},
                QObject* parent = nullptr);
    // Closes first.
    ~HttpsServer() override;

    // Binds and listens; port 0 picks a free port. Throws ServerError.
    void listen(const QHostAddress& address, quint16 port);
    // The bound port; 0 while not listening.
    quint16 port() const;

    // Stops listening and cuts every connection at once, those still in
    // their handshake too. Handlers at work find their body reads failing
    // (from the event loop, not from inside this call) and their answers
    // going nowhere.
    void close();

    // Tells which certificates' fingerprints are paired devices': their
    // addresses get the places kept for them and no rate.
    void setPairedCheck(std::function<bool(const QString& fingerprint)> isPaired);

    int connectionCount() const { return int(m_connections.size()); }
    int handshakeCount() const { return int(m_handshakes.size()); }
    // Connections taken whose handshake has not begun.
    int waitingCount() const { return int(m_waiting.size()); }
    // What the open connections hold of request bodies that no handler has
    // taken yet.
    qint64 bufferedBytes() const;
    // What the open connections hold of answers not yet sent.
    qint64 unsentBytes() const;

private:
    void bind(const QHostAddress& address, quint16 port);
    void accept(qintptr descriptor);
    // Whether a waiting connection's first bytes came, or it closed.
    void checkFirstBytes(ConnectionGate::Ticket ticket);
    // Begins the handshakes the gate allows now.
    void admit();
    void beginHandshake(ConnectionGate::Ticket ticket);
    void dropWaiting(ConnectionGate::Ticket ticket);
    void sweepWaiting();
    void open(QSslSocket* socket, ConnectionGate::Ticket ticket);
    void countRefusal(ConnectionGate::Refusal refusal);
    void logRefusals();
    // Makes room for a newcomer when every connection is taken; false when
    // none can give way.
    bool makeRoom();

    Router m_router;
    StoredSecurityContext m_identity;
    ConnectionLimits m_limits;
    ConnectionGate m_gate;
    QSslConfiguration m_tls;
    // Lets a client that opens a connection per request skip the full
    // handshake on all but the first.
    std::shared_ptr<SessionTickets> m_tickets;
    TlsListener* m_listener = nullptr;
    std::function<bool(const QString&)> m_isPaired;
    std::unordered_map<ConnectionGate::Ticket, std::unique_ptr<WaitingConnection>> m_waiting;
    ConnectionGate::Ticket m_nextTicket = 1;
    bool m_admitting = false;
    // Asks the gate again while a ready connection waits for the rate.
    QTimer m_rateTimer;
    QTimer m_sweepTimer;
    // Refusals since the last summary line, by reason.
    std::map<ConnectionGate::Refusal, int> m_refusals;
    QTimer m_refusalTimer;
    // With the tickets they came with.
    QHash<ServerHandshake*, ConnectionGate::Ticket> m_handshakes;
    QList<HttpConnection*> m_connections;
};

}  // namespace quendrel
