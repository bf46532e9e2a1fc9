/*
 * Turns records into JSON and back by walking their field lists, one JsonTraits conversion per
 * field. The JsonTraits specialisation at the end leads nested records, also those inside lists
 * and maps, back into the same two functions. Reading stops at the first bad field with a
 * RecordReadError.
 */
#pragma once

// The JSON mapping and the reading rules of records, from their field
// lists. Included by the code that encodes or decodes records; record.h
// only declares these, so that the rest of the code never parses the JSON
// library.

#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "core/records/json_traits.h"
#include "core/records/record.h"

namespace quendrel {

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

}  // namespace detail

template <Record T>
Json toJson(const T& record) {
    Json out = Json::object();
    detail::forEachField(T::fields(), [&](const auto& f) {
        using V = std::remove_cvref_t<decltype(record.*(f.member))>;
        // An empty optional is written as null rather than left out; reading treats the two alike.
        out[f.name] = JsonTraits<V>::toJson(record.*(f.member));
    });
    return out;
}

template <Record T>
T fromJson(const Json& json) {
    if (!json.is_object()) {
        throw RecordReadError(QStringLiteral("%1 must be read from a JSON object")
                                  .arg(QLatin1String(T::recordName))
                                  .toStdString());
    }
    T record{};
    detail::forEachField(T::fields(), [&](const auto& f) {
        using V = std::remove_cvref_t<decltype(record.*(f.member))>;
        const auto it = json.find(f.name);
        if (it == json.end() || it->is_null()) {
            // The declared fallback wins even for an optional field, so null then gives the
            // fallback and not nullopt. A member initialiser in the struct does not count as a
            // fallback: RegisterDto gives version a value, yet a text without that key fails with
            // "Parameter version is missing."
            if (f.fallback) {
                record.*(f.member) = *f.fallback;
            } else if constexpr (detail::IsOptional<V>::value) {
                record.*(f.member) = std::nullopt;
            } else {
                throw RecordReadError(std::string("Parameter ") + f.name + " is missing.");
            }
            // Leaves only the lambda; the walk goes on with the next field.
            return;
        }
        try {
            record.*(f.member) = JsonTraits<V>::fromJson(*it);
        } catch (const ConversionError& e) {
            throw RecordReadError(std::string("Parameter ") + f.name + " is invalid: " + e.what());
        }
    });
    return record;
}

template <Record T>
std::string toJsonText(const T& record) {
    return toJson(record).dump();
}

template <Record T>
T fromJsonText(std::string_view text) {
    // Malformed text and a wrong field both surface as RecordReadError, so callers need to catch
    // just one type.
    return fromJson<T>(parseJson(text));
}

template <Record T>
struct JsonTraits<T> {
    static Json toJson(const T& v) { return quendrel::toJson(v); }
    static T fromJson(const Json& j) {
        if (!j.is_object()) throw ConversionError("expected an object");
        try {
            return quendrel::fromJson<T>(j);
        } catch (const RecordReadError& e) {
            // Changed to ConversionError so that the enclosing record's reader catches it and puts
            // its own key in front, as in "Parameter outer is invalid: Parameter inner is
            // missing."
            throw ConversionError(e.what());
        }
    }
};

}  // namespace quendrel
