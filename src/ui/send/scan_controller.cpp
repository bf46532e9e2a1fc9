#include "ui/send/scan_controller.h"

#include "core/state/nearby_devices_notifier.h"
#include "core/state/state_container.h"
#include "core/state/transfer_hooks.h"
#include "core/util/detached.h"
#include "ui/common/engine_singleton.h"

namespace quendrel {

ScanController::ScanController(StateContainer& container, QObject* parent)
    : QObject(parent),
      m_container(container),
      m_scanning(container.nearbyDevicesProvider().value().scanningNow) {
    connect(&container.nearbyDevicesProvider(), &HolderBase::changed, this, [this] {
        const bool now = m_container.nearbyDevicesProvider().value().scanningNow;
        if (now == m_scanning) return;
        m_scanning = now;
        emit scanningChanged();
    });
}

ScanController* ScanController::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    return EngineSingleton<ScanController>::create(engine, scriptEngine);
}

void ScanController::rescan() {
    startDetached(this, clearAndScan(), QStringLiteral("Scan"),
                  QStringLiteral("Scanning for devices"));
}

QCoro::Task<> ScanController::clearAndScan() {
    m_container.nearbyDevicesProvider().clearNearbyDevices();
    // The container outlives every screen, so nothing here can be gone after the wait.
    co_await m_container.transferHooks().scanNetwork(false);
}

}  // namespace quendrel
