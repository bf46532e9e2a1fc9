/*
 * Turns the wrong answers of each sender into growing lock-outs: failed() sets the time that
 * lockedFor() measures against, and succeeded() drops the record, so the free tries start anew.
 */
#include "net/http/pin_attempts.h"

#include <algorithm>

namespace quendrel {

PinAttempts::PinAttempts(Clock clock)
    : m_records(
          maxSenders, [](const Record& record) { return record.lockedUntil; }, std::move(clock)) {}

void PinAttempts::setClock(Clock clock) {
    m_records.setClock(std::move(clock));
}

qint64 PinAttempts::lockedFor(const QString& sender) const {
    const Record* record = m_records.find(sender);
    if (!record) return 0;
    return std::max<qint64>(0, record->lockedUntil - m_records.now());
}

void PinAttempts::failed(const QString& sender) {
    Record& record = m_records[sender];
    ++record.failures;
    if (record.failures <= freeFailures) return;
    // The bound of 30 keeps the shift within 64 bits however many failures add up.
    const int doublings = std::min(record.failures - freeFailures - 1, 30);
    // The 4th wrong answer gives 10 s and the 12th 2560 s; the 13th would give 5120 s and is cut
    // to 3600 s.
    const qint64 lockout = std::min(maxLockoutMs, firstLockoutMs << doublings);
    record.lockedUntil = m_records.now() + lockout;
}

void PinAttempts::succeeded(const QString& sender) {
    m_records.forget(sender);
}

}  // namespace quendrel
