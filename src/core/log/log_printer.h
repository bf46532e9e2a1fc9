#pragma once

#include <chrono>

#include <QString>
#include <QStringList>

#include "core/log/log_level.h"
#include "core/log/log_record.h"

namespace quendrel {

// "2026-12-16 06:07:20.123" in local time, with three more digits
// ("...20.123456") only when the microseconds within the millisecond are
// not zero.
QString formatLogTime(std::chrono::system_clock::time_point time);

// "[INFO]" padded on the left to 9 characters: "   [INFO]".
QString formatLogLevel(LogLevel level);

// The record's lines as printed: "<time> <level> [<logger>] <message>",
// then the error's text, then the stack trace's text, each when present.
QStringList formatLogRecord(const LogRecord& record);

// The default root listener: formatLogRecord to standard output. A warning or worse is
// flushed at once; other lines go out with flushStandardOutputSoon.
void printLogRecord(const LogRecord& record);

// Flushes standard output when the event loop of the main thread next has nothing left to
// do, so that the lines of one turn of the loop go out in one write rather than one each;
// at once when called from another thread or before an application exists. Whoever waits
// for a line sees it before the program sleeps.
void flushStandardOutputSoon();

}  // namespace quendrel
