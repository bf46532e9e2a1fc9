#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>

#include <QString>

namespace quendrel {

// Specialised once per enumeration: its type name for the text form and the
// value names in declaration order. Enumerations that have a JSON form also
// name the value that an unknown name reads as (`fallback`).
template <class E>
struct EnumInfo;

template <class E>
concept DescribedEnum = std::is_enum_v<E> && requires {
    { EnumInfo<E>::typeName } -> std::convertible_to<const char*>;
    EnumInfo<E>::names;
};

template <class E>
concept JsonEnum = DescribedEnum<E> && requires {
    { EnumInfo<E>::fallback } -> std::convertible_to<E>;
};

template <DescribedEnum E>
constexpr const char* enumName(E value) {
    return EnumInfo<E>::names[static_cast<std::size_t>(value)];
}

// "DeviceType.windows"
template <DescribedEnum E>
QString enumText(E value) {
    return QLatin1String(EnumInfo<E>::typeName) + QLatin1Char('.') + QLatin1String(enumName(value));
}

// Case-sensitive lookup of a value name.
template <DescribedEnum E>
std::optional<E> enumFromName(std::string_view name) {
    const auto& names = EnumInfo<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == names[i]) return static_cast<E>(i);
    }
    return std::nullopt;
}

template <DescribedEnum E>
constexpr std::size_t enumCount() {
    return EnumInfo<E>::names.size();
}

}  // namespace quendrel
