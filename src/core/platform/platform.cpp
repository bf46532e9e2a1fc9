/*
 * Tells which platform the program should behave as: the one fixed at compile time, or an override
 * held for the whole process.
 */
#include "core/platform/platform.h"

#include <QtGlobal>

namespace quendrel {

namespace {

std::optional<Platform>& platformOverride() {
    static std::optional<Platform> value;
    return value;
}

constexpr Platform buildPlatform() {
#if defined(Q_OS_WIN)
    return Platform::windows;
#elif defined(Q_OS_ANDROID)
    return Platform::android;
#elif defined(Q_OS_IOS)
    return Platform::ios;
#elif defined(Q_OS_MACOS)
    return Platform::macos;
#else
    // Any system not named above counts as linux.
    return Platform::linux;
#endif
}

}  // namespace

Platform checkPlatform() {
    return platformOverride().value_or(buildPlatform());
}

void overridePlatform(std::optional<Platform> platform) {
    // Passing none brings the build's own platform back.
    platformOverride() = platform;
}

bool isDesktop(Platform platform) {
    return platform == Platform::linux || platform == Platform::windows ||
           platform == Platform::macos;
}

// The complement of isDesktop, so a platform added to the enum counts as mobile until it is listed
// there.
bool isMobile(Platform platform) {
    return !isDesktop(platform);
}

}  // namespace quendrel
