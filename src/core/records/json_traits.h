#pragma once

// How each kind of field value is written to JSON and read back, with the
// lenient conversions of the reading rules. Records and enumerations plug in
// through their own specialisations; a type without one simply has no JSON
// form, so writing a record that holds one does not compile. Kept apart from
// value_traits.h so that only the code that reads or writes JSON parses the
// JSON library.

#include <limits>
#include <optional>
#include <set>
#include <string>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include "core/records/date_time.h"
#include "core/records/json.h"
#include "core/records/ordered_map.h"
#include "core/records/shared.h"
#include "core/util/enum_info.h"

namespace quendrel {

namespace detail {
// A number, or a text holding one, cut to a whole number; ConversionError
// when it is not one or lies outside qint64.
qint64 readWholeNumber(const Json& j);
// Fails on null, where a value that can't be null is required: a text, a
// flag or a name inside a list or map (a record's fields take null as missing).
void requireValue(const Json& j, const char* kind);
}  // namespace detail

template <>
struct JsonTraits<QString> {
    static Json toJson(const QString& v) { return v.toStdString(); }
    static QString fromJson(const Json& j);
};

template <class I>
struct JsonTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static Json toJson(I v) { return v; }
    static I fromJson(const Json& j) {
        const qint64 v = detail::readWholeNumber(j);
        if (v < static_cast<qint64>(std::numeric_limits<I>::min()) ||
            v > static_cast<qint64>(std::numeric_limits<I>::max())) {
            throw ConversionError("number out of range");
        }
        return static_cast<I>(v);
    }
};

template <>
struct JsonTraits<bool> {
    static Json toJson(bool v) { return v; }
    static bool fromJson(const Json& j);
};

template <>
struct JsonTraits<double> {
    static Json toJson(double v) { return v; }
    static double fromJson(const Json& j);
};

template <>
struct JsonTraits<QDateTime> {
    static Json toJson(const QDateTime& v) { return formatIsoDate(v).toStdString(); }
    static QDateTime fromJson(const Json& j);
};

template <JsonEnum E>
struct JsonTraits<E> {
    static Json toJson(E v) { return enumName(v); }
    // Any name that is not a value, or any other JSON type but null, reads as
    // the fallback.
    static E fromJson(const Json& j) {
        if (j.is_string()) {
            if (auto v = enumFromName<E>(j.get_ref<const std::string&>())) return *v;
        }
        detail::requireValue(j, "a name");
        return EnumInfo<E>::fallback;
    }
};

template <class T>
struct JsonTraits<std::optional<T>> {
    static Json toJson(const std::optional<T>& v) {
        return v ? JsonTraits<T>::toJson(*v) : Json(nullptr);
    }
    static std::optional<T> fromJson(const Json& j) {
        if (j.is_null()) return std::nullopt;
        return JsonTraits<T>::fromJson(j);
    }
};

template <class T>
struct JsonTraits<QList<T>> {
    static Json toJson(const QList<T>& v) {
        Json out = Json::array();
        for (const auto& item : v) out.push_back(JsonTraits<T>::toJson(item));
        return out;
    }
    static QList<T> fromJson(const Json& j) {
        if (!j.is_array()) throw ConversionError("expected an array");
        QList<T> out;
        out.reserve(static_cast<qsizetype>(j.size()));
        for (const auto& item : j) out.push_back(JsonTraits<T>::fromJson(item));
        return out;
    }
};

template <>
struct JsonTraits<std::set<QString>> {
    static Json toJson(const std::set<QString>& v) {
        Json out = Json::array();
        for (const auto& item : v) out.push_back(item.toStdString());
        return out;
    }
    static std::set<QString> fromJson(const Json& j) {
        if (!j.is_array()) throw ConversionError("expected an array");
        std::set<QString> out;
        for (const auto& item : j) out.insert(JsonTraits<QString>::fromJson(item));
        return out;
    }
};

template <class V>
struct JsonTraits<OrderedMap<V>> {
    static Json toJson(const OrderedMap<V>& v) {
        Json out = Json::object();
        // The keys are unique already: appended without looking each one up
        // among those before it, which would cost n² for a map of n.
        auto& members = out.get_ref<Json::object_t&>();
        members.reserve(size_t(v.size()));
        for (const auto& [key, value] : v) {
            members.Container::emplace_back(key.toStdString(), JsonTraits<V>::toJson(value));
        }
        return out;
    }
    static OrderedMap<V> fromJson(const Json& j) {
        if (!j.is_object()) throw ConversionError("expected an object");
        OrderedMap<V> out;
        for (auto it = j.begin(); it != j.end(); ++it) {
            out.insert(QString::fromStdString(it.key()), JsonTraits<V>::fromJson(it.value()));
        }
        return out;
    }
};

template <class T>
struct JsonTraits<Shared<T>> {
    static Json toJson(const Shared<T>& v) { return JsonTraits<T>::toJson(*v); }
    static Shared<T> fromJson(const Json& j) { return Shared<T>(JsonTraits<T>::fromJson(j)); }
};

}  // namespace quendrel
