#pragma once

#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/records/network_state.h"
#include "core/state/holder.h"
#include "core/state/task_queue.h"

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

    // Restarts the periodic reading and reads once now, without waiting.
    void refresh();
    // Reads the addresses; replaces the value when they changed (or were
    // never read).
    QCoro::Task<> fetch();

    bool refreshing() const { return m_timer.isActive(); }

private:
    TransferHooks& m_hooks;
    QTimer m_timer;
    TaskQueue m_queue;
};

}  // namespace quendrel
