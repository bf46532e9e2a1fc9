/*
 * Tracks the time since the last byte: activity only moves a timestamp, and when the single-shot
 * timer fires, expired() compares the two.
 */
#include "net/receive/stall_watch.h"

#include "core/util/monotonic_clock.h"

namespace quendrel {

StallWatch::StallWatch(std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent), m_limit(limit) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StallWatch::due);
}

void StallWatch::start() {
    m_lastActivity = monotonicMs();
    m_timer.start(m_limit);
}

void StallWatch::noteActivity() {
    m_lastActivity = monotonicMs();
}

void StallWatch::stop() {
    m_timer.stop();
}

bool StallWatch::expired() {
    const qint64 quiet = monotonicMs() - m_lastActivity;
    if (quiet < m_limit.count()) {
        // With a limit of 30000 ms and 12000 ms quiet, it waits another 18000 ms.
        m_timer.start(std::chrono::milliseconds(m_limit.count() - quiet));
        return false;
    }
    return true;
}

}  // namespace quendrel
