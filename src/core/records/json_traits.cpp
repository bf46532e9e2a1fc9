/*
 * Reads single JSON values leniently into texts, flags, numbers and dates. The whole-number reader
 * is shared: integral fields narrow its result to their own type, and dates take it as epoch
 * milliseconds. Failures leave as ConversionError, which the record reader catches to add the
 * field's name.
 */
#include "core/records/json_traits.h"

#include <cmath>
#include <limits>
#include <string>

namespace quendrel {

namespace detail {

namespace {

// 2^63, the first whole number past qint64. A double equal to -2^63 may be
// a number just past the range rounded in, so both ends are refused.
constexpr double wholeNumberLimit = 9223372036854775808.0;

// Cuts toward zero, so 3.9 gives 3 and -3.9 gives -3. The range is checked before the cast,
// because casting a double that does not fit is undefined behaviour.
qint64 wholeNumberFromDouble(double d) {
    if (!std::isfinite(d)) throw ConversionError("not a finite number");
    const double whole = std::trunc(d);
    if (whole <= -wholeNumberLimit || whole >= wholeNumberLimit) {
        throw ConversionError("number out of range");
    }
    return static_cast<qint64>(whole);
}

}  // namespace

qint64 readWholeNumber(const Json& j) {
    // Must come before the is_number_integer test, which also holds for unsigned values: a number
    // above the qint64 maximum would come out of get<qint64> negative.
    if (j.is_number_unsigned()) {
        const auto v = j.get<quint64>();
        if (v > static_cast<quint64>(std::numeric_limits<qint64>::max())) {
            throw ConversionError("number out of range");
        }
        return static_cast<qint64>(v);
    }
    if (j.is_number_integer()) return j.get<qint64>();
    if (j.is_number_float()) return wholeNumberFromDouble(j.get<double>());
    if (j.is_string()) {
        const QString text = QString::fromStdString(j.get<std::string>()).trimmed();
        bool ok = false;
        // Tried before the double so that long digits stay exact: "9007199254740993" would lose
        // its last digit as a double. The second try takes forms such as "1e3", read as 1000.
        const qint64 whole = text.toLongLong(&ok);
        if (ok) return whole;
        const double d = text.toDouble(&ok);
        if (ok) return wholeNumberFromDouble(d);
    }
    throw ConversionError("expected a whole number");
}

void requireValue(const Json& j, const char* kind) {
    if (j.is_null()) throw ConversionError(std::string("expected ") + kind + ", got null");
}

}  // namespace detail

QString JsonTraits<QString>::fromJson(const Json& j) {
    if (j.is_string()) return QString::fromStdString(j.get_ref<const std::string&>());
    detail::requireValue(j, "a text");
    // Other types become their JSON text, so the number 42 reads as "42".
    return QString::fromStdString(j.dump());
}

bool JsonTraits<bool>::fromJson(const Json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number()) return j.get<double>() != 0;
    // The match is exact: "TRUE" and "1" both read as false. Arrays and objects end up false as
    // well.
    if (j.is_string()) return j.get_ref<const std::string&>() == "true";
    detail::requireValue(j, "true or false");
    return false;
}

double JsonTraits<double>::fromJson(const Json& j) {
    double d = 0;
    bool ok = j.is_number();
    if (ok) {
        d = j.get<double>();
    } else if (j.is_string()) {
        d = QString::fromStdString(j.get<std::string>()).trimmed().toDouble(&ok);
    }
    if (!ok) throw ConversionError("expected a number");
    if (!std::isfinite(d)) throw ConversionError("not a finite number");
    return d;
}

QDateTime JsonTraits<QDateTime>::fromJson(const Json& j) {
    if (j.is_string()) {
        if (auto date = parseIsoDate(QString::fromStdString(j.get<std::string>()))) return *date;
        throw ConversionError("not an ISO 8601 date");
    }
    if (j.is_number()) {
        if (auto date = dateFromEpochMSecs(detail::readWholeNumber(j))) return *date;
        throw ConversionError("date out of range");
    }
    throw ConversionError("expected a date");
}

}  // namespace quendrel
