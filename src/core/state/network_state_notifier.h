#pragma once

#include <QTimer>

#include "core/records/network_state.h"
#include "core/state/holder.h"

namespace quendrel {

class TransferHooks;

// The network state after a reading of `localIps`: the current state itself
// when it is initialized and holds the same addresses in the same order,
// else a new initialized state, logged.
NetworkState nextNetworkState(const NetworkState& current, const QStringList& localIps);

// This device's local addresses: read at once on a refresh and then
// periodically, by one timer however often the refresh is restarted.
class NetworkStateNotifier : public Holder<NetworkState> {
public:
    static constexpr int defaultPeriodMs = 5000;

    NetworkStateNotifier(TransferHooks& hooks, int periodMs = defaultPeriodMs,
                         QObject* parent = nullptr);

    // Restarts the periodic reading and reads once now.
    void refresh();
    // Reads the addresses; replaces the value when they changed (or were
    // never read).
    void fetch();

    bool refreshing() const { return m_timer.isActive(); }

private:
    TransferHooks& m_hooks;
    QTimer m_timer;
};

}  // namespace quendrel
