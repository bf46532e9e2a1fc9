/*
 * Keeps the table of devices found on the network as one value that is copied, changed and
 * replaced as a whole. registerDevice() looks a device up by fingerprint first and by address
 * second, which tells a move or an update from a discovery. The network operations here are
 * placeholders that finish at once, for a derived class to override. askBack() is the exception:
 * it awaits the virtual requestDevice() and registers what that returns.
 */
#include "core/state/nearby_devices_notifier.h"

#include <QPointer>

#include "core/log/logger.h"
#include "core/log/printable_text.h"
#include "core/state/logs_notifier.h"

namespace quendrel {

namespace {

const Logger& nearbyLog() {
    static const Logger log{QStringLiteral("NearbyDevices")};
    return log;
}

Device withBoundedText(Device device) {
    device.alias = cutText(device.alias, NearbyDevicesNotifier::maxTextLength);
    if (device.deviceModel)
        device.deviceModel = cutText(*device.deviceModel, NearbyDevicesNotifier::maxTextLength);
    return device;
}

}  // namespace

NearbyDevicesNotifier::NearbyDevicesNotifier(LogsNotifier& logs, QObject* parent)
    : Holder({}, parent), m_logs(logs) {}

void NearbyDevicesNotifier::addLog(const QString& text) const {
    m_logs.addLog(text);
}

void NearbyDevicesNotifier::registerDevice(const Device& given) {
    // The text is cut before the comparison below. Otherwise a device with an alias of 200
    // characters would differ from its stored copy of 128 at each announcement, and be replaced
    // and logged every time.
    const Device device = withBoundedText(given);
    const NearbyDevicesState& current = value();
    const Device* known = nullptr;
    // The table is keyed by address, so finding a fingerprint takes a walk through it, over
    // entries bounded by maxDevices.
    for (const auto& [ip, stored] : current.devices) {
        if (stored.fingerprint == device.fingerprint) {
            known = &stored;
            break;
        }
    }
    if (known && *known == device) return;

    NearbyDevicesState next = current;
    if (known && known->ip != device.ip) {
        // `known` points into the current value, which replace() overwrites, so the old address is
        // copied out for the log line that follows it.
        const QString oldIp = known->ip;
        next.devices.remove(oldIp);
        // Whatever else was stored at the new address gives way: one device per address.
        next.devices.remove(device.ip);
        next.devices.insert(device.ip, device);
        replace(std::move(next));
        addLog(QStringLiteral("[TCP] Updated %1, %2 => %3").arg(device.alias, oldIp, device.ip));
        return;
    }
    // A device with another fingerprint stored at this address is replaced.
    const bool discovered = known == nullptr;
    // Only an entry that makes the table grow is refused. With 512 devices listed, a new one at a
    // free address is dropped, while a new one at a listed address takes over that entry and the
    // count stays 512.
    if (discovered && !current.devices.contains(device.ip) &&
        current.devices.size() >= maxDevices) {
        nearbyLog().fine(
            QStringLiteral("Not listing %1: %2 devices are listed").arg(device.ip).arg(maxDevices));
        return;
    }
    next.devices.insert(device.ip, device);
    replace(std::move(next));
    addLog((discovered ? QStringLiteral("[TCP] Discovered %1, %2")
                       : QStringLiteral("[TCP] Updated %1, %2"))
               .arg(device.alias, device.ip));
}

void NearbyDevicesNotifier::unregisterDevice(const QString& ip) {
    // Spares the copy of the whole state when there is nothing to remove.
    if (!value().devices.contains(ip)) return;
    NearbyDevicesState next = value();
    next.devices.remove(ip);
    replace(std::move(next));
}

void NearbyDevicesNotifier::unregisterDeviceWithFingerprint(const QString& ip,
                                                            const QString& fingerprint) {
    // When another device has taken over the address, a late exit of the former one meets a
    // different fingerprint and removes nothing.
    const Device* stored = value().devices.find(ip);
    if (stored && stored->fingerprint == fingerprint) unregisterDevice(ip);
}

bool NearbyDevicesNotifier::isKnownAddress(const QString& ip) const {
    return value().devices.contains(ip);
}

void NearbyDevicesNotifier::setScanning(bool scanning) {
    NearbyDevicesState next = value();
    next.scanningNow = scanning;
    replace(std::move(next));
}

void NearbyDevicesNotifier::clearNearbyDevices() {
    NearbyDevicesState next = value();
    next.devices = {};
    replace(std::move(next));
}

// No co_await lies between the check and the insertion, so of two coroutines on one thread only
// one gets true for an address. Whoever gets true has to call endSubnetScan() on every way out, or
// later scans of that address are refused.
bool NearbyDevicesNotifier::beginSubnetScan(const QString& localIp) {
    if (value().runningIps.contains(localIp)) return false;
    NearbyDevicesState next = value();
    next.runningIps.insert(localIp);
    replace(std::move(next));
    return true;
}

void NearbyDevicesNotifier::endSubnetScan(const QString& localIp) {
    NearbyDevicesState next = value();
    next.runningIps.erase(localIp);
    replace(std::move(next));
}

// The co_return makes this a coroutine that is done without waiting, so callers can await it as
// they would the real operation.
QCoro::Task<std::optional<Device>> NearbyDevicesNotifier::requestDevice(QString ip, int port,
                                                                        bool announce) {
    (void)ip;
    (void)port;
    (void)announce;
    co_return std::nullopt;
}

QCoro::Task<> NearbyDevicesNotifier::sayHello(QString ip, int port) {
    (void)ip;
    (void)port;
    co_return;
}

QCoro::Task<> NearbyDevicesNotifier::askBack(QString ip, int port) {
    if (isKnownAddress(ip)) co_return;
    // The notifier may be destroyed while the answer is awaited; the guarded pointer then turns
    // null and the answer is dropped. After the co_await no member may be touched before that
    // check.
    const QPointer<NearbyDevicesNotifier> self(this);
    auto asking = requestDevice(std::move(ip), port, false);
    const std::optional<Device> device = co_await std::move(asking);
    // The device is listed under the address in its own record, not under the `ip` that was asked.
    if (self && device) self->registerDevice(*device);
}

// False means here only that nobody was asked; the device stays listed.
QCoro::Task<bool> NearbyDevicesNotifier::recheckDevice(Device device) {
    (void)device;
    co_return false;
}

QCoro::Task<> NearbyDevicesNotifier::recheckKnownDevices() {
    co_return;
}

void NearbyDevicesNotifier::announceNow() {}

QCoro::Task<> NearbyDevicesNotifier::announceExit() {
    co_return;
}

QCoro::Task<bool> NearbyDevicesNotifier::restartDiscovery() {
    co_return false;
}

QCoro::Task<> NearbyDevicesNotifier::scanFavorites(QList<FavoriteDevice> favorites) {
    (void)favorites;
    co_return;
}

QCoro::Task<bool> NearbyDevicesNotifier::scanIpRange(QStringList excluded, int port,
                                                     QString range) {
    (void)excluded;
    (void)port;
    (void)range;
    co_return false;
}

// Leaves the set of running scans alone, since neither beginSubnetScan() nor endSubnetScan() is
// called.
QCoro::Task<> NearbyDevicesNotifier::scanSubnet(QStringList excluded, QString localIp, int port) {
    (void)excluded;
    (void)localIp;
    (void)port;
    co_return;
}

}  // namespace quendrel
