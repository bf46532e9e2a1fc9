#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "log/logger.h"
#include "records/log_entry.h"

namespace quendrel {

// The log shown inside the app: the most recent lines, oldest first.
class LogsNotifier : public QObject {
    Q_OBJECT

public:
    // Older lines are dropped beyond this, so a long session cannot grow the list unbounded.
    static constexpr qsizetype maxEntries = 300;

    explicit LogsNotifier(QObject* parent = nullptr);

    const QList<LogEntry>& value() const { return entries_; }

    // Also logs the text at INFO on "Network".
    void addLog(const QString& text);
    void clearLogs();

signals:
    void changed();

private:
    Logger logger_{QStringLiteral("Network")};
    QList<LogEntry> entries_;
};

}  // namespace quendrel
