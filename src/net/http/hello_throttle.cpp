/*
 * Bounds introductions per address and requests on the wire, with a separate count for each.
 * tryStart() opens an introduction that finished() closes, with tryRepeat() for the tries in
 * between; each beginRequest() that completes needs one endRequest().
 */
#include "net/http/hello_throttle.h"

namespace quendrel {

HelloThrottle::HelloThrottle(Clock clock)
    : m_lastStart(
          maxRemembered, [](const qint64& start) { return start + minIntervalMs; },
          std::move(clock)) {}

bool HelloThrottle::tryStart(const QString& ip) {
    if (m_inFlight.contains(ip) || m_inFlight.size() >= maxInFlight) return false;
    // Asked last because a true answer records the start: a refusal above leaves the address's
    // interval untouched.
    if (!startNow(ip)) return false;
    m_inFlight.insert(ip);
    return true;
}

void HelloThrottle::finished(const QString& ip) {
    m_inFlight.remove(ip);
}

bool HelloThrottle::tryRepeat(const QString& ip) {
    return m_inFlight.contains(ip) && startNow(ip);
}

bool HelloThrottle::startNow(const QString& ip) {
    const qint64 now = m_lastStart.now();
    const qint64* last = m_lastStart.find(ip);
    if (last && now - *last < minIntervalMs) return false;
    m_lastStart[ip] = now;
    return true;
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
        // The place passes straight to the waiter, so the count stays; it falls only when nobody
        // takes it.
        if (next.settle()) return;
    }
    --m_connections;
}

}  // namespace quendrel
