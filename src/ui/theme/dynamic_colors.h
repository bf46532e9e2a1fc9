#pragma once

#include <optional>

#include "core/records/device_info.h"

namespace quendrel {

// The system's accent colour as both seeds, when the desktop portal offers
// one (org.freedesktop.appearance accent-color); none otherwise.
std::optional<DynamicColors> getDynamicColors();

}  // namespace quendrel
