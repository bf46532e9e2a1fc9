#include "net/discovery/multicast_socket.h"

#include <QHostAddress>
#include <QVariant>

#include "core/log/logger.h"
#include "net/discovery/local_ips.h"

namespace quendrel {

namespace {

const Logger& multicastLog() {
    static const Logger log(QStringLiteral("Multicast"));
    return log;
}

void failed(const QString& error) {
    multicastLog().warning(QStringLiteral("Failed to listeing socket"), error);
}

std::unique_ptr<QUdpSocket> bound(quint16 port, const MulticastSocketOptions& options) {
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(QHostAddress(QHostAddress::AnyIPv4), port,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        failed(socket->errorString());
        return nullptr;
    }
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, options.loopback ? 1 : 0);
    return socket;
}

// A unicast address would send announcements to one host instead of the segment.
bool isIpv4Group(const QHostAddress& address, const QString& group) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol && address.isMulticast()) return true;
    failed(QStringLiteral("not an IPv4 multicast group: ") + group);
    return false;
}

}  // namespace

InterfaceFacts interfaceFacts(const QNetworkInterface& iface) {
    const auto flags = iface.flags();
    InterfaceFacts facts{
        .name = iface.name(),
        .up = flags.testFlag(QNetworkInterface::IsUp),
        .loopback = flags.testFlag(QNetworkInterface::IsLoopBack),
        .canMulticast = flags.testFlag(QNetworkInterface::CanMulticast),
    };
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
        if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
        facts.hasIpv4 = true;
        if (isPrivateIPv4(entry.ip())) facts.hasLocalIpv4 = true;
    }
    return facts;
}

bool carriesMulticast(const InterfaceFacts& facts) {
    return facts.up && !facts.loopback && facts.canMulticast && facts.hasIpv4;
}

bool announcesOn(const InterfaceFacts& facts) {
    return carriesMulticast(facts) && facts.hasLocalIpv4;
}

QList<QNetworkInterface> announcingInterfaces() {
    QList<QNetworkInterface> out;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (announcesOn(interfaceFacts(iface))) out.push_back(iface);
    }
    return out;
}

std::unique_ptr<QUdpSocket> openListeningSocket(const QString& group, quint16 port,
                                                const MulticastSocketOptions& options) {
    const QHostAddress address(group);
    if (!isIpv4Group(address, group)) return nullptr;
    auto socket = bound(port, options);
    if (!socket) return nullptr;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!carriesMulticast(interfaceFacts(iface))) continue;
        if (!socket->joinMulticastGroup(address, iface)) {
            multicastLog().warning(
                QStringLiteral("Failed to join %1 on %2").arg(group, iface.name()),
                socket->errorString());
        }
    }
    return socket;
}

std::unique_ptr<QUdpSocket> openSendingSocket(const QString& group,
                                              const MulticastSocketOptions& options,
                                              const QNetworkInterface* via) {
    if (!isIpv4Group(QHostAddress(group), group)) return nullptr;
    auto socket = bound(0, options);
    if (socket && via) socket->setMulticastInterface(*via);
    return socket;
}

}  // namespace quendrel
