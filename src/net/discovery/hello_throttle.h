#pragma once

#include <functional>

#include <QHash>
#include <QSet>
#include <QString>

namespace quendrel {

// Which announcements get a hello back. Anyone on the network can send
// announcements, as many as they like and in any address's name, so the
// hellos they start are bounded: one at a time per announcing address, a
// bounded number in flight in all, and per address no more often than a
// device honestly announces.
class HelloThrottle {
public:
    // Milliseconds on a monotonic clock; injectable for tests.
    using Clock = std::function<qint64()>;

    // As many as a scan asks at once.
    static constexpr int maxInFlight = 50;
    // A device announces when it starts, when its network changes and when
    // the user asks for a scan: a second apart at the least, even when it
    // restarts at once.
    static constexpr qint64 minIntervalMs = 1'000;
    // Addresses whose last hello is remembered for the interval; beyond it
    // the oldest are forgotten, which at worst lets one more hello through.
    static constexpr qsizetype maxRemembered = 1024;

    explicit HelloThrottle(Clock clock = {});

    // Whether to say hello to `ip` now; a true answer counts as in flight
    // until finished(ip).
    bool tryStart(const QString& ip);
    void finished(const QString& ip);
    int inFlight() const { return int(m_inFlight.size()); }

private:
    void forgetOld(qint64 now);

    Clock m_clock;
    QSet<QString> m_inFlight;
    QHash<QString, qint64> m_lastStart;
};

}  // namespace quendrel
