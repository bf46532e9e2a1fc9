#include "core/log/local_clock.h"

#include <atomic>

#include "core/util/monotonic_clock.h"

namespace quendrel {

namespace {

// When the zone is due to be looked up again, in monotonic milliseconds; 0 before the first.
std::atomic<qint64> zoneLookupDue{0};

void lookUpZoneWhenDue() {
    const qint64 now = monotonicMs();
    qint64 due = zoneLookupDue.load(std::memory_order_relaxed);
    if (due != 0 && now < due) return;
    const qint64 next =
        now + std::chrono::duration_cast<std::chrono::milliseconds>(LocalClock::zoneLookupInterval)
                  .count();
    // One caller looks it up; another thread meanwhile keeps the zone it has.
    if (zoneLookupDue.compare_exchange_strong(due, next, std::memory_order_relaxed)) tzset();
}

}  // namespace

void LocalClock::lookUpZone() {
    zoneLookupDue.store(0, std::memory_order_relaxed);
    lookUpZoneWhenDue();
}

std::tm LocalClock::localTime(std::time_t time) {
    lookUpZoneWhenDue();
    std::tm local{};
    // Unlike localtime(), localtime_r() keeps the zone it has instead of reading it again.
    localtime_r(&time, &local);
    return local;
}

QDateTime LocalClock::now() {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    const std::tm local = localTime(seconds);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, static_cast<int>(local.tm_gmtoff));
}

}  // namespace quendrel
