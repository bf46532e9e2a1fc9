#pragma once

#include <QString>

#include "core/records/device_info.h"
#include "core/records/register_dto.h"

namespace quendrel {

// What the running server says about itself; fixed when it starts (the port
// once it is bound, as 0 asks the system for a free one).
struct ServerIdentity {
    QString alias;
    QString fingerprint;
    int port = 0;
};

// This device as its answers describe it.
RegisterDto selfDescription(const ServerIdentity& self, const DeviceInfo& info);

}  // namespace quendrel
