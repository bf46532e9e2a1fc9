#pragma once

#include <functional>
#include <utility>

#include <QHash>
#include <QString>

#include "core/util/monotonic_clock.h"

namespace quendrel {

// What a limiter remembers per caller's address, on a clock of its own.
// Anyone on the network can send in any address's name, so the memory is
// bounded: when a new address finds it full, the entry that holds its
// address back for the shortest time is forgotten, which at worst lets that
// address in once early.
template <typename Entry>
class AddressMemory {
public:
    // Milliseconds on a monotonic clock; injectable for tests.
    using Clock = std::function<qint64()>;
    // Until when (on the clock) an entry holds its address back.
    using HeldUntil = qint64 (*)(const Entry&);

    AddressMemory(qsizetype maxAddresses, HeldUntil heldUntil, Clock clock = {})
        : m_maxAddresses(maxAddresses), m_heldUntil(heldUntil) {
        setClock(std::move(clock));
    }

    void setClock(Clock clock) { m_clock = clock ? std::move(clock) : Clock(monotonicMs); }
    qint64 now() const { return m_clock(); }

    // The entry of `address`; none when it has none.
    const Entry* find(const QString& address) const {
        const auto it = m_entries.constFind(address);
        return it == m_entries.constEnd() ? nullptr : &*it;
    }
    // The entry of `address`, a new one when it has none.
    Entry& operator[](const QString& address) {
        if (m_entries.size() >= m_maxAddresses && !m_entries.contains(address)) forgetOne();
        return m_entries[address];
    }
    void forget(const QString& address) { m_entries.remove(address); }
    qsizetype size() const { return m_entries.size(); }

private:
    void forgetOne() {
        auto shortest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (m_heldUntil(*it) < m_heldUntil(*shortest)) shortest = it;
        }
        m_entries.erase(shortest);
    }

    qsizetype m_maxAddresses;
    HeldUntil m_heldUntil;
    Clock m_clock;
    QHash<QString, Entry> m_entries;
};

}  // namespace quendrel
