#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "core/locale/app_locale.h"
#include "core/records/history_entry.h"

namespace quendrel {

// The timestamp in local time, as the locale writes a numeric date and an hour and minute
// ("3/5/2024 7:08 AM", "5.3.2024 07:08"), joined by a blank. Empty for an invalid timestamp.
QString formatHistoryTimestamp(const QDateTime& timestamp, AppLocale locale);

// "1.0 MB • 3/5/2024 7:08 AM", prefixed with "alias • " when an alias is given; in the app's
// current locale.
QString historyEntrySubtitle(const HistoryEntry& entry, const std::optional<QString>& alias);

// Where the received file of an entry lies: the receive folder joined with its name, which may
// hold sub-folders. Empty when the name would lead out of the folder, so that nothing outside it
// is opened, copied or shared.
QString receivedFilePath(const QString& uploadPath, const QString& fileName);

}  // namespace quendrel
