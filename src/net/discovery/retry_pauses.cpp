/*
 * Decides from the caller's own counts whether a failed try is repeated, after what pause, and
 * with how much longer limits; nothing is remembered between calls.
 */
#include "net/discovery/retry_pauses.h"

#include <algorithm>

#include <QRandomGenerator>

namespace quendrel {

std::optional<std::chrono::milliseconds> RetryPauses::pause(
    int retry, std::chrono::milliseconds elapsed) const {
    if (retry < 0 || retry >= maxRetries) return std::nullopt;
    const double draw = random ? random() : QRandomGenerator::global()->generateDouble();
    const double nominal = double(first.count()) * double(1LL << retry);
    // Retry 2 with `first` at 1000 ms is nominally 4000 ms, drawn from 2000 up to 6000.
    const auto length = std::chrono::milliseconds(qint64(nominal * (0.5 + draw)));
    if (elapsed + length > total) return std::nullopt;
    return length;
}

int RetryPauses::patience(int timedOut) const {
    int factor = 1;
    for (int i = 0; i < timedOut && factor < maxPatience; ++i) factor *= 2;
    return std::max(1, std::min(factor, maxPatience));
}

}  // namespace quendrel
