/*
 * Filters log records by one process-wide level and hands those that pass to one process-wide
 * listener. Each logging call, and each message Qt reports once the handler is installed, ends in
 * Logger::log, which checks the level, stamps the time and calls the listener directly on the
 * calling thread. The level and the listener are shared by all loggers, so changing either affects
 * loggers that already exist.
 */
#include "core/log/logger.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "core/log/log_printer.h"

namespace quendrel {

namespace {

// Atomic because Qt may report messages from its own worker threads.
std::atomic<int> rootLevelValue{logLevelValue(LogLevel::info)};

// Built on first use, so a record logged while other static objects are being set up still finds
// printLogRecord. The reference lets setLogListener swap the function in place.
LogListener& rootListener() {
    static LogListener listener = printLogRecord;
    return listener;
}

// Fatal messages become severe, which printLogRecord flushes at once; Qt aborts the program after
// the handler returns, so buffered text would be lost.
LogLevel levelOf(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return LogLevel::fine;
        case QtInfoMsg:
            return LogLevel::info;
        case QtWarningMsg:
            return LogLevel::warning;
        case QtCriticalMsg:
        case QtFatalMsg:
            return LogLevel::severe;
    }
    // Reached only by a value outside the listed enumerators.
    return LogLevel::warning;
}

void handleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    static const Logger logger{QStringLiteral("Qt")};
    // Messages from a named category keep the name so their origin stays visible.
    const bool namedCategory = context.category && std::strcmp(context.category, "default") != 0;
    // A warning "x" in category "qt.network" is logged as "qt.network: x"; in "default", or
    // without a category, it stays "x".
    logger.log(levelOf(type),
               namedCategory ? QString::fromUtf8(context.category) + QStringLiteral(": ") + message
                             : message);
}

}  // namespace

bool Logger::isLoggable(LogLevel level) const {
    return logLevelValue(level) >= rootLevelValue.load(std::memory_order_relaxed);
}

void Logger::fine(const QString& message) const {
    log(LogLevel::fine, message);
}

void Logger::info(const QString& message) const {
    log(LogLevel::info, message);
}

void Logger::warning(const QString& message, std::optional<QString> error,
                     std::optional<QString> stackTrace) const {
    log(LogLevel::warning, message, std::move(error), std::move(stackTrace));
}

void Logger::severe(const QString& message, std::optional<QString> error,
                    std::optional<QString> stackTrace) const {
    log(LogLevel::severe, message, std::move(error), std::move(stackTrace));
}

void Logger::log(LogLevel level, const QString& message, std::optional<QString> error,
                 std::optional<QString> stackTrace) const {
    if (!isLoggable(level)) return;
    const LogListener& listener = rootListener();
    if (!listener) return;
    // The time is taken here, after the filter, so rejected records cost no clock call or copies.
    listener(LogRecord{level, message, m_name, std::chrono::system_clock::now(), std::move(error),
                       std::move(stackTrace)});
}

LogLevel rootLogLevel() {
    return static_cast<LogLevel>(rootLevelValue.load(std::memory_order_relaxed));
}

void setRootLogLevel(LogLevel level) {
    rootLevelValue.store(logLevelValue(level), std::memory_order_relaxed);
}

LogListener setLogListener(LogListener listener) {
    return std::exchange(rootListener(), std::move(listener));
}

QtMessageHandler routeQtMessagesToLog() {
    return qInstallMessageHandler(handleQtMessage);
}

void configureLogging(const QStringList& arguments) {
    const bool verbose =
        arguments.contains(QStringLiteral("-v")) || arguments.contains(QStringLiteral("--verbose"));
    // The level is set before Qt's messages are routed, so the first of them already meets the
    // chosen filter.
    setRootLogLevel(verbose ? LogLevel::all : LogLevel::info);
    setLogListener(printLogRecord);
    routeQtMessagesToLog();
}

}  // namespace quendrel
