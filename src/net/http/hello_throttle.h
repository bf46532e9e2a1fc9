#pragma once

#include <deque>
#include <functional>

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/util/one_shot.h"
#include "net/http/address_memory.h"

namespace quendrel {

// Which announcements (and ask-backs) get a device asked back, and how many
// of those requests run at once. Anyone on the network can send
// announcements, as many as they like and in any address's name, so what
// they start is bounded: one introduction at a time per address (with its
// retries), a bounded number under way in all, per address no more often
// than a device honestly announces, and a bounded number of connections in
// flight.
class HelloThrottle {
public:
    // Milliseconds on a monotonic clock; injectable for tests.
    using Clock = std::function<qint64()>;

    // Introductions under way at once, most of them pausing between tries:
    // every device of a crowd that starts together, a few hundred, is asked.
    static constexpr int maxInFlight = 256;
    // Requests on the wire at once; the others wait their turn. A hello takes
    // milliseconds, so a few at a time serve a crowd as fast as many, while
    // many at once, on a busy machine, end in time-outs and are all tried
    // again.
    static constexpr int maxConnections = 16;
    // A device announces when it starts, when its network changes and when
    // the user asks for a scan: a second apart at the least, even when it
    // restarts at once.
    static constexpr qint64 minIntervalMs = 1'000;
    // Addresses whose last hello is remembered for the interval; beyond it
    // the oldest are forgotten, which at worst lets one more hello through.
    static constexpr qsizetype maxRemembered = 1024;

    explicit HelloThrottle(Clock clock = {});

    // Whether to introduce this device to `ip` now; a true answer counts as
    // under way until finished(ip).
    bool tryStart(const QString& ip);
    void finished(const QString& ip);
    int inFlight() const { return int(m_inFlight.size()); }
    // Whether `ip`, under way, may be asked once more now: not within the
    // interval of its last start. A true answer counts as a start.
    bool tryRepeat(const QString& ip);

    // Completes once fewer than maxConnections requests are on the wire,
    // first come first served; the request counts until endRequest(). Throws
    // OneShotBroken when the throttle goes first.
    QCoro::Task<> beginRequest();
    void endRequest();
    int connections() const { return m_connections; }

private:
    // Whether `ip` may be asked now, not within the interval of its last
    // start; a true answer counts as a start.
    bool startNow(const QString& ip);

    QSet<QString> m_inFlight;
    AddressMemory<qint64> m_lastStart;
    int m_connections = 0;
    std::deque<OneShot<>> m_waiting;
};

}  // namespace quendrel
