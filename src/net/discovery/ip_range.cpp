/*
 * Converts IPv4 addresses between dotted text and numbers, so that parseIpRange can compare a
 * range's ends and addressesInRange can count from one to the other.
 */
#include "net/discovery/ip_range.h"

#include "core/log/logger.h"

namespace quendrel {

namespace {

std::optional<qint64> decimal(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

std::optional<quint32> ipToInt(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char('.'));
    if (pieces.size() < 4) return std::nullopt;
    // Unsigned arithmetic wraps, so any piece carries into the bytes above it.
    quint64 value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::optional<qint64> piece = decimal(pieces[i]);
        if (!piece) return std::nullopt;
        // The pieces 0, 0, 1, 256 give 1 × 256 + 256 = 512, the same number as 0, 0, 2, 0.
        value = value * 256 + quint64(*piece);
    }
    return quint32(value);
}

QString intToIp(quint32 value) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value >> 24)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

std::optional<IpRange> parseIpRange(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('-'));
    // ipToInt would ignore a fifth piece, so the start's count is checked here.
    if (parts.size() != 2 || parts[0].split(QLatin1Char('.')).size() != 4) return std::nullopt;
    const std::optional<quint32> start = ipToInt(parts[0].trimmed());
    if (!start) return std::nullopt;
    const QString second = parts[1].trimmed();
    std::optional<quint32> end;
    if (second.contains(QLatin1Char('.'))) {
        end = ipToInt(second);
    } else if (const std::optional<qint64> last = decimal(second)) {
        // The start's upper three bytes stay; an n of 20 gives the last byte 20, and 300 gives 300
        // - 256 = 44.
        end = (*start & 0xFFFFFF00u) | (quint32(*last) & 0xFFu);
    }
    if (!end || *end < *start) return std::nullopt;
    return IpRange{*start, *end};
}

QStringList addressesInRange(const IpRange& range) {
    // Checked before the reserve, so a huge range allocates nothing; exactly 65536 addresses still
    // pass.
    if (range.size() > maxScannedRangeSize) {
        Logger(QStringLiteral("NetworkScanner"))
            .warning(QStringLiteral("Address range %1-%2 holds %3 addresses, more than the %4 "
                                    "a scan asks; it is not scanned")
                         .arg(intToIp(range.start), intToIp(range.end))
                         .arg(range.size())
                         .arg(maxScannedRangeSize));
        return {};
    }
    QStringList addresses;
    addresses.reserve(qsizetype(range.size()));
    // The counter is 64 bits wide: in 32 bits, a range ending at 4294967295 would wrap to 0 and
    // never pass its end.
    for (quint64 value = range.start; value <= range.end; ++value) {
        addresses.append(intToIp(quint32(value)));
    }
    return addresses;
}

}  // namespace quendrel
