#pragma once

#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QHostAddress>
#include <QString>

#include "net/server/connection_limits.h"

namespace quendrel {

// Decides when the server begins the handshake of a connection it took from
// the system. A new connection waits, holding only its descriptor, until its
// first bytes came, a place for a handshake is free and its address's rate
// allows it; the server resets none that keep within the bounds, and a
// handshake under way is never displaced. Waiting connections are served
// fairly: paired devices first (places are kept for them), then addresses
// that finished a handshake lately, then the others, and among equals the
// address served longest ago. What each address and all of them may hold
// waiting, in their handshake and open stays bounded.
class ConnectionGate {
public:
    // Milliseconds on a monotonic clock; injectable for tests.
    using Clock = std::function<qint64()>;
    // Names one waiting connection, from its arrival to the end of its
    // handshake; a later connection has a larger ticket.
    using Ticket = quint64;

    enum class Refusal {
        addressWaiting,  // the address has as many connections waiting as it may
        waitingFull,     // every waiting place is taken by addresses with no more than its own
        displaced,       // a silent waiting connection gave its place to another address's
        overdue,         // it waited longer than a handshake may take
    };

    explicit ConnectionGate(const ConnectionLimits& limits, Clock clock = {});

    struct Arrival {
        // None when the connection waits.
        std::optional<Refusal> refused;
        // A waiting connection that gave its place to this one; the caller
        // closes it.
        std::optional<Ticket> displaced;
    };
    Arrival arrive(const QHostAddress& address, Ticket ticket);
    // The connection's first bytes came: its handshake can begin.
    void ready(Ticket ticket);
    // A waiting connection went away before its handshake began.
    void left(Ticket ticket);
    // Waiting connections older than a handshake may take; they are forgotten.
    std::vector<Ticket> overdue();

    // A ready connection whose handshake may begin now, counted as in its
    // handshake from now on; none when none may.
    std::optional<Ticket> next();
    // Whether a ready connection waits only for its address's or the
    // strangers' rate, so that asking again later may give it.
    bool waitsForRate() const { return m_waitsForRate; }
    // Whether a ready connection waits only because all connections are taken.
    bool waitsForRoom() const { return m_waitsForRoom; }

    // With `opened`, the connection goes on and counts until closed. With
    // `paired`, its certificate showed a paired device.
    void handshakeEnded(Ticket ticket, bool opened, bool paired);
    void closed(const QHostAddress& address);

    int waiting() const { return int(m_waiting.size()); }
    int handshakes() const { return m_handshakes; }
    int connections() const { return m_connections; }

    static QString describe(Refusal refusal);

private:
    enum class Standing { stranger, recent, paired };
    struct Entry {
        int waiting = 0;
        int handshakes = 0;
        int connections = 0;  // open ones and those in their handshake
        double tokens = 0;
        qint64 refilledAt = 0;
        qint64 servedAt = 0;
        qint64 pairedUntil = 0;
        qint64 recentUntil = 0;
    };
    struct Waiting {
        quint64 key;
        qint64 since;
        bool ready = false;
    };
    struct Handshake {
        quint64 key;
        bool reserved;  // in a place kept for paired devices
    };
    static quint64 keyOf(const QHostAddress& address);
    Entry& entryOf(quint64 key, qint64 now);
    Standing standing(const Entry& entry, qint64 now) const;
    void refill(Entry& entry, qint64 now) const;
    void refillStrangers(qint64 now);
    void forgetIdle(qint64 now);
    void drop(std::map<Ticket, Waiting>::iterator it);
    std::optional<Ticket> displaceable(const Entry& newcomer, qint64 now) const;
    void closeOn(quint64 key);

    ConnectionLimits m_limits;
    Clock m_clock;
    std::unordered_map<quint64, Entry> m_entries;
    // In the order they came.
    std::map<Ticket, Waiting> m_waiting;
    std::unordered_map<Ticket, Handshake> m_underWay;
    int m_handshakes = 0;
    int m_strangerHandshakes = 0;
    int m_connections = 0;
    double m_strangerTokens = 0;
    qint64 m_strangersRefilledAt = 0;
    bool m_waitsForRate = false;
    bool m_waitsForRoom = false;
};

}  // namespace quendrel
