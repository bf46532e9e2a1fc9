#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "core/log/log_level.h"
#include "core/log/log_record.h"

namespace quendrel {

// A named source of log records. It holds only its name, so creating one
// where it is needed (`Logger log{"Server"};`) costs no more than the string.
class Logger {
public:
    explicit Logger(QString name) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }

    // Whether a record at `level` would reach the listener; lets callers skip
    // building costly messages.
    bool isLoggable(LogLevel level) const;

    void fine(const QString& message) const;
    void info(const QString& message) const;
    void warning(const QString& message, std::optional<QString> error = std::nullopt,
                 std::optional<QString> stackTrace = std::nullopt) const;
    void severe(const QString& message, std::optional<QString> error = std::nullopt,
                std::optional<QString> stackTrace = std::nullopt) const;
    void log(LogLevel level, const QString& message, std::optional<QString> error = std::nullopt,
             std::optional<QString> stackTrace = std::nullopt) const;

private:
    QString m_name;
};

// Process-wide: the level every logger filters against. INFO until set.
LogLevel rootLogLevel();
void setRootLogLevel(LogLevel level);

// Process-wide: the one receiver of every record that passes the root
// level. printLogRecord until replaced; an empty function drops records.
using LogListener = std::function<void(const LogRecord&)>;
LogListener setLogListener(LogListener listener);  // returns the previous one

// Sends qDebug/qInfo/qWarning/qCritical/qFatal through the logger "Qt".
// Returns the handler that was installed before.
QtMessageHandler routeQtMessagesToLog();

// Start-up: root level ALL with "-v" or "--verbose" among the arguments,
// else INFO; records go to standard output and Qt's messages join them.
void configureLogging(const QStringList& arguments);

}  // namespace quendrel
