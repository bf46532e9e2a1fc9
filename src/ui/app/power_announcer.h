#pragma once

#include <memory>

#include <QObject>

#include <qcoro/qcorotask.h>

namespace quendrel {

class PowerEvents;
class NearbyDevicesNotifier;
class PowerInhibitor;
class TransferHooks;

// Tells the network that this device leaves before the device sleeps or
// shuts down, holding both off until that announcement has gone out, and
// announces the device anew once it is awake.
class PowerAnnouncer : public QObject {
    Q_OBJECT
public:
    PowerAnnouncer(TransferHooks& network, NearbyDevicesNotifier& nearby,
                   std::unique_ptr<PowerInhibitor> inhibitor, QObject* parent = nullptr);
    ~PowerAnnouncer() override;

    // Takes the hold and follows `events` from now on.
    void watch(PowerEvents& events);

    void onLeaving();
    void onWokeUp();
    void onShutdownCancelled();

private:
    QCoro::Task<> announceLeaving();

    TransferHooks& m_network;
    NearbyDevicesNotifier& m_nearby;
    std::unique_ptr<PowerInhibitor> m_inhibitor;
    // Counts sleeps, wake-ups and called-off shutdowns: a late announcement
    // leaves a hold taken after it alone.
    quint64 m_transitions = 0;
};

}  // namespace quendrel
