#include "net/discovery/multicast_service.h"

#include <algorithm>
#include <vector>

#include <QHostAddress>
#include <QNetworkDatagram>

#include "core/state/logs_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"

namespace quendrel {

namespace {

const QString udp = QStringLiteral("[UDP] ");

}  // namespace

MulticastService::MulticastService(Holders holders, MulticastSocketOptions options, QObject* parent)
    : QObject(parent), m_holders(holders), m_options(options) {}

MulticastService::~MulticastService() = default;

QByteArray MulticastService::buildAnnouncement(bool exit) const {
    const QString fingerprint = m_holders.security.value().certificateHash;
    if (exit) return quendrel::buildAnnouncement(fingerprint, std::nullopt);
    const auto& server = m_holders.server.value();
    const int port = server ? server->port : m_holders.settings.value().port;
    return quendrel::buildAnnouncement(fingerprint, port);
}

quint16 MulticastService::groupPort() const {
    const SettingsState& settings = m_holders.settings.value();
    return static_cast<quint16>(settings.multicastPort.value_or(settings.port));
}

void MulticastService::addLog(const QString& text) const {
    m_holders.logs.addLog(text);
}

void MulticastService::sendAnnouncement(bool exit) {
    const QString group = m_holders.settings.value().multicastGroup;
    const quint16 port = groupPort();
    // One socket per network this device is on, each sending out through its own interface;
    // where none is listed, the one the system picks for the group.
    const QList<QNetworkInterface> interfaces = announcingInterfaces();
    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    for (qsizetype i = 0; i < std::max<qsizetype>(interfaces.size(), 1); ++i) {
        std::unique_ptr<QUdpSocket> socket =
            openSendingSocket(group, m_options, interfaces.isEmpty() ? nullptr : &interfaces[i]);
        if (!socket) break;
        sockets.push_back(std::move(socket));
    }
    if (sockets.empty()) return;
    const QByteArray payload = buildAnnouncement(exit);
    addLog((exit ? QStringLiteral("[UDP] Sending exit announcement to ")
                 : QStringLiteral("[UDP] Announcement of this device to ")) +
           group);
    for (const std::unique_ptr<QUdpSocket>& socket : sockets) {
        if (socket->writeDatagram(payload, QHostAddress(group), port) != payload.size()) {
            addLog(udp + socket->errorString());
        }
    }
}

bool MulticastService::stopListener() {
    if (!m_socket) return false;
    m_socket->close();
    // A receiver of `announced` may stop the listener while the socket is
    // still emitting readyRead.
    m_socket.release()->deleteLater();
    return true;
}

void MulticastService::startListener() {
    const bool restarted = stopListener();
    m_ownFingerprint = m_holders.security.value().certificateHash;
    const QString group = m_holders.settings.value().multicastGroup;
    const quint16 port = groupPort();
    m_socket = openListeningSocket(group, port, m_options);
    if (!m_socket) return;
    addLog(udp + (restarted ? QStringLiteral("Restarting") : QStringLiteral("Starting")) +
           QStringLiteral(" multicast listener on ") + QString::number(port));
    connect(m_socket.get(), &QUdpSocket::readyRead, this, &MulticastService::onDatagrams);
}

void MulticastService::onDatagrams() {
    // A handler below may stop the listener; the socket is then gone.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid()) return;
        handle(datagram.data(), datagram.senderAddress().toString());
    }
}

void MulticastService::handle(const QByteArray& payload, const QString& ip) {
    std::optional<Announcement> announcement;
    try {
        announcement = parseAnnouncement(payload, m_ownFingerprint);
    } catch (const DatagramError& e) {
        addLog(udp + QString::fromUtf8(e.what()));
        return;
    }
    if (!announcement) return;
    if (announcement->exit) {
        addLog(QStringLiteral("[UDP] Exit announcement from ") + ip);
        emit exitAnnounced(ip, *announcement);
    } else {
        addLog(
            QStringLiteral("[UDP] Announcement from %1, port %2").arg(ip).arg(announcement->port));
        emit announced(ip, *announcement);
    }
}

}  // namespace quendrel
