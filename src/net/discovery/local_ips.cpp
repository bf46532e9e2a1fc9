#include "net/discovery/local_ips.h"

#include <algorithm>

#include <QFileInfo>
#include <QNetworkInterface>

namespace quendrel {

namespace {

// Qt's Linux listing reports most wireless adapters as Ethernet; the kernel marks them in sysfs.
bool isWifi(const QNetworkInterface& iface) {
    if (iface.type() == QNetworkInterface::Wifi) return true;
#ifdef Q_OS_LINUX
    return QFileInfo::exists(QStringLiteral("/sys/class/net/%1/wireless").arg(iface.name()));
#else
    return false;
#endif
}

QStringList withoutRepeats(const QStringList& ips) {
    QStringList kept;
    for (const QString& ip : ips) {
        if (!kept.contains(ip)) kept.append(ip);
    }
    return kept;
}

QStringList sortedByRank(QStringList ips, const std::optional<QString>& preferred) {
    const auto rank = [&preferred](const QString& ip) {
        if (preferred && ip == *preferred) return 2;
        return ip.endsWith(QStringLiteral(".1")) ? 0 : 1;
    };
    std::stable_sort(ips.begin(), ips.end(),
                     [&rank](const QString& a, const QString& b) { return rank(a) > rank(b); });
    return ips;
}

}  // namespace

bool isPrivateIPv4(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 value = address.toIPv4Address(&isV4);
    // An IPv4-mapped IPv6 address converts too, but it is no IPv4 address of an interface.
    if (!isV4 || address.protocol() != QAbstractSocket::IPv4Protocol) return false;
    const quint32 first = value >> 24;
    const quint32 second = (value >> 16) & 0xFF;
    if (first == 10) return true;
    if (first == 192 && second == 168) return true;
    return first == 172 && second >= 16 && second <= 31;
}

QStringList orderLocalIps(const QStringList& interfaceIps, const std::optional<QString>& wifiIp) {
    if (!wifiIp) return sortedByRank(interfaceIps, std::nullopt);
    if (interfaceIps.isEmpty()) return {*wifiIp};
    const QStringList all = withoutRepeats(QStringList{*wifiIp} + interfaceIps);
    if (wifiIp->endsWith(QStringLiteral(".1"))) return sortedByRank(all, std::nullopt);
    return sortedByRank(all, wifiIp);
}

QStringList localIpsFrom(const std::vector<InterfaceAddress>& addresses) {
    std::optional<QString> wifiIp;
    QStringList interfaceIps;
    for (const InterfaceAddress& entry : addresses) {
        if (!isPrivateIPv4(entry.address)) continue;
        const QString text = entry.address.toString();
        if (entry.wifi && !wifiIp) wifiIp = text;
        interfaceIps.append(text);
    }
    return orderLocalIps(interfaceIps, wifiIp);
}

std::vector<InterfaceAddress> readInterfaceAddresses() {
    std::vector<InterfaceAddress> addresses;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        const bool wifi = isWifi(iface);
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            addresses.push_back({iface.name(), wifi, entry.ip()});
        }
    }
    return addresses;
}

QStringList getLocalIps() {
    return localIpsFrom(readInterfaceAddresses());
}

}  // namespace quendrel
