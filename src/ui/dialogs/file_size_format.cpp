#include "dialogs/file_size_format.h"

namespace quendrel {

namespace {

constexpr qint64 kib = 1024;
constexpr qint64 mib = kib * 1024;
constexpr qint64 gib = mib * 1024;

// bytes / unit with one decimal, in integers: the quotient by a power of two is exact in a
// double too, so this is the same rounding, without the doubt about binary fractions.
QString withOneDecimal(qint64 bytes, qint64 unit) {
    const qint64 whole = bytes / unit;
    const qint64 rest = bytes % unit;
    const qint64 tenths = whole * 10 + (rest * 10 + unit / 2) / unit;
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

}  // namespace

QString formatFileSize(qint64 bytes) {
    if (bytes < kib) return QStringLiteral("%1 B").arg(bytes);
    if (bytes < mib) return QStringLiteral("%1 KB").arg((bytes + kib / 2) / kib);
    if (bytes < gib) return withOneDecimal(bytes, mib) + QStringLiteral(" MB");
    return withOneDecimal(bytes, gib) + QStringLiteral(" GB");
}

}  // namespace quendrel
