#pragma once

namespace quendrel {

// A record passes when its value is at least the root level's value.
enum class LogLevel : int {
    all = 0,
    fine = 500,
    info = 800,
    warning = 900,
    severe = 1000,
};

constexpr int logLevelValue(LogLevel level) {
    return static_cast<int>(level);
}

constexpr const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::all:
            return "ALL";
        case LogLevel::fine:
            return "FINE";
        case LogLevel::info:
            return "INFO";
        case LogLevel::warning:
            return "WARNING";
        case LogLevel::severe:
            return "SEVERE";
    }
    return "?";  // only reachable through a cast from a bare number
}

}  // namespace quendrel
