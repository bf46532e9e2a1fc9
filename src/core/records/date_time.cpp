/*
 * Turns dates into text and back. formatIsoDate writes a UTC form that has 24 characters for
 * four-digit years; parseIsoDate first tries a quick reader for just that form and falls back to a
 * general pattern for the rest. Failed parses and out-of-range counts come back as an empty
 * optional, not as an exception.
 */
#include "core/records/date_time.h"

#include <cstdio>

#include <QRegularExpression>
#include <QTimeZone>

namespace quendrel {

QString formatIsoDate(const QDateTime& value) {
    // Formatted by hand: the locale-aware formatter costs more than the rest
    // of encoding a record.
    const QDateTime utc = value.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", date.year(),
                  date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec());
    return QString::fromLatin1(text);
}

namespace {

// The form formatIsoDate writes, "2026-01-31T12:34:56.789Z", read without the general pattern:
// a long stored history is read at every start. None when the text has another form.
std::optional<QDateTime> parseWrittenForm(const QString& text) {
    if (text.size() != 24) return std::nullopt;
    static constexpr const char shape[] = "dddd-dd-ddTdd:dd:dd.dddZ";
    for (int i = 0; i < 24; ++i) {
        const QChar c = text[i];
        // isDigit also accepts digits of other scripts; the bound at '9' keeps those out, because
        // number() below subtracts '0'.
        if (shape[i] == 'd' ? !c.isDigit() || c.unicode() > '9' : c != QLatin1Char(shape[i]))
            return std::nullopt;
    }
    const auto number = [&text](int at, int count) {
        int value = 0;
        for (int i = at; i < at + count; ++i) value = value * 10 + (text[i].unicode() - '0');
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    // The shape alone lets month 13 or hour 24 through. An empty result here only sends the text
    // on to the general pattern.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace

std::optional<QDateTime> parseIsoDate(const QString& text) {
    if (auto written = parseWrittenForm(text)) return written;
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-(\d{2})-(\d{2})(?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    int msec = 0;
    // A fraction is cut or padded to three digits: "5" becomes 500 and "123456" becomes 123.
    if (m.hasCaptured(7)) msec = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    // Groups that did not match read as 0, so a date without a time means midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!time.isValid()) return std::nullopt;

    const QString zone = m.captured(8);
    if (zone.isEmpty()) return QDateTime(date, time, Qt::LocalTime);
    if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0) {
        return QDateTime(date, time, Qt::UTC);
    }
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    // "+05:30" becomes "0530", so the offset is 5 * 3600 + 30 * 60 = 19800 seconds; for "+05" the
    // minutes are empty and count as 0.
    const QString digits = QString(zone).remove(QLatin1Char(':')).mid(1);
    const int offset = sign * (digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60);
    // Local time is UTC plus the offset, so the offset is subtracted: 12:00 at +05:30 becomes
    // 06:30 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

std::optional<QDateTime> dateFromEpochMSecs(qint64 msecs) {
    static const qint64 earliest =
        QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    static const qint64 latest =
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
    if (msecs < earliest || msecs > latest) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
}

QString formatDateText(const QDateTime& value) {
    // Only a UTC date gets the "Z"; the text shows the date's own time, without conversion.
    const bool utc = value.timeSpec() == Qt::UTC;
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
           (utc ? QStringLiteral("Z") : QString());
}

}  // namespace quendrel
