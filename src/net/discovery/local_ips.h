#pragma once

#include <optional>
#include <vector>

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include "core/records/network_state.h"

namespace quendrel {

// One address of one of this machine's network interfaces, as the system lists it.
struct InterfaceAddress {
    QString interfaceName;
    bool wifi = false;
    QHostAddress address;
};

// 10/8, 172.16/12 and 192.168/16 only: loopback, link-local, public and IPv6 addresses are
// no local network a peer could be found on.
bool isPrivateIPv4(const QHostAddress& address);

// The preferred address first: the Wi-Fi one unless it ends in ".1" (most often a router or a
// host-only adapter), then the other addresses in the interfaces' order, those ending in ".1"
// last. Without a Wi-Fi address nothing is removed, not even a repeat.
QStringList orderLocalIps(const QStringList& interfaceIps, const std::optional<QString>& wifiIp);

// This machine's private IPv4 addresses in the order above, from the interfaces' addresses in
// the system's listing order. The Wi-Fi address is the first private IPv4 address of the first
// Wi-Fi interface.
QStringList localIpsFrom(const std::vector<InterfaceAddress>& addresses);

// The addresses of the interfaces that are up, in the system's listing order; loopback
// interfaces are left out.
std::vector<InterfaceAddress> readInterfaceAddresses();

// localIpsFrom over what the system lists now.
QStringList getLocalIps();

}  // namespace quendrel
