#include "core/state/network_state_notifier.h"

#include <QPointer>

#include "core/log/logger.h"
#include "core/state/transfer_hooks.h"
#include "core/util/detached.h"

namespace quendrel {

NetworkState nextNetworkState(const NetworkState& current, const QStringList& localIps) {
    if (current.initialized && current.localIps == localIps) return current;
    static const Logger log{QStringLiteral("NetworkInfo")};
    log.info(QStringLiteral("Network state: [") + localIps.join(QStringLiteral(", ")) +
             QStringLiteral("]"));
    return NetworkState{localIps, true};
}

NetworkStateNotifier::NetworkStateNotifier(TransferHooks& hooks, int periodMs, QObject* parent)
    : Holder({}, parent), m_hooks(hooks), m_timer(this) {
    m_timer.setInterval(periodMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        startDetached(this, fetch(), QStringLiteral("NetworkInfo"),
                      QStringLiteral("Reading the local addresses"));
    });
}

void NetworkStateNotifier::refresh() {
    m_timer.start();  // a running timer starts its period anew
    startDetached(this, fetch(), QStringLiteral("NetworkInfo"),
                  QStringLiteral("Reading the local addresses"));
}

QCoro::Task<> NetworkStateNotifier::fetch() {
    // One reading at a time: a slow one is never overtaken by the next tick.
    const QPointer<NetworkStateNotifier> self(this);
    co_await m_queue.acquire();
    if (!self) co_return;
    TaskQueue::Turn turn(m_queue);
    const auto ips = co_await m_hooks.readLocalIps();
    if (!self || !ips) co_return;
    replace(nextNetworkState(value(), *ips));
}

}  // namespace quendrel
