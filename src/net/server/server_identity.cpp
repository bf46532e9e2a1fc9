/*
 * Combines the identity's alias, fingerprint and port with the device's model and type, reading
 * the port afresh at each call.
 */
#include "net/server/server_identity.h"

namespace quendrel {

RegisterDto selfDescription(const ServerIdentity& self, const DeviceInfo& info) {
    return RegisterDto{
        .alias = self.alias,
        .deviceModel = info.deviceModel,
        .deviceType = info.deviceType,
        .fingerprint = self.fingerprint,
        .port = self.port,
        .version = QString::fromLatin1(protocolVersion),
    };
}

}  // namespace quendrel
