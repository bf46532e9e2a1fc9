#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "core/log/logger.h"
#include "core/records/log_entry.h"

namespace quendrel {

// The log shown inside the app: the most recent lines, oldest first.
class LogsNotifier : public QObject {
    Q_OBJECT

public:
    // Older lines are dropped beyond this, so a long session cannot grow the list unbounded.
    static constexpr qsizetype maxEntries = 300;
    // A line is cut beyond this many characters: peers put aliases and file
    // names into lines, and a screenful is all the log page shows of one.
    static constexpr qsizetype maxEntryLength = 2000;

    explicit LogsNotifier(QObject* parent = nullptr);

    const QList<LogEntry>& value() const { return m_entries; }

    // Also logs the text at INFO on "Network". The text is cut to
    // maxEntryLength and its control characters are written out, so that a
    // peer's text can neither hold memory nor forge lines.
    void addLog(const QString& text);
    void clearLogs();

signals:
    void changed();

private:
    Logger m_logger{QStringLiteral("Network")};
    QList<LogEntry> m_entries;
};

}  // namespace quendrel
