#pragma once

#include <optional>

#include <QColor>
#include <QString>

#include "core/records/enums.h"
#include "core/records/record.h"

namespace quendrel {

// This device, as start-up reads it.
struct DeviceInfo {
    DeviceType deviceType = DeviceType::unknown;
    QString deviceModel;
    std::optional<int> androidSdkInt;  // none outside Android

    static constexpr const char* recordName = "DeviceInfo";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("deviceType", &DeviceInfo::deviceType),
            field("deviceModel", &DeviceInfo::deviceModel),
            field("androidSdkInt", &DeviceInfo::androidSdkInt),
        };
        return f;
    }
};

// The system's accent colours for the light and the dark theme, when the
// system has any; the theme derives its two schemes from them.
struct DynamicColors {
    QColor light;
    QColor dark;

    static constexpr const char* recordName = "DynamicColors";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("light", &DynamicColors::light),
            field("dark", &DynamicColors::dark),
        };
        return f;
    }
};

enum class HomeTab { inbox, send, devices };

template <>
struct EnumInfo<HomeTab> {
    static constexpr const char* typeName = "HomeTab";
    static constexpr std::array names{"inbox", "send", "devices"};
};

}  // namespace quendrel
