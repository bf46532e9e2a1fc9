/*
 * Measures how late each timer tick comes by a clock and emits cameBack when the delay is long
 * enough and none was told lately.
 */
#include "net/discovery/late_loop_watch.h"

#include <ctime>

#include "core/util/monotonic_clock.h"

namespace quendrel {

qint64 bootClockMs() {
#ifdef CLOCK_BOOTTIME
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    }
#endif
    return monotonicMs();
}

LateLoopWatch::LateLoopWatch(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
    if (!m_options.clock) m_options.clock = bootClockMs;
    m_timer.setTimerType(Qt::CoarseTimer);
    m_timer.setInterval(m_options.tickMs);
    connect(&m_timer, &QTimer::timeout, this, &LateLoopWatch::onTick);
}

void LateLoopWatch::start() {
    m_last = m_options.clock();
    m_timer.start();
}

void LateLoopWatch::stop() {
    m_timer.stop();
}

void LateLoopWatch::onTick() {
    const qint64 now = m_options.clock();
    // With the defaults, 9500 ms since the last tick is 4500 late, past the 4000 allowed.
    const qint64 late = now - m_last - m_options.tickMs;
    // Moved on before the returns, so one delay is not counted again at the next tick.
    m_last = now;
    if (late < m_options.lateMs) return;
    // m_told lets the first comeback through even when the clock still reads less than quietMs.
    if (m_told && now - m_lastTold < m_options.quietMs) return;
    m_told = true;
    m_lastTold = now;
    emit cameBack(late);
}

}  // namespace quendrel
