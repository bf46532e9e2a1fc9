#pragma once

#include <optional>

#include "core/util/enum_info.h"

namespace quendrel {

enum class Platform { linux, windows, macos, android, ios };

template <>
struct EnumInfo<Platform> {
    static constexpr const char* typeName = "Platform";
    static constexpr std::array names{"linux", "windows", "macos", "android", "ios"};
};

// The system the build runs on, unless a test has put another in its place.
Platform checkPlatform();
void overridePlatform(std::optional<Platform> platform);

bool isDesktop(Platform platform = checkPlatform());
bool isMobile(Platform platform = checkPlatform());

}  // namespace quendrel
