#pragma once

#include <vector>

#include <QStringList>

#include "core/log/logger.h"

namespace quendrel::testing {

// Every record of the diagnostic log while it lives.
class LogCapture {
public:
    LogCapture()
        : m_previous(setLogListener([this](const LogRecord& r) { m_records.push_back(r); })) {}
    ~LogCapture() { setLogListener(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages of `logger` at `level`, in order.
    QStringList of(const QString& logger, LogLevel level) const {
        QStringList lines;
        for (const LogRecord& r : m_records) {
            if (r.loggerName == logger && r.level == level) lines << r.message;
        }
        return lines;
    }
    const std::vector<LogRecord>& records() const { return m_records; }

private:
    std::vector<LogRecord> m_records;
    LogListener m_previous;
};

}  // namespace quendrel::testing
