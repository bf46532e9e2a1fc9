#pragma once

#include <chrono>
#include <optional>

#include <QString>

#include "core/log/log_level.h"

namespace quendrel {

// One message on its way from a logger to the root listener.
struct LogRecord {
    LogLevel level = LogLevel::info;
    QString message;
    QString loggerName;
    // system_clock rather than QDateTime: the printed time shows microseconds.
    std::chrono::system_clock::time_point time;
    std::optional<QString> error;
    std::optional<QString> stackTrace;
};

}  // namespace quendrel
