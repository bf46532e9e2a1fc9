/*
 * Describes a device as a plain record whose fields() pairs each member with its name for generic
 * record code.
 */
#pragma once

#include <optional>

#include <QString>

#include "core/records/enums.h"
#include "core/records/record.h"

namespace quendrel {

// A device this system knows, as it sees it.
struct Device {
    QString ip;
    int port = 0;
    QString fingerprint;
    QString alias;
    std::optional<QString> deviceModel;
    DeviceType deviceType = DeviceType::unknown;

    static constexpr const char* recordName = "Device";
    static const auto& fields() {
        // Built once, on the first call; a member missing from this list is unknown to code that
        // goes through fields().
        static const auto f = std::tuple{
            field("ip", &Device::ip),
            field("port", &Device::port),
            field("fingerprint", &Device::fingerprint),
            field("alias", &Device::alias),
            field("deviceModel", &Device::deviceModel),
            field("deviceType", &Device::deviceType),
        };
        return f;
    }
};

}  // namespace quendrel
