#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QRectF>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/enums.h"
#include "core/records/history_entry.h"

namespace quendrel {

class DialogService;
class Gallery;
class ReceiveHistoryNotifier;
class SettingsNotifier;
class ShareSheet;

// What the Inbox's actions need from around them; the view model fills it, tests script it.
struct InboxActionContext {
    SettingsNotifier* settings = nullptr;
    ReceiveHistoryNotifier* history = nullptr;
    Gallery* gallery = nullptr;
    DialogService* dialogs = nullptr;
    ShareSheet* shareSheet = nullptr;
    // Whether the Inbox tab is still shown (checked after every wait, before any snack bar or
    // dialog). Unset: always shown.
    std::function<bool()> tabShown;
    // The platform's save-as dialog (suggested name) and folder picker (confirm text); none on
    // cancel. Unset: the real dialogs below.
    std::function<QCoro::Task<std::optional<QString>>(QString)> pickSaveLocation;
    std::function<QCoro::Task<std::optional<QString>>(QString)> pickFolder;
    // The phone save-to sheet; none when dismissed. Unset: counts as dismissed.
    std::function<QCoro::Task<std::optional<SaveToResult>>()> saveToSheet;
    // Opens a file or folder with its default application. Unset: QDesktopServices::openUrl.
    std::function<void(QString)> openPath;
    // Unset: `gallery`'s own.
    std::function<void()> openGalleryApp;
};

// Desktop: pickSaveLocation, copy (replacing), "Saved to <folder name>" with Open; phone: the
// save-to sheet and the gallery, with the fixed English texts of the gallery's failure kinds.
// With deleteSaved on, the entry is removed after a save.
QCoro::Task<> saveHistoryEntry(InboxActionContext context, HistoryEntry entry);

// `entries`: the selected entries in selection order. Calls `exitSelectionMode` once the save
// went ahead; a cancelled folder picker, overwrite question or save-to sheet leaves selection
// mode on.
QCoro::Task<> saveSelectedEntries(InboxActionContext context, QList<HistoryEntry> entries,
                                  std::function<void()> exitSelectionMode);

// Shares one file anchored at `anchor`; errors become an error snack bar (when the tab is shown).
QCoro::Task<> shareHistoryEntry(InboxActionContext context, HistoryEntry entry, QRectF anchor);

// Shares the selection; exitSelectionMode only when shared, or on error (then the error snack
// bar).
QCoro::Task<> shareSelectedEntries(InboxActionContext context, QList<HistoryEntry> entries,
                                   QRectF anchor, std::function<void()> exitSelectionMode);

// Without asking: removes the entry and its file, then "Deleted permanently".
QCoro::Task<> deleteHistoryEntry(InboxActionContext context, HistoryEntry entry);

// Asks first; on yes removes them all, says how many, then exitSelectionMode.
QCoro::Task<> deleteSelectedEntries(InboxActionContext context, QList<HistoryEntry> entries,
                                    std::function<void()> exitSelectionMode);

// The system's save-as dialog with `suggestedName` (no start folder, no type filter) and its
// folder picker with `confirmText` on the accept button (the desktop portal's where the
// desktop offers one); none when cancelled. Foreground/background events are held back while
// they are open.
QCoro::Task<std::optional<QString>> pickSaveLocation(QString suggestedName);
QCoro::Task<std::optional<QString>> pickFolder(QString confirmText);

}  // namespace quendrel
