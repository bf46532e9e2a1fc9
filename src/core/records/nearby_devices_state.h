#pragma once

#include <set>

#include <QString>

#include "core/records/device.h"
#include "core/records/ordered_map.h"
#include "core/records/record.h"

namespace quendrel {

// The registry of devices found nearby, keyed by the address they were found at.
struct NearbyDevicesState {
    std::set<QString> runningIps;
    OrderedMap<Device> devices;
    bool scanningNow = false;

    static constexpr const char* recordName = "NearbyDevicesState";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("runningIps", &NearbyDevicesState::runningIps),
            field("devices", &NearbyDevicesState::devices),
            field("scanningNow", &NearbyDevicesState::scanningNow),
        };
        return f;
    }
};

}  // namespace quendrel
