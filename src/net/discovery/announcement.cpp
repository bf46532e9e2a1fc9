/*
 * Writes and reads the text of an announcement datagram, its fields joined by '|': bytes that are
 * no UTF-8 throw, while readable text of no use here gives none.
 */
#include "net/discovery/announcement.h"

#include <QStringDecoder>
#include <QStringList>

namespace quendrel {

namespace {

constexpr QChar separator = u'|';
constexpr QStringView exitWord = u"exit";

std::optional<int> readPort(QStringView text) {
    // At most five digits, 99999, so toInt cannot overflow; the range check below refuses 65536
    // and up.
    if (text.isEmpty() || text.size() > 5) return std::nullopt;
    // toInt alone would also take a sign, as in "+80".
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
    }
    const int port = text.toInt();
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

}  // namespace

QByteArray buildAnnouncement(QStringView fingerprint, std::optional<int> port) {
    const QString last = port ? QString::number(*port) : exitWord.toString();
    return (QLatin1String(announcementVersion) + separator + fingerprint.toString() + separator +
            last)
        .toUtf8();
}

std::optional<Announcement> parseAnnouncement(QByteArrayView payload, QStringView ownFingerprint) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(payload);
    if (decoder.hasError()) throw DatagramError("the announcement is not UTF-8 text");

    // The parts are views into text, so the fingerprint is copied out before text goes.
    const QList<QStringView> parts = QStringView(text).split(separator);
    if (parts.size() < 3) return std::nullopt;
    // The first letter alone is compared: "F11" passes as "F10" does.
    if (!parts[0].startsWith(u'F')) return std::nullopt;
    if (parts[1] == ownFingerprint) return std::nullopt;

    Announcement announcement{.fingerprint = parts[1].toString()};
    if (parts[2] == exitWord) {
        announcement.exit = true;
        return announcement;
    }
    const std::optional<int> port = readPort(parts[2]);
    if (!port) return std::nullopt;
    announcement.port = *port;
    return announcement;
}

}  // namespace quendrel
