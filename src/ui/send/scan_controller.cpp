/*
 * Mirrors the scanning flag of the device registry and starts new scans. The constructor copies
 * the flag and then follows the registry's change signal. rescan() runs clearAndScan() detached,
 * so a press returns without waiting, and the state of the scan comes back through the registry's
 * flag.
 */
#include "ui/send/scan_controller.h"

#include "core/state/nearby_devices_notifier.h"
#include "core/state/transfer_hooks.h"
#include "core/util/detached.h"
#include "ui/common/engine_singleton.h"

namespace quendrel {

ScanController::ScanController(NearbyDevicesNotifier& nearby, TransferHooks& transfer,
                               QObject* parent)
    : QObject(parent),
      m_nearby(nearby),
      m_transfer(transfer),
      m_scanning(nearby.value().scanningNow) {
    connect(&nearby, &HolderBase::changed, this, [this] {
        // The registry's signal covers changes other than the flag, so the comparison keeps
        // scanningChanged() to real flips.
        const bool now = m_nearby.value().scanningNow;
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
    m_nearby.clearNearbyDevices();
    // The registry and the hooks outlive every screen, so nothing here can be gone after the
    // wait.
    co_await m_transfer.scanNetwork(false);
}

}  // namespace quendrel
