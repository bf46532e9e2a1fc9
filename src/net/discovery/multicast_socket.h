#pragma once

#include <memory>

#include <QList>
#include <QNetworkInterface>
#include <QString>
#include <QUdpSocket>

namespace quendrel {

// The facts about a network interface that decide whether the group is
// joined on it.
struct InterfaceFacts {
    QString name;
    bool up = false;
    bool loopback = false;
    bool canMulticast = false;
    bool hasIpv4 = false;
    // One of this device's local addresses: a private IPv4 one.
    bool hasLocalIpv4 = false;
};

InterfaceFacts interfaceFacts(const QNetworkInterface& iface);

// Interfaces that are down, cannot multicast or have no IPv4 address
// cannot carry the group; loopback would only hear this device.
bool carriesMulticast(const InterfaceFacts& facts);

// Announcements go out on every interface that carries multicast and holds
// one of this device's local addresses, not only on the one the routing
// table picks for the group: that may be a VPN holding the default route,
// which would carry them away from the local network.
bool announcesOn(const InterfaceFacts& facts);
QList<QNetworkInterface> announcingInterfaces();

struct MulticastSocketOptions {
    // Off, so a device does not hear itself; on only where several devices
    // share one host, as in tests.
    bool loopback = false;
};

// Bound to 0.0.0.0 on `port` with address reuse, time-to-live 1, and the
// group joined on every interface that carries multicast. A join refused on
// one interface is logged and the others still work. None (logged on
// "Multicast") when the group is no IPv4 multicast address or the port
// cannot be bound.
std::unique_ptr<QUdpSocket> openListeningSocket(const QString& group, quint16 port,
                                                const MulticastSocketOptions& options);

// A socket on any free port for one send to `group`, out through `via` when
// given (else where the system sends the group); it joins nothing. None, as
// above, when the group is no IPv4 multicast address.
std::unique_ptr<QUdpSocket> openSendingSocket(const QString& group,
                                              const MulticastSocketOptions& options,
                                              const QNetworkInterface* via = nullptr);

}  // namespace quendrel
