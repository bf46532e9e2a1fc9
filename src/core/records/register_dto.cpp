/*
 * Builds a Device from a peer's description, with the address given by the caller; a missing
 * device type becomes unknown.
 */
#include "core/records/register_dto.h"

namespace quendrel {

Device deviceFromRegisterDto(const RegisterDto& dto, const QString& ip, int fallbackPort) {
    return Device{
        .ip = ip,
        .port = dto.port.value_or(fallbackPort),
        .fingerprint = dto.fingerprint,
        .alias = dto.alias,
        .deviceModel = dto.deviceModel,
        .deviceType = dto.deviceType.value_or(DeviceType::unknown),
    };
}

}  // namespace quendrel
