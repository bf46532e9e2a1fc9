#pragma once

#include <stdexcept>

#include <QHostAddress>
#include <QList>
#include <QSslSocket>

#include <qcoro/qcorotask.h>

#include <QSslConfiguration>

#include "core/records/handles.h"
#include "core/records/stored_security_context.h"
#include "core/state/server_notifier.h"
#include "net/server/connection_gate.h"
#include "net/server/connection_limits.h"
#include "net/server/router.h"

namespace quendrel {

class HttpConnection;
class ServerHandshake;
class TlsListener;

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
// so connections that never finish theirs cannot stop it from accepting;
// what each address may hold and how fast it may connect is bounded.
class HttpsServer : public ServerHandle {
    Q_OBJECT
public:
    HttpsServer(Router router, StoredSecurityContext identity, ConnectionLimits limits = {},
                QObject* parent = nullptr);
    // Closes first.
    ~HttpsServer() override;

    // Binds and listens; port 0 picks a free port. Throws ServerError.
    QCoro::Task<> listen(QHostAddress address, quint16 port);
    // The bound port; 0 while not listening.
    quint16 port() const;

    // Stops listening and cuts every connection at once, those still in
    // their handshake too. Handlers at work find their body reads failing
    // (from the event loop, not from inside this call) and their answers
    // going nowhere.
    void close();

    int connectionCount() const { return int(m_connections.size()); }
    int handshakeCount() const { return int(m_handshakes.size()); }
    // What the open connections hold of request bodies that no handler has
    // taken yet.
    qint64 bufferedBytes() const;
    // What the open connections hold of answers not yet sent.
    qint64 unsentBytes() const;

private:
    void bind(const QHostAddress& address, quint16 port);
    void accept(qintptr descriptor);
    void open(QSslSocket* socket);
    // Makes room for a newcomer when every place is taken; false when no
    // place can be freed.
    bool makeRoom(ConnectionGate::Verdict verdict);

    Router m_router;
    StoredSecurityContext m_identity;
    ConnectionLimits m_limits;
    ConnectionGate m_gate;
    QSslConfiguration m_tls;
    TlsListener* m_listener = nullptr;
    QList<ServerHandshake*> m_handshakes;
    QList<HttpConnection*> m_connections;
};

}  // namespace quendrel
