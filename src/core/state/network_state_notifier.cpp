/*
 * Reads the local addresses through the hooks, on a timer and on demand, and replaces the value
 * only when a reading differs from it.
 */
#include "core/state/network_state_notifier.h"

#include "core/log/logger.h"
#include "core/state/transfer_hooks.h"

namespace quendrel {

NetworkState nextNetworkState(const NetworkState& current, const QStringList& localIps) {
    // The flag is tested too, so that a first reading without addresses still counts as one.
    if (current.initialized && current.localIps == localIps) return current;
    static const Logger log{QStringLiteral("NetworkInfo")};
    log.info(QStringLiteral("Network state: [") + localIps.join(QStringLiteral(", ")) +
             QStringLiteral("]"));
    return NetworkState{localIps, true};
}

NetworkStateNotifier::NetworkStateNotifier(TransferHooks& hooks, int periodMs, QObject* parent)
    : Holder({}, parent), m_hooks(hooks), m_timer(this) {
    m_timer.setInterval(periodMs);
    connect(&m_timer, &QTimer::timeout, this, &NetworkStateNotifier::fetch);
}

void NetworkStateNotifier::refresh() {
    m_timer.start();  // a running timer starts its period anew
    fetch();
}

void NetworkStateNotifier::fetch() {
    const auto ips = m_hooks.readLocalIps();
    // A reading that gives none leaves the last known state standing.
    if (ips) replace(nextNetworkState(value(), *ips));
}

}  // namespace quendrel
