#include "state/network_state_notifier.h"

#include <QPointer>

#include "state/transfer_hooks.h"
#include "util/detached.h"

namespace quendrel {

NetworkStateNotifier::NetworkStateNotifier(TransferHooks& hooks, int periodMs, QObject* parent)
    : Holder({}, parent), m_hooks(hooks), m_timer(this) {
    m_timer.setInterval(periodMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        startDetached(fetch(), QStringLiteral("NetworkInfo"),
                      QStringLiteral("Reading the local addresses"));
    });
}

void NetworkStateNotifier::refresh() {
    m_timer.start();  // a running timer starts its period anew
    startDetached(fetch(), QStringLiteral("NetworkInfo"),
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
    if (value().initialized && value().localIps == *ips) co_return;
    replace(NetworkState{.localIps = *ips, .initialized = true});
}

}  // namespace quendrel
