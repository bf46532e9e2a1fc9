#pragma once

#include <functional>
#include <unordered_map>

#include <QHostAddress>
#include <QString>

#include "net/server/connection_limits.h"

namespace quendrel {

// Decides whether the server takes a new connection, from what each address
// already holds (connections in their handshake, connections in all) and
// how fast it opens new ones: so that one address flooding the server costs
// the others little, and nobody can make the server stop accepting.
class ConnectionGate {
public:
    // Milliseconds on a monotonic clock; injectable for tests.
    using Clock = std::function<qint64()>;

    enum class Verdict {
        admitted,
        tooFast,             // the address opens connections faster than allowed
        addressFull,         // the address holds its share of connections
        addressHandshaking,  // the address holds its share of handshakes
        handshakesFull,      // all handshakes are taken: the oldest may give way
        serverFull,          // all connections are taken
    };

    explicit ConnectionGate(const ConnectionLimits& limits, Clock clock = {});

    // A new connection from `address`. An admitted one counts as in its
    // handshake until handshakeEnded.
    Verdict admit(const QHostAddress& address);
    // With `opened`, the connection goes on and counts until closed.
    void handshakeEnded(const QHostAddress& address, bool opened);
    void closed(const QHostAddress& address);

    int handshakes() const { return m_handshakes; }
    int connections() const { return m_connections; }

    static QString describe(Verdict verdict);

private:
    struct Entry {
        int handshakes = 0;
        int connections = 0;  // open ones and those in their handshake
        double tokens = 0;
        qint64 refilledAt = 0;
    };
    static quint64 keyOf(const QHostAddress& address);
    void refill(Entry& entry, qint64 now) const;
    void forgetIdle(qint64 now);

    ConnectionLimits m_limits;
    Clock m_clock;
    std::unordered_map<quint64, Entry> m_entries;
    int m_handshakes = 0;
    int m_connections = 0;
};

}  // namespace quendrel
