#include "core/log/log_printer.h"

#include <cstdio>
#include <ctime>

#include "core/log/printable_text.h"

namespace quendrel {

QString formatLogTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // floor, not a cast: times before 1970 keep a non-negative fraction.
    const auto wholeSeconds = floor<seconds>(time);
    const auto micros = duration_cast<microseconds>(time - wholeSeconds).count();
    const std::time_t t = system_clock::to_time_t(wholeSeconds);
    std::tm local{};
    localtime_r(&t, &local);

    QString text = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                     local.tm_sec, static_cast<int>(micros / 1000));
    if (micros % 1000 != 0) text += QString::asprintf("%03d", static_cast<int>(micros % 1000));
    return text;
}

QString formatLogLevel(LogLevel level) {
    return (QLatin1Char('[') + QLatin1String(logLevelName(level)) + QLatin1Char(']'))
        .rightJustified(9, QLatin1Char(' '));
}

QStringList formatLogRecord(const LogRecord& record) {
    QStringList lines;
    lines.append(formatLogTime(record.time) + QLatin1Char(' ') + formatLogLevel(record.level) +
                 QStringLiteral(" [") + record.loggerName + QStringLiteral("] ") +
                 printableText(record.message));
    // Errors often carry a peer's text too; a stack trace is ours, line by line.
    if (record.error) lines.append(printableText(*record.error));
    if (record.stackTrace) lines.append(*record.stackTrace);
    return lines;
}

void printLogRecord(const LogRecord& record) {
    for (const QString& line : formatLogRecord(record)) {
        QByteArray bytes = line.toUtf8();
        // Stack traces often end with their own line break; don't add a blank line.
        if (!bytes.endsWith('\n')) bytes.append('\n');
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    }
}

}  // namespace quendrel
