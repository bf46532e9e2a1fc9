#pragma once

#include <QTcpServer>

namespace quendrel {

// A listening socket that hands every accepted connection on at once, as a
// plain descriptor. Nothing waits in a queue of pending connections, so
// accepting never pauses for connections that are not done with their
// handshake: the server does the handshake itself and bounds it.
class TlsListener : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

signals:
    // The receiver owns the descriptor from now on.
    void accepted(qintptr descriptor);

protected:
    void incomingConnection(qintptr descriptor) override;
};

}  // namespace quendrel
