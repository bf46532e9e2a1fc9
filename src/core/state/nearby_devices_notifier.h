#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/records/device.h"
#include "core/records/favorite_device.h"
#include "core/records/nearby_devices_state.h"
#include "core/state/holder.h"

namespace quendrel {

class LogsNotifier;

// The devices reachable right now, keyed by the address each was found at.
// Every change reads the current value and replaces it, so changes from
// scans, announcements and server handlers that run side by side are never
// lost. The network layer derives the real notifier; the asking and
// announcing operations of this base find nothing and send nothing, so the
// core and the interface run without a network.
class NearbyDevicesNotifier : public Holder<NearbyDevicesState> {
    Q_OBJECT
public:
    // Devices listed at once: two whole /24 networks. Anybody on the network
    // can describe devices, so the list has a bound; a device beyond it is
    // not listed until others leave.
    static constexpr qsizetype maxDevices = 512;
    // A device's alias and model are cut to this many characters: more than
    // a tile shows, and a peer's words cost memory in every copy.
    static constexpr qsizetype maxTextLength = 128;

    explicit NearbyDevicesNotifier(LogsNotifier& logs, QObject* parent = nullptr);

    // Adds the device, or updates the one with its fingerprint (which moves
    // when it shows up at another address). No two entries share a
    // fingerprint; an equal device changes nothing. A new device is dropped
    // while maxDevices are listed.
    void registerDevice(const Device& device);
    void unregisterDevice(const QString& ip);
    // Drops the device at `ip` only while it is the one with `fingerprint`:
    // anybody may send an exit in the name of an address.
    void unregisterDeviceWithFingerprint(const QString& ip, const QString& fingerprint);
    bool isKnownAddress(const QString& ip) const;
    void setScanning(bool scanning);
    // The devices go; the running subnet scans and the scanning flag stay.
    void clearNearbyDevices();
    // Marks the subnet scan of a local address as running; false when one
    // runs already.
    bool beginSubnetScan(const QString& localIp);
    void endSubnetScan(const QString& localIp);

    // Asks ip:port who is there; the answer is not registered, but a paired
    // device takes the address it was found at.
    virtual QCoro::Task<std::optional<Device>> requestDevice(QString ip, int port, bool announce);
    // Answers an announcement from ip:port with this device's description.
    virtual QCoro::Task<> sayHello(QString ip, int port);
    // Asks back a device that asked this one with the announce flag, unless
    // it is known at `ip` already, and lists it when it answers. The
    // network's registry tries again for a while when nobody answers.
    virtual QCoro::Task<> askBack(QString ip, int port);
    // True when the device still answers at its address; else it is dropped.
    virtual QCoro::Task<bool> recheckDevice(Device device);
    // Asks every registered device again, dropping those that do not answer.
    virtual QCoro::Task<> recheckKnownDevices();

    virtual void announceNow();
    virtual QCoro::Task<> announceExit();
    // Reopens the multicast listener and re-announces; false (listener
    // closed) when multicast discovery is off.
    virtual QCoro::Task<bool> restartDiscovery();

    virtual QCoro::Task<> scanFavorites(QList<FavoriteDevice> favorites);
    // True when the range was valid and at least one address was asked.
    virtual QCoro::Task<bool> scanIpRange(QStringList excluded, int port, QString range);
    virtual QCoro::Task<> scanSubnet(QStringList excluded, QString localIp, int port);

protected:
    void addLog(const QString& text) const;

private:
    LogsNotifier& m_logs;
};

}  // namespace quendrel
