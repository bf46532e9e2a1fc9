#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quendrel {

// An inclusive range of IPv4 addresses as numbers, most significant byte first; start <= end.
struct IpRange {
    quint32 start = 0;
    quint32 end = 0;

    quint64 size() const { return quint64(end) - start + 1; }
    bool operator==(const IpRange&) const = default;
};

// Asking every address of a larger range would take hours and open connections to a whole
// network that is not the user's own.
inline constexpr quint64 maxScannedRangeSize = 65536;

// The four dotted decimal pieces combined as piece1 × 2^24 + piece2 × 2^16 + piece3 × 2^8 +
// piece4, modulo 2^32; a piece above 255 carries into the next byte. Pieces past the fourth
// are not read. None when fewer than four pieces are integers.
std::optional<quint32> ipToInt(const QString& text);

// The dotted decimal text of the four bytes, most significant first.
QString intToIp(quint32 value);

// "a.b.c.d-e.f.g.h", or "a.b.c.d-n" where n replaces the last byte (modulo 256); blanks around
// either side are allowed. None when the text is no such range or its end lies below its start.
std::optional<IpRange> parseIpRange(const QString& text);

// Every address of the range, ascending. A range of more than maxScannedRangeSize addresses is
// refused with a log line and gives none.
QStringList addressesInRange(const IpRange& range);

}  // namespace quendrel
