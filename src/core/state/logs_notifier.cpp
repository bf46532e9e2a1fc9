#include "state/logs_notifier.h"

#include <QDateTime>

#include "log/printable_text.h"

namespace quendrel {

LogsNotifier::LogsNotifier(QObject* parent) : QObject(parent) {}

void LogsNotifier::addLog(const QString& text) {
    const QString line = printableText(cutText(text, maxEntryLength));
    logger_.info(line);
    // Built aside and swapped in, so the value never holds more than maxEntries.
    QList<LogEntry> next = entries_;
    next.append(LogEntry{QDateTime::currentDateTime(), line});
    if (next.size() > maxEntries) next.remove(0, next.size() - maxEntries);
    entries_ = std::move(next);
    emit changed();
}

void LogsNotifier::clearLogs() {
    if (entries_.isEmpty()) return;
    entries_ = {};
    emit changed();
}

}  // namespace quendrel
