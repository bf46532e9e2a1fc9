#include "net/http/pin_attempts.h"

#include <algorithm>

#include "core/util/monotonic_clock.h"

namespace quendrel {

PinAttempts::PinAttempts(Clock clock) : m_clock(clock ? std::move(clock) : Clock(monotonicMs)) {}

void PinAttempts::setClock(Clock clock) {
    m_clock = clock ? std::move(clock) : Clock(monotonicMs);
}

qint64 PinAttempts::lockedFor(const QString& sender) const {
    const auto it = m_records.constFind(sender);
    if (it == m_records.constEnd()) return 0;
    return std::max<qint64>(0, it->lockedUntil - m_clock());
}

void PinAttempts::failed(const QString& sender) {
    if (m_records.size() >= maxSenders && !m_records.contains(sender)) {
        // The oldest lock-outs matter least.
        auto oldest = m_records.begin();
        for (auto it = m_records.begin(); it != m_records.end(); ++it) {
            if (it->lockedUntil < oldest->lockedUntil) oldest = it;
        }
        m_records.erase(oldest);
    }
    Record& record = m_records[sender];
    ++record.failures;
    if (record.failures <= freeFailures) return;
    const int doublings = std::min(record.failures - freeFailures - 1, 30);
    const qint64 lockout = std::min(maxLockoutMs, firstLockoutMs << doublings);
    record.lockedUntil = m_clock() + lockout;
}

void PinAttempts::succeeded(const QString& sender) {
    m_records.remove(sender);
}

}  // namespace quendrel
