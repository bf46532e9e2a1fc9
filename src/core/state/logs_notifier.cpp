#include "state/logs_notifier.h"

#include <QDateTime>

#include "log/printable_text.h"

namespace quendrel {

LogsNotifier::LogsNotifier(QObject* parent) : QObject(parent) {}

void LogsNotifier::addLog(const QString& text) {
    const QString line = printableText(cutText(text, maxEntryLength));
    logger_.info(line);
    // Changed in place: a copy of every line for each new one cost more than the line itself.
    // A watcher holding the old list keeps it as it was.
    entries_.append(LogEntry{QDateTime::currentDateTime(), line});
    if (entries_.size() > maxEntries) entries_.remove(0, entries_.size() - maxEntries);
    emit changed();
}

void LogsNotifier::clearLogs() {
    if (entries_.isEmpty()) return;
    entries_ = {};
    emit changed();
}

}  // namespace quendrel
