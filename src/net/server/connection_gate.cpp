/*
 * Decides which incoming connections may wait, which one starts its handshake next and which must
 * give way. A ticket enters with arrive, can be chosen once ready has marked it, and moves from
 * the waiting table to the handshakes under way when next picks it; handshakeEnded then frees the
 * handshake place, and closed later frees the connection. Counts per address and in total are
 * changed together along that path, so each step has to be reported. Paired addresses skip the
 * rate limits that the others share.
 */
#include "net/server/connection_gate.h"

#include <algorithm>
#include <tuple>

#include "core/util/monotonic_clock.h"

namespace quendrel {

namespace {

// Addresses that hold nothing are forgotten once there are this many, so
// the table stays small however many addresses came by; those known as a
// paired device's are kept while that lasts.
constexpr std::size_t idleEntriesKept = 1024;

}  // namespace

ConnectionGate::ConnectionGate(const ConnectionLimits& limits, Clock clock)
    : m_limits(limits), m_clock(clock ? std::move(clock) : Clock(monotonicMs)) {
    // The bucket starts full, and holds at least one token, since with less than one no stranger
    // could ever be admitted.
    m_strangerTokens = double(std::max(1, m_limits.strangerHandshakeBurst));
    m_strangersRefilledAt = m_clock();
}

quint64 ConnectionGate::keyOf(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) return v4;
    // An IPv6 peer is known by its /64, which one device controls whole.
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    quint64 key = 0;
    for (int i = 0; i < 8; ++i) key = (key << 8) | v6[i];
    // The top bit keeps IPv6 keys apart from IPv4 ones, which fit in 32 bits. 2001:db8::1 and
    // 2001:db8::2 both become 0xA0010DB800000000.
    return key | (quint64(1) << 63);
}

ConnectionGate::Entry& ConnectionGate::entryOf(quint64 key, qint64 now) {
    const auto [it, added] = m_entries.try_emplace(key);
    Entry& entry = it->second;
    if (added) {
        // An address seen for the first time starts with a full bucket, so its first connections
        // need not wait for a refill.
        entry.tokens = double(std::max(1, m_limits.newConnectionBurst));
        entry.refilledAt = now;
    }
    return entry;
}

// Paired is tested first, so it hides a recent mark that is also still running. Either mark ends
// at the very moment it names.
ConnectionGate::Standing ConnectionGate::standing(const Entry& entry, qint64 now) const {
    if (entry.pairedUntil > now) return Standing::paired;
    if (entry.recentUntil > now) return Standing::recent;
    return Standing::stranger;
}

// Tokens grow with the time since the last refill, up to the burst. At 2 per second, 1500 ms bring
// 3 tokens; from 1 token with a burst of 3 the result is 3, not 4.
void ConnectionGate::refill(Entry& entry, qint64 now) const {
    const double burst = double(std::max(1, m_limits.newConnectionBurst));
    const double gained =
        double(now - entry.refilledAt) / 1000.0 * m_limits.newConnectionsPerSecond;
    entry.tokens = std::min(burst, entry.tokens + std::max(0.0, gained));
    entry.refilledAt = now;
}

// The same reckoning for the one bucket that all addresses not known as paired draw on together.
void ConnectionGate::refillStrangers(qint64 now) {
    const double burst = double(std::max(1, m_limits.strangerHandshakeBurst));
    const double gained =
        double(now - m_strangersRefilledAt) / 1000.0 * m_limits.strangerHandshakesPerSecond;
    m_strangerTokens = std::min(burst, m_strangerTokens + std::max(0.0, gained));
    m_strangersRefilledAt = now;
}

void ConnectionGate::forgetIdle(qint64 now) {
    if (m_entries.size() <= idleEntriesKept) return;
    const double burst = double(std::max(1, m_limits.newConnectionBurst));
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& entry = it->second;
        refill(entry, now);
        // The bucket must be full because a forgotten address comes back with a full one: erasing
        // it sooner would hand it tokens it had not yet regained.
        if (entry.connections == 0 && entry.waiting == 0 && entry.tokens >= burst &&
            entry.pairedUntil <= now) {
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

// Each removal from the waiting table goes through here, which keeps the address's own count in
// step. The iterator is not valid afterwards.
void ConnectionGate::drop(std::map<Ticket, Waiting>::iterator it) {
    const auto entry = m_entries.find(it->second.key);
    if (entry != m_entries.end() && entry->second.waiting > 0) --entry->second.waiting;
    m_waiting.erase(it);
}

// The newcomer is not yet in its own count. A stranger with 0 waiting displaces a stranger whose
// address has 1, but an address never displaces its own tickets, as its count cannot exceed
// itself.
std::optional<ConnectionGate::Ticket> ConnectionGate::displaceable(const Entry& newcomer,
                                                                   qint64 now) const {
    const Standing own = standing(newcomer, now);
    // Only an address that stands lower, or as high with more waiting, gives
    // way: a flood from many addresses displaces itself, not the one honest
    // connection among it. Silent connections go first, the oldest first.
    for (const bool ready : {false, true}) {
        for (const auto& [ticket, waiting] : m_waiting) {
            if (waiting.ready != ready) continue;
            const Entry& holder = m_entries.at(waiting.key);
            const Standing theirs = standing(holder, now);
            if (theirs < own || (theirs == own && holder.waiting > newcomer.waiting)) return ticket;
        }
    }
    return std::nullopt;
}

ConnectionGate::Arrival ConnectionGate::arrive(const QHostAddress& address, Ticket ticket) {
    const qint64 now = m_clock();
    // Done before entryOf, because it may erase entries and the reference taken below has to stay
    // valid.
    forgetIdle(now);
    const quint64 key = keyOf(address);
    Entry& entry = entryOf(key, now);
    if (entry.waiting >= m_limits.maxWaitingPerAddress) return {Refusal::addressWaiting, {}};
    Arrival arrival;
    if (int(m_waiting.size()) >= m_limits.maxWaiting) {
        arrival.displaced = displaceable(entry, now);
        if (!arrival.displaced) return {Refusal::waitingFull, {}};
        // The displaced ticket has already left the table when the caller reads it from the
        // arrival.
        drop(m_waiting.find(*arrival.displaced));
    }
    m_waiting.emplace(ticket, Waiting{.key = key, .since = now});
    ++entry.waiting;
    return arrival;
}

// An unknown ticket is ignored: it may have been displaced or found overdue in the meantime.
void ConnectionGate::ready(Ticket ticket) {
    const auto it = m_waiting.find(ticket);
    if (it != m_waiting.end()) it->second.ready = true;
}

// Affects only tickets still waiting; one that next has picked is settled by handshakeEnded.
void ConnectionGate::left(Ticket ticket) {
    const auto it = m_waiting.find(ticket);
    if (it != m_waiting.end()) drop(it);
}

// Removes the late tickets as it collects them, ready or not. With a timeout of 10000 and the
// clock at 25000, those that arrived at 15000 or before are returned.
std::vector<ConnectionGate::Ticket> ConnectionGate::overdue() {
    const qint64 since = m_clock() - m_limits.handshakeTimeout.count();
    std::vector<Ticket> late;
    while (!m_waiting.empty() && m_waiting.begin()->second.since <= since) {
        late.push_back(m_waiting.begin()->first);
        drop(m_waiting.begin());
    }
    // The clock is monotonic and tickets grow with arrival: the rest came later.
    return late;
}

std::optional<ConnectionGate::Ticket> ConnectionGate::next() {
    // The two flags tell why a ready ticket was passed over in this call, so they start afresh
    // each time.
    m_waitsForRate = false;
    m_waitsForRoom = false;
    if (m_waiting.empty() || m_handshakes >= m_limits.maxHandshakes) return std::nullopt;
    const qint64 now = m_clock();
    refillStrangers(now);
    // Strangers keep one place whatever is kept for paired devices: pairing
    // begins with a stranger's connection.
    const int strangerPlaces =
        std::max(1, m_limits.maxHandshakes - std::max(0, m_limits.pairedHandshakes));
    // The best one: the highest standing, then the address served longest
    // ago, then the oldest connection.
    std::optional<std::tuple<int, qint64, Ticket>> best;
    for (auto& [ticket, waiting] : m_waiting) {
        if (!waiting.ready) continue;
        Entry& entry = m_entries.at(waiting.key);
        if (entry.handshakes >= m_limits.maxHandshakesPerAddress ||
            entry.connections >= m_limits.maxConnectionsPerAddress) {
            continue;
        }
        const Standing rank = standing(entry, now);
        if (rank != Standing::paired) {
            if (m_strangerHandshakes >= strangerPlaces) continue;
            refill(entry, now);
            // Tokens are only looked at here and paid after the choice, so the tickets not chosen
            // cost their addresses nothing.
            if (entry.tokens < 1.0 || m_strangerTokens < 1.0) {
                m_waitsForRate = true;
                continue;
            }
        }
        if (m_connections >= m_limits.maxConnections) {
            m_waitsForRoom = true;
            continue;
        }
        // The smallest tuple wins, so the standing is negated to put the highest first.
        const auto candidate = std::make_tuple(-int(rank), entry.servedAt, ticket);
        if (!best || candidate < *best) best = candidate;
    }
    if (!best) return std::nullopt;
    const Ticket ticket = std::get<2>(*best);
    const auto it = m_waiting.find(ticket);
    const quint64 key = it->second.key;
    drop(it);
    Entry& entry = m_entries.at(key);
    // Stored with the handshake because the standing may change before it ends, and handshakeEnded
    // must give back the same kind of place.
    const bool reserved = standing(entry, now) == Standing::paired;
    if (!reserved) {
        entry.tokens -= 1.0;
        m_strangerTokens -= 1.0;
        ++m_strangerHandshakes;
    }
    entry.servedAt = now;
    ++entry.handshakes;
    // A connection counts from the start of its handshake, so those still opening are held to the
    // connection limits too.
    ++entry.connections;
    ++m_handshakes;
    ++m_connections;
    m_underWay.emplace(ticket, Handshake{.key = key, .reserved = reserved});
    return ticket;
}

void ConnectionGate::handshakeEnded(Ticket ticket, bool opened, bool paired) {
    const auto it = m_underWay.find(ticket);
    // The ticket is erased on the first report, so a second one changes no counts.
    if (it == m_underWay.end()) return;
    const Handshake handshake = it->second;
    m_underWay.erase(it);
    --m_handshakes;
    if (!handshake.reserved) --m_strangerHandshakes;
    Entry& entry = entryOf(handshake.key, m_clock());
    if (entry.handshakes > 0) --entry.handshakes;
    if (opened) {
        const qint64 now = m_clock();
        entry.recentUntil = now + m_limits.recentAddressKept.count();
        if (paired) entry.pairedUntil = now + m_limits.pairedAddressKept.count();
    } else {
        // A failed handshake gives its connection back at once; an opened one stays counted until
        // closed is called.
        closeOn(handshake.key);
    }
}

// Lowers the address's count and the total together, and neither when the address has no
// connection counted.
void ConnectionGate::closeOn(quint64 key) {
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second.connections <= 0) return;
    --it->second.connections;
    --m_connections;
}

// Works by address, not by ticket, so it must be called once for each opened connection: a repeat
// would take off another one of the same address.
void ConnectionGate::closed(const QHostAddress& address) {
    closeOn(keyOf(address));
}

// The texts are clauses that follow a noun, such as the connections being reported.
QString ConnectionGate::describe(Refusal refusal) {
    switch (refusal) {
        case Refusal::addressWaiting:
            return QStringLiteral("whose address had too many waiting");
        case Refusal::waitingFull:
            return QStringLiteral("that found every waiting place taken");
        case Refusal::displaced:
            return QStringLiteral("silent, that gave their place to another address");
        case Refusal::overdue:
            return QStringLiteral("that waited longer than a handshake may take");
    }
    return {};
}

}  // namespace quendrel
