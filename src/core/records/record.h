#pragma once

// One way of declaring a record: a plain struct with value semantics that
// names itself (`recordName`) and lists its fields in declaration order
// (`fields()`). From that list come the JSON mapping and the reading rules
// (records/record_json.h), the text form, equality, hashing and copies with
// changes.

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include <QString>

#include "core/records/json.h"
#include "core/records/value_traits.h"

namespace quendrel {

template <class Owner, class T>
struct Field {
    const char* name;
    T Owner::*member;
    std::optional<T> fallback;  // taken when the key is missing or null
    bool inText = true;
    bool redacted = false;  // a secret: the text form shows "<redacted>"

    Field withDefault(T value) const {
        Field copy = *this;
        copy.fallback = std::move(value);
        return copy;
    }
    Field hiddenInText() const {
        Field copy = *this;
        copy.inText = false;
        return copy;
    }
    Field redactedInText() const {
        Field copy = *this;
        copy.redacted = true;
        return copy;
    }
};

template <class Owner, class T>
Field<Owner, T> field(const char* name, T Owner::*member) {
    return Field<Owner, T>{name, member, std::nullopt, true, false};
}

template <class T>
concept Record = requires {
    { T::recordName } -> std::convertible_to<const char*>;
    T::fields();
};

namespace detail {

template <class Tuple, class Fn>
void forEachField(const Tuple& fields, Fn&& fn) {
    std::apply([&](const auto&... f) { (fn(f), ...); }, fields);
}

}  // namespace detail

template <Record T>
QString toString(const T& record) {
    QString out = QLatin1String(T::recordName) + QLatin1Char('(');
    bool first = true;
    detail::forEachField(T::fields(), [&](const auto& f) {
        if (!f.inText) return;
        using V = std::remove_cvref_t<decltype(record.*(f.member))>;
        if (!first) out += QLatin1String(", ");
        first = false;
        out += QLatin1String(f.name) + QLatin1String(": ") +
               (f.redacted ? QStringLiteral("<redacted>")
                           : ValueTraits<V>::toText(record.*(f.member)));
    });
    return out + QLatin1Char(')');
}

template <Record T>
bool operator==(const T& a, const T& b) {
    bool equal = true;
    detail::forEachField(T::fields(), [&](const auto& f) {
        using V = std::remove_cvref_t<decltype(a.*(f.member))>;
        equal = equal && ValueTraits<V>::equal(a.*(f.member), b.*(f.member));
    });
    return equal;
}

template <Record T>
size_t qHash(const T& record, size_t seed = 0) {
    size_t h = seed;
    detail::forEachField(T::fields(), [&](const auto& f) {
        using V = std::remove_cvref_t<decltype(record.*(f.member))>;
        h = hashCombine(h, ValueTraits<V>::hash(record.*(f.member)));
    });
    return h;
}

// A copy with one field changed; chain calls to change several. For a
// nullable field, passing std::nullopt clears it; not calling keeps it.
template <Record T, class V, class A>
T with(T record, V T::*member, A&& value) {
    record.*member = std::forward<A>(value);
    return record;
}

// The JSON form of a record and its compact text, as sent on the wire and
// stored in lists. Defined in records/record_json.h, which every file that
// encodes or decodes a record includes.
template <Record T>
Json toJson(const T& record);
template <Record T>
T fromJson(const Json& json);
template <Record T>
std::string toJsonText(const T& record);
template <Record T>
T fromJsonText(std::string_view text);

template <Record T>
struct ValueTraits<T> {
    static QString toText(const T& v) { return quendrel::toString(v); }
    static bool equal(const T& a, const T& b) { return a == b; }
    static size_t hash(const T& v) { return qHash(v); }
};

}  // namespace quendrel

template <quendrel::Record T>
struct std::hash<T> {
    size_t operator()(const T& v) const { return quendrel::qHash(v); }
};
