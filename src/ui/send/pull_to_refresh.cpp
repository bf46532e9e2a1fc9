/*
 * Tracks one pull from drag to release and ignores the rebound until the distance is back at 0.
 */
#include "ui/send/pull_to_refresh.h"

#include <algorithm>

namespace quendrel {

double PullToRefresh::progress() const {
    if (m_released || m_threshold <= 0) return 0;
    // With a threshold of 80, a distance of 60 gives 0.75 and 120 gives 1.
    return std::clamp(m_distance / m_threshold, 0.0, 1.0);
}

void PullToRefresh::setDistance(double distance) {
    distance = std::max(0.0, distance);
    // The rebound after letting go does not show the indicator again.
    if (m_released) {
        if (distance > 0) return;
        m_released = false;
    }
    if (distance == m_distance) return;
    m_distance = distance;
    emit changed();
}

void PullToRefresh::setThreshold(double threshold) {
    if (threshold == m_threshold) return;
    m_threshold = threshold;
    emit changed();
}

bool PullToRefresh::armed() const {
    return !m_released && m_distance >= m_threshold;
}

void PullToRefresh::release() {
    if (m_released || m_distance <= 0) return;
    // Read before m_released is set, as armed() is false from then on.
    const bool refresh = armed();
    m_released = true;
    emit changed();
    if (refresh) emit refreshRequested();
}

}  // namespace quendrel
