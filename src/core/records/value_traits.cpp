/*
 * Converts loosely typed JSON into the basic field types, accepting several spellings of a value.
 * Numbers and dates throw ConversionError when nothing fits, while text and booleans always yield
 * some result for valid JSON.
 */
#include "records/value_traits.h"

#include <cmath>

namespace quendrel {

namespace detail {

// Fractions are cut towards zero: 3.9 gives 3 and -3.9 gives -3.
qint64 readWholeNumber(const Json& j) {
    if (j.is_number_integer()) return j.get<qint64>();
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (!std::isfinite(d)) throw ConversionError("not a finite number");
        return static_cast<qint64>(std::trunc(d));
    }
    if (j.is_string()) {
        const QString text = QString::fromStdString(j.get<std::string>()).trimmed();
        bool ok = false;
        // The integer parse comes first because a double cannot hold every whole number above
        // 2^53. Text such as "1e3" fails here and is read as a double below, giving 1000.
        const qint64 whole = text.toLongLong(&ok);
        if (ok) return whole;
        const double d = text.toDouble(&ok);
        if (ok && std::isfinite(d)) return static_cast<qint64>(std::trunc(d));
    }
    throw ConversionError("expected a whole number");
}

}  // namespace detail

QString ValueTraits<QString>::fromJson(const Json& j) {
    if (j.is_string()) return QString::fromStdString(j.get_ref<const std::string&>());
    // Other kinds become their JSON source, so 5 turns into "5" and null into "null".
    return QString::fromStdString(j.dump());
}

bool ValueTraits<bool>::fromJson(const Json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number()) return j.get<double>() != 0;
    // Only the exact lower-case word counts; "True" and "1" both give false.
    if (j.is_string()) return j.get_ref<const std::string&>() == "true";
    return false;
}

double ValueTraits<double>::fromJson(const Json& j) {
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(j.get<std::string>()).trimmed().toDouble(&ok);
        if (ok) return d;
    }
    throw ConversionError("expected a number");
}

QDateTime ValueTraits<QDateTime>::fromJson(const Json& j) {
    if (j.is_string()) {
        if (auto date = parseIsoDate(QString::fromStdString(j.get<std::string>()))) return *date;
        throw ConversionError("not an ISO 8601 date");
    }
    if (j.is_number()) {
        // A bare number is milliseconds since the epoch, with any fraction dropped, and is shown
        // in local time.
        return QDateTime::fromMSecsSinceEpoch(detail::readWholeNumber(j), Qt::LocalTime);
    }
    throw ConversionError("expected a date");
}

}  // namespace quendrel
