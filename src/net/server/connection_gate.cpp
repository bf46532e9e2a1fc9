#include "net/server/connection_gate.h"

#include <algorithm>

#include "core/util/monotonic_clock.h"

namespace quendrel {

namespace {

// Addresses that hold nothing are forgotten once there are this many, so
// the table stays small however many addresses came by.
constexpr std::size_t idleEntriesKept = 1024;

}  // namespace

ConnectionGate::ConnectionGate(const ConnectionLimits& limits, Clock clock)
    : m_limits(limits), m_clock(clock ? std::move(clock) : Clock(monotonicMs)) {}

quint64 ConnectionGate::keyOf(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) return v4;
    // An IPv6 peer is known by its /64, which one device controls whole.
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    quint64 key = 0;
    for (int i = 0; i < 8; ++i) key = (key << 8) | v6[i];
    return key | (quint64(1) << 63);
}

void ConnectionGate::refill(Entry& entry, qint64 now) const {
    const double burst = double(std::max(1, m_limits.newConnectionBurst));
    const double gained =
        double(now - entry.refilledAt) / 1000.0 * m_limits.newConnectionsPerSecond;
    entry.tokens = std::min(burst, entry.tokens + std::max(0.0, gained));
    entry.refilledAt = now;
}

void ConnectionGate::forgetIdle(qint64 now) {
    if (m_entries.size() <= idleEntriesKept) return;
    const double burst = double(std::max(1, m_limits.newConnectionBurst));
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& entry = it->second;
        refill(entry, now);
        if (entry.connections == 0 && entry.tokens >= burst) {
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

ConnectionGate::Verdict ConnectionGate::admit(const QHostAddress& address) {
    const qint64 now = m_clock();
    forgetIdle(now);
    const auto [it, added] = m_entries.try_emplace(keyOf(address));
    Entry& entry = it->second;
    if (added) {
        entry.tokens = double(std::max(1, m_limits.newConnectionBurst));
        entry.refilledAt = now;
    }
    refill(entry, now);
    // A refused connection spends its token too: a flood stays refused as
    // long as it goes on.
    if (entry.tokens < 1.0) return Verdict::tooFast;
    entry.tokens -= 1.0;
    if (entry.connections >= m_limits.maxConnectionsPerAddress) return Verdict::addressFull;
    if (entry.handshakes >= m_limits.maxHandshakesPerAddress) return Verdict::addressHandshaking;
    if (m_connections >= m_limits.maxConnections) {
        // Asked again once the quietest connection gave way; the token is spent.
        entry.tokens += 1.0;
        return Verdict::serverFull;
    }
    if (m_handshakes >= m_limits.maxHandshakes) {
        // Asked again once the oldest handshake gave way; the token is spent.
        entry.tokens += 1.0;
        return Verdict::handshakesFull;
    }
    ++entry.handshakes;
    ++entry.connections;
    ++m_handshakes;
    ++m_connections;
    return Verdict::admitted;
}

void ConnectionGate::handshakeEnded(const QHostAddress& address, bool opened) {
    const auto it = m_entries.find(keyOf(address));
    if (it == m_entries.end() || it->second.handshakes <= 0) return;
    --it->second.handshakes;
    --m_handshakes;
    if (!opened) closed(address);
}

void ConnectionGate::closed(const QHostAddress& address) {
    const auto it = m_entries.find(keyOf(address));
    if (it == m_entries.end() || it->second.connections <= 0) return;
    --it->second.connections;
    --m_connections;
}

QString ConnectionGate::describe(Verdict verdict) {
    switch (verdict) {
        case Verdict::admitted:
            return QStringLiteral("admitted");
        case Verdict::tooFast:
            return QStringLiteral("too many new connections from its address");
        case Verdict::addressFull:
            return QStringLiteral("its address holds too many connections");
        case Verdict::addressHandshaking:
            return QStringLiteral("its address holds too many handshakes");
        case Verdict::handshakesFull:
            return QStringLiteral("the server holds as many handshakes as it takes");
        case Verdict::serverFull:
            return QStringLiteral("the server holds as many connections as it takes");
    }
    return {};
}

}  // namespace quendrel
