#include "net/http/hello_throttle.h"

#include "core/util/monotonic_clock.h"

namespace quendrel {

HelloThrottle::HelloThrottle(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(monotonicMs)) {}

bool HelloThrottle::tryStart(const QString& ip) {
    if (m_inFlight.contains(ip) || m_inFlight.size() >= maxInFlight) return false;
    const qint64 now = m_clock();
    const auto last = m_lastStart.constFind(ip);
    if (last != m_lastStart.constEnd() && now - *last < minIntervalMs) return false;
    forgetOld(now);
    m_lastStart.insert(ip, now);
    m_inFlight.insert(ip);
    return true;
}

void HelloThrottle::finished(const QString& ip) {
    m_inFlight.remove(ip);
}

bool HelloThrottle::tryRepeat(const QString& ip) {
    if (!m_inFlight.contains(ip)) return false;
    const qint64 now = m_clock();
    const auto last = m_lastStart.constFind(ip);
    if (last != m_lastStart.constEnd() && now - *last < minIntervalMs) return false;
    forgetOld(now);
    m_lastStart.insert(ip, now);
    return true;
}

void HelloThrottle::forgetOld(qint64 now) {
    if (m_lastStart.size() < maxRemembered) return;
    m_lastStart.removeIf([now](const auto& entry) { return now - entry.value() >= minIntervalMs; });
    while (m_lastStart.size() >= maxRemembered) m_lastStart.erase(m_lastStart.begin());
}

QCoro::Task<> HelloThrottle::beginRequest() {
    if (m_connections < maxConnections) {
        ++m_connections;
        co_return;
    }
    m_waiting.emplace_back();
    // The place is handed over by endRequest(), which counts it on.
    auto handedOver = m_waiting.back().awaiter();
    co_await handedOver;
}

void HelloThrottle::endRequest() {
    while (!m_waiting.empty()) {
        OneShot<> next = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (next.settle()) return;
    }
    --m_connections;
}

}  // namespace quendrel
