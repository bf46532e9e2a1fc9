#pragma once

#include <optional>

#include <QString>

#include "core/records/device_info.h"
#include "core/state/state_container.h"
#include "core/store/persistence_service.h"

namespace quendrel::testing {

// What every container a test or a test program makes starts from: its store, a device of this
// model and type, and a system without accent colours. The rest is the caller's.
inline ContainerOverrides baseOverrides(PersistenceService& persistence, const QString& deviceModel,
                                        DeviceType deviceType = DeviceType::linux) {
    ContainerOverrides o;
    o.persistence = &persistence;
    o.deviceRawInfo = DeviceInfo{.deviceType = deviceType, .deviceModel = deviceModel};
    o.dynamicColors = std::optional<DynamicColors>{};
    return o;
}

}  // namespace quendrel::testing
