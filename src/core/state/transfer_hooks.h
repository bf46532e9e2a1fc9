#pragma once

#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/device.h"

namespace quendrel {

// What the holders ask of the transfer network. The network layer provides
// the real implementation; this base does nothing, so the core runs (and is
// tested) without a network.
class TransferHooks {
public:
    virtual ~TransferHooks() = default;

    // This device's local IPv4 addresses, the preferred first; none when
    // they cannot be read.
    virtual std::optional<QList<QString>> readLocalIps() { return std::nullopt; }

    // Asks the known devices again and announces this device anew (no scan
    // is running).
    virtual QCoro::Task<> refreshAndAnnounce() { co_return; }

    // Looks for devices: the multicast announcement, the paired devices'
    // addresses, then the configured range or, unless skipped, every local
    // subnet. Never fails.
    virtual QCoro::Task<> scanNetwork(bool skipSubnetScan) {
        (void)skipSubnetScan;
        co_return;
    }

    // The device that answers at ip:port, which is asked to register this
    // device in turn; none when nothing of this system answers there.
    virtual QCoro::Task<std::optional<Device>> requestDeviceInfo(QString ip, int port) {
        (void)ip;
        (void)port;
        co_return std::nullopt;
    }
};

}  // namespace quendrel
