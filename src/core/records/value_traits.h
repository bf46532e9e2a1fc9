/*
 * Gives each field type one traits struct with three operations: toText, equal and hash.
 * Containers and optionals call the traits of their element type, so support for a nested type is
 * put together at compile time. Within a type, equal and hash must look at the same properties, or
 * equal values could land in different hash buckets. The text forms are meant for reading: strings
 * are not quoted, so they cannot be parsed back reliably.
 */
#pragma once

// How each kind of field value is shown in a text form, compared and hashed.
// Records and enumerations plug in through their own specialisations. The
// JSON form of a value is in records/json_traits.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "core/records/date_time.h"
#include "core/records/ordered_map.h"
#include "core/util/enum_info.h"

namespace quendrel {

// Mixes one value into a running hash. The result depends on order, so folding a then b normally
// differs from b then a. With seed 0 and value 1 the shifts add nothing and the result is
// 0x9e3779b97f4a7c16.
inline size_t hashCombine(size_t seed, size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Declared but not defined, so using a type without a specialisation fails at compile time. The
// second parameter exists for enable_if conditions, as in the integer case below.
template <class T, class Enable = void>
struct ValueTraits;

template <>
struct ValueTraits<QString> {
    static QString toText(const QString& v) { return v; }
    // Copies of one text share their data; that case needs no comparison.
    static bool equal(const QString& a, const QString& b) {
        // The size check is needed because two strings can start at the same address and have
        // different lengths. If the shortcut does not apply, the contents are compared.
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    }
    static size_t hash(const QString& v) { return qHash(v); }
};

// Covers every built-in integer type at once. Leaving out bool keeps it to its own specialisation,
// which prints words instead of 1 and 0.
template <class I>
struct ValueTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static QString toText(I v) { return QString::number(v); }
    static bool equal(I a, I b) { return a == b; }
    static size_t hash(I v) { return std::hash<I>{}(v); }
};

template <>
struct ValueTraits<bool> {
    static QString toText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static bool equal(bool a, bool b) { return a == b; }
    static size_t hash(bool v) { return v ? 1 : 0; }
};

template <>
struct ValueTraits<double> {
    // Uses Qt's default of six significant digits, so 1234567.0 reads "1.23457e+06". Equality and
    // hash work on the full value.
    static QString toText(double v) { return QString::number(v); }
    // Plain floating-point comparison: NaN is not equal even to itself, while 0.0 and -0.0 are
    // equal.
    static bool equal(double a, double b) { return a == b; }
    static size_t hash(double v) { return std::hash<double>{}(v); }
};

template <>
struct ValueTraits<QDateTime> {
    static QString toText(const QDateTime& v) { return formatDateText(v); }
    // Same instant and same kind (UTC or local).
    static bool equal(const QDateTime& a, const QDateTime& b) {
        return a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch() &&
               (a.timeSpec() == Qt::UTC) == (b.timeSpec() == Qt::UTC);
    }
    static size_t hash(const QDateTime& v) {
        // Mixes in the UTC flag because equality checks it too: the same instant in UTC and in
        // local time are two different values.
        return hashCombine(std::hash<qint64>{}(v.toMSecsSinceEpoch()), v.timeSpec() == Qt::UTC);
    }
};

// Byte contents never appear in a text form: only their length does.
template <>
struct ValueTraits<QByteArray> {
    static QString toText(const QByteArray& v) { return QString::number(v.size()); }
    static bool equal(const QByteArray& a, const QByteArray& b) { return a == b; }
    static size_t hash(const QByteArray& v) { return qHash(v); }
};

template <>
struct ValueTraits<QColor> {
    static QString toText(const QColor& v) {
        // Pads to eight hex digits in the order alpha, red, green, blue, so opaque red reads
        // "Color(0xffff0000)".
        return QStringLiteral("Color(0x%1)").arg(v.rgba(), 8, 16, QLatin1Char('0'));
    }
    // Compares the 8-bit channels, so the same colour given as RGB or as HSV can be equal, which
    // QColor's own comparison would deny.
    static bool equal(const QColor& a, const QColor& b) { return a.rgba() == b.rgba(); }
    static size_t hash(const QColor& v) { return std::hash<quint32>{}(v.rgba()); }
};

template <DescribedEnum E>
struct ValueTraits<E> {
    static QString toText(E v) { return enumText(v); }
    static bool equal(E a, E b) { return a == b; }
    static size_t hash(E v) { return std::hash<int>{}(static_cast<int>(v)); }
};

template <class T>
struct ValueTraits<std::optional<T>> {
    static QString toText(const std::optional<T>& v) {
        return v ? ValueTraits<T>::toText(*v) : QStringLiteral("null");
    }
    static bool equal(const std::optional<T>& a, const std::optional<T>& b) {
        if (a.has_value() != b.has_value()) return false;
        // Both sides are known to agree on having a value here, so checking one is enough before
        // both are read.
        return !a || ValueTraits<T>::equal(*a, *b);
    }
    static size_t hash(const std::optional<T>& v) {
        // A present value is mixed with seed 1, so a contained 0 does not hash to the 0 that
        // stands for an empty optional.
        return v ? hashCombine(1, ValueTraits<T>::hash(*v)) : 0;
    }
};

template <class T>
struct ValueTraits<QList<T>> {
    static QString toText(const QList<T>& v) {
        QStringList parts;
        for (const auto& item : v) parts << ValueTraits<T>::toText(item);
        return QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    // Order matters: (1, 2) and (2, 1) are different lists, and the hash folds the items in the
    // same order.
    static bool equal(const QList<T>& a, const QList<T>& b) {
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!ValueTraits<T>::equal(a[i], b[i])) return false;
        }
        return true;
    }
    static size_t hash(const QList<T>& v) {
        size_t h = 0;
        for (const auto& item : v) h = hashCombine(h, ValueTraits<T>::hash(item));
        return h;
    }
};

template <>
struct ValueTraits<std::set<QString>> {
    static QString toText(const std::set<QString>& v) {
        QStringList parts(v.begin(), v.end());
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    static bool equal(const std::set<QString>& a, const std::set<QString>& b) { return a == b; }
    static size_t hash(const std::set<QString>& v) {
        size_t h = 0;
        // A set iterates in sorted order, so equal sets feed their items in the same sequence
        // however they were filled.
        for (const auto& item : v) h = hashCombine(h, qHash(item));
        return h;
    }
};

template <class V>
struct ValueTraits<OrderedMap<V>> {
    static QString toText(const OrderedMap<V>& v) {
        QStringList parts;
        for (const auto& [key, value] : v) {
            parts << key + QLatin1String(": ") + ValueTraits<V>::toText(value);
        }
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    // Maps compare by their keys and the values under them, whatever the order.
    static bool equal(const OrderedMap<V>& a, const OrderedMap<V>& b) {
        return OrderedMap<V>::equal(
            a, b, [](const V& x, const V& y) { return ValueTraits<V>::equal(x, y); });
    }
    // Order-independent, to agree with equality.
    static size_t hash(const OrderedMap<V>& v) {
        // Adding the entry hashes makes their order irrelevant, and unsigned overflow simply
        // wraps. Key and value are mixed together first, so swapping the values of two keys
        // normally changes the sum.
        size_t h = 0;
        for (const auto& [key, value] : v)
            h += hashCombine(qHash(key), ValueTraits<V>::hash(value));
        return h;
    }
};

// So that a holder of a map (the send sessions) can tell whether a new value changes anything.
template <class V>
bool operator==(const OrderedMap<V>& a, const OrderedMap<V>& b) {
    return ValueTraits<OrderedMap<V>>::equal(a, b);
}

// Handles to live objects (a server, a cancel token, an answer channel)
// compare by identity and show their address.
template <class T>
struct ValueTraits<std::shared_ptr<T>> {
    // The pointed-to type must provide a `handleName`. The address is printed in hex without
    // padding.
    static QString toText(const std::shared_ptr<T>& v) {
        if (!v) return QStringLiteral("null");
        return QStringLiteral("Instance of %1@0x%2")
            .arg(QLatin1String(T::handleName))
            .arg(reinterpret_cast<quintptr>(v.get()), 0, 16);
    }
    static bool equal(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) { return a == b; }
    // Hashes the address, matching equality: two separate objects differ even if their contents
    // are alike, and all null handles are equal.
    static size_t hash(const std::shared_ptr<T>& v) { return std::hash<const void*>{}(v.get()); }
};

}  // namespace quendrel
