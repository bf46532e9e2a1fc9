#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

namespace quendrel {

// "2024-03-05T07:08:09.123Z": the instant in UTC with milliseconds.
QString formatIsoDate(const QDateTime& value);

// ISO 8601 with or without a time ("T" or a blank between), with or without
// a fraction, with "Z", an offset or nothing (local time). A text with "Z"
// or an offset gives a UTC date.
std::optional<QDateTime> parseIsoDate(const QString& text);

// A count of milliseconds since the epoch as a local date; none outside the
// years 1 to 9999, which the JSON form writes in four digits.
std::optional<QDateTime> dateFromEpochMSecs(qint64 msecs);

// The text form of a date inside a record's text form.
QString formatDateText(const QDateTime& value);

}  // namespace quendrel
