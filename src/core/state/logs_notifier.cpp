#include "core/state/logs_notifier.h"

#include <QDateTime>

#include "core/log/local_clock.h"
#include "core/log/printable_text.h"

namespace quendrel {

LogsNotifier::LogsNotifier(QObject* parent) : QObject(parent) {}

void LogsNotifier::addLog(const QString& text) {
    const QString line = printableText(cutText(text, maxEntryLength));
    m_logger.info(line);
    // Changed in place: a copy of every line for each new one cost more than the line itself.
    // A watcher holding the old list keeps it as it was.
    m_entries.append(LogEntry{LocalClock::now(), line});
    if (m_entries.size() > maxEntries) m_entries.remove(0, m_entries.size() - maxEntries);
    emit changed();
}

void LogsNotifier::clearLogs() {
    if (m_entries.isEmpty()) return;
    m_entries = {};
    emit changed();
}

}  // namespace quendrel
