#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "state/state_container.h"

namespace quendrel {

// Finds peers where multicast does not reach: the paired devices' stored
// addresses, then the configured address range or every local /24.
class NetworkScanner {
public:
    explicit NetworkScanner(StateContainer& container) : m_container(&container) {}

    // Does nothing while no server runs (nobody could ask this device back).
    // Never fails; `scanningNow` is set for as long as it runs.
    QCoro::Task<> scanNetwork(bool skipSubnetScan = false);
    // Asks the known devices again, then announces this device when
    // multicast discovery is on. Does nothing while no server runs.
    QCoro::Task<> refreshAndAnnounce();

private:
    QPointer<StateContainer> m_container;
};

}  // namespace quendrel
