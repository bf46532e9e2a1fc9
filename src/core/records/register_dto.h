#pragma once

#include <optional>

#include <QString>

#include "core/records/device.h"
#include "core/records/enums.h"
#include "core/records/record.h"

namespace quendrel {

inline constexpr const char* protocolVersion = "F10";

// What a device says about itself in "hello", "info" and pairing messages.
struct RegisterDto {
    QString alias;
    std::optional<QString> deviceModel;
    std::optional<DeviceType> deviceType;
    QString fingerprint;
    std::optional<int> port;
    QString version = QString::fromLatin1(protocolVersion);

    static constexpr const char* recordName = "RegisterDto";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("alias", &RegisterDto::alias),
            field("deviceModel", &RegisterDto::deviceModel),
            field("deviceType", &RegisterDto::deviceType),
            field("fingerprint", &RegisterDto::fingerprint),
            field("port", &RegisterDto::port),
            field("version", &RegisterDto::version),
        };
        return f;
    }
};

// The device behind a description, reached at `ip`; `fallbackPort` stands in
// when the description names no port.
Device deviceFromRegisterDto(const RegisterDto& dto, const QString& ip, int fallbackPort);

}  // namespace quendrel
