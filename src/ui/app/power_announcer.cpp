/*
 * Keeps a hold on sleep and shutdown while the device is up, and gives it up once the exit
 * announcement has ended. A leaving event starts the announcement; waking up or a called-off
 * shutdown takes the hold again. These can overlap, since the announcement is a coroutine, so
 * m_transitions tells a late one that its turn has passed.
 */
#include "ui/app/power_announcer.h"

#include <exception>

#include <QPointer>

#include "core/state/nearby_devices_notifier.h"
#include "core/state/transfer_hooks.h"
#include "core/util/detached.h"
#include "ui/app/power_events.h"
#include "ui/app/power_inhibitor.h"

namespace quendrel {

PowerAnnouncer::PowerAnnouncer(TransferHooks& network, NearbyDevicesNotifier& nearby,
                               std::unique_ptr<PowerInhibitor> inhibitor, QObject* parent)
    : QObject(parent), m_network(network), m_nearby(nearby), m_inhibitor(std::move(inhibitor)) {}

PowerAnnouncer::~PowerAnnouncer() = default;

void PowerAnnouncer::watch(PowerEvents& events) {
    // Taken before the events are followed, since a delay has to be in place before the sleep it
    // should hold off begins.
    m_inhibitor->take();
    connect(&events, &PowerEvents::sleepStarting, this, &PowerAnnouncer::onLeaving);
    connect(&events, &PowerEvents::shutdownStarting, this, &PowerAnnouncer::onLeaving);
    connect(&events, &PowerEvents::wokeUp, this, &PowerAnnouncer::onWokeUp);
    connect(&events, &PowerEvents::shutdownCancelled, this, &PowerAnnouncer::onShutdownCancelled);
}

void PowerAnnouncer::onLeaving() {
    startDetached(this, announceLeaving(), QStringLiteral("PowerEvents"),
                  QStringLiteral("Announcing the exit"));
}

void PowerAnnouncer::onWokeUp() {
    ++m_transitions;
    m_inhibitor->take();
    startDetached(this, m_network.refreshAndAnnounce(), QStringLiteral("PowerEvents"),
                  QStringLiteral("Announcing this device"));
}

void PowerAnnouncer::onShutdownCancelled() {
    ++m_transitions;
    m_inhibitor->take();
}

QCoro::Task<> PowerAnnouncer::announceLeaving() {
    // If this is transition 1 and the device wakes before the announcement ends, the counter is 2
    // by then, and the hold taken on waking stays.
    const quint64 transition = ++m_transitions;
    // The object may be destroyed while the coroutine is suspended; after the wait, members are
    // touched only if this is still set.
    const QPointer<PowerAnnouncer> self(this);
    std::exception_ptr failure;
    try {
        co_await m_nearby.announceExit();
    } catch (...) {
        // The device must not wait for an announcement that failed.
        failure = std::current_exception();
    }
    if (self && m_transitions == transition) m_inhibitor->release();
    // Rethrown only after the release, so the caller still learns of the failure without keeping
    // the device waiting.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace quendrel
