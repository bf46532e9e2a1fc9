#pragma once

#include <QDateTime>
#include <QString>

#include "core/records/record.h"

namespace quendrel {

// One line of the in-app log.
struct LogEntry {
    QDateTime timestamp;  // local time when the line was added
    QString log;

    static constexpr const char* recordName = "LogEntry";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("timestamp", &LogEntry::timestamp),
            field("log", &LogEntry::log),
        };
        return f;
    }
};

}  // namespace quendrel
