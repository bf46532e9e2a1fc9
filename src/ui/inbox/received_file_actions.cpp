/*
 * Carries out what the user does with received files: saving, sharing and deleting, for one entry
 * or a selection. Saving splits by platform: on desktop a destination is picked and the file
 * copied, elsewhere a save-to sheet is asked and the file goes to the gallery. The actions are
 * coroutines that take their context and entries by value, so both live in the coroutine frame
 * across the waits. Source paths come from receivedFile(), which refuses names outside the receive
 * folder. After a save, entries leave the history only if deleteSaved is on and their own copy
 * succeeded.
 */
#include "ui/inbox/received_file_actions.h"

#include <stdexcept>

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include "core/log/logger.h"
#include "core/platform/dialog_service.h"
#include "core/platform/gallery.h"
#include "core/platform/lifecycle_suppression.h"
#include "core/platform/platform.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "translations.h"
#include "ui/inbox/file_copy.h"
#include "ui/inbox/history_subtitle.h"
#include "ui/inbox/save_destination.h"
#include "ui/inbox/share_sheet.h"

namespace quendrel {

namespace {

// Built on first use, so it does not depend on the order in which static objects are set up.
const Logger& log() {
    static const Logger logger(QStringLiteral("Inbox"));
    return logger;
}

// A history entry whose name would lead out of the receive folder.
class OutsideReceiveFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Asked again for each message, because the user can leave the tab while a dialog, a share or a
// gallery call is awaited.
bool tabShown(const InboxActionContext& context) {
    return !context.tabShown || context.tabShown();
}

// With no dialog service or with the tab hidden, the text is dropped, not kept for later; the
// action that called this goes on unchanged.
void showInfo(const InboxActionContext& context, const QString& text,
              std::optional<DialogService::SnackBarAction> action = {}) {
    if (context.dialogs && tabShown(context)) context.dialogs->showInfoSnackBar(text, action);
}

void showError(const InboxActionContext& context, const QString& text) {
    if (context.dialogs && tabShown(context)) context.dialogs->showErrorSnackBar(text);
}

// The received file of `entry`, inside the receive folder; throws OutsideReceiveFolderError
// otherwise.
QString receivedFile(const InboxActionContext& context, const HistoryEntry& entry) {
    // An empty path is how a refused name arrives here. Throwing lets the callers handle it on the
    // same path as a failed copy or share; saveToGallery() catches this type by name, the others
    // catch it as std::exception.
    const QString path = receivedFilePath(context.settings->value().uploadPath, entry.fileName);
    if (path.isEmpty()) {
        throw OutsideReceiveFolderError(QStringLiteral("%1 is not inside the receive folder")
                                            .arg(entry.fileName)
                                            .toStdString());
    }
    return path;
}

bool deleteSaved(const InboxActionContext& context) {
    return context.settings->value().deleteSaved;
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// The last part of the folder's path; the path itself for a root, which has none.
QString folderName(const QString& folder) {
    // cleanPath() removes a trailing slash, which would otherwise leave an empty file name:
    // "/data/Docs/" becomes "/data/Docs" and gives "Docs", while "/" stays "/" and is shown as it
    // is.
    const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    return name.isEmpty() ? QDir::toNativeSeparators(folder) : name;
}

// A failure is only logged, since this runs from a snack bar button after the save itself has
// finished.
void openWithDefaultApp(const QString& path) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        log().warning(QStringLiteral("Nothing opened %1").arg(path));
    }
}

// "Open" on a snack bar: the folder itself, which every system's file manager takes.
DialogService::SnackBarAction openSavedFolderAction(const InboxActionContext& context,
                                                    const QString& folder) {
    // The opener and the folder are copied into the action, because the button can be pressed
    // after the coroutine has ended and its context is gone.
    std::function<void(QString)> open = context.openPath;
    if (!open) open = openWithDefaultApp;
    return {.label = currentTranslations().actions().open(),
            .onPressed = [open, folder] { open(folder); }};
}

DialogService::SnackBarAction openGalleryAction(const InboxActionContext& context) {
    std::function<void()> open = context.openGalleryApp;
    // Only the pointer is copied into the action, so the gallery object must outlive the snack
    // bar. When openGalleryApp is unset the pointer is used without a test, so one of the two must
    // be there.
    Gallery* gallery = context.gallery;
    return {.label = currentTranslations().actions().open(), .onPressed = [open, gallery] {
                // The button handler has no caller that could deal with an error, so an exception
                // ends here as a warning.
                try {
                    if (open) {
                        open();
                    } else {
                        gallery->openGalleryApp();
                    }
                } catch (const std::exception& e) {
                    log().warning(QStringLiteral("The gallery app did not open"),
                                  QString::fromUtf8(e.what()));
                }
            }};
}

bool goesToGallery(FileType type) {
    return type == FileType::image || type == FileType::video;
}

// The gallery's own failures have fixed English texts.
QString galleryFailureText(GalleryErrorKind kind) {
    // There is no default label, so a compiler that checks enum switches can point out a newly
    // added kind. An unexpected kind breaks out to the general text below, which also covers a
    // value outside the enum.
    switch (kind) {
        case GalleryErrorKind::accessDenied:
            return QStringLiteral("Permission to access the gallery is denied.");
        case GalleryErrorKind::notEnoughSpace:
            return QStringLiteral("Not enough space for storage.");
        case GalleryErrorKind::unsupportedFormat:
            return QStringLiteral("Unsupported file formats.");
        case GalleryErrorKind::unexpected:
            break;
    }
    return QStringLiteral("An unexpected error has occurred.");
}

// Stores an image or a video of the receive folder in the gallery's album.
QCoro::Task<> putInGallery(InboxActionContext context, HistoryEntry entry) {
    // The path check comes first, so a refused name throws before the gallery is touched.
    const QString path = receivedFile(context, entry);
    Gallery& gallery = *context.gallery;
    // Whatever is not a video is stored as an image, so callers must test goesToGallery() first;
    // both do.
    if (entry.fileType == FileType::video) {
        auto putting = gallery.putVideoInAlbum(path);
        co_await std::move(putting);
    } else {
        auto putting = gallery.putImageInAlbum(path);
        co_await std::move(putting);
    }
}

// A plain function, not a coroutine: it uses the context reference only until it returns the task.
// The callers keep their own context alive while they await that task.
QCoro::Task<std::optional<SaveToResult>> askSaveTo(const InboxActionContext& context) {
    if (!context.saveToSheet) {
        log().warning(QStringLiteral("There is no save-to sheet to ask"));
        // Gives the caller a task that yields nothing, the same as a dismissed sheet. The lambda
        // captures nothing, so its coroutine does not depend on the lambda object, which is gone
        // after this statement.
        return []() -> QCoro::Task<std::optional<SaveToResult>> { co_return std::nullopt; }();
    }
    return context.saveToSheet();
}

QCoro::Task<std::optional<QString>> askSaveLocation(const InboxActionContext& context,
                                                    QString suggestedName) {
    // A picker set in the context takes the place of the real dialog; the call below reaches the
    // free function of the same name, not the member.
    if (context.pickSaveLocation) return context.pickSaveLocation(std::move(suggestedName));
    return pickSaveLocation(std::move(suggestedName));
}

QCoro::Task<std::optional<QString>> askFolder(const InboxActionContext& context,
                                              QString confirmText) {
    if (context.pickFolder) return context.pickFolder(std::move(confirmText));
    return pickFolder(std::move(confirmText));
}

QCoro::Task<> removeSaved(const InboxActionContext& context, QSet<QString> ids) {
    // The ids are copied into the predicate, so it stays valid for as long as the removal needs
    // it. Being a set, it answers each history entry with one lookup, and ids no longer in the
    // history simply match nothing.
    return context.history->removeEntries(
        [ids](const HistoryEntry& e) { return ids.contains(e.id); });
}

// The callback is optional; an empty std::function would throw when called.
void leaveSelection(const std::function<void()>& exitSelectionMode) {
    if (exitSelectionMode) exitSelectionMode();
}

QCoro::Task<> saveToFile(InboxActionContext context, HistoryEntry entry) {
    auto picking = askSaveLocation(context, entry.fileName);
    const std::optional<QString> destination = co_await std::move(picking);
    // A cancelled dialog ends the action silently: no message, no copy, and the entry stays.
    if (!destination || destination->isEmpty()) co_return;
    // The starting value is never acted on: either the copy below overwrites it, or the failure
    // branch returns before it is read.
    CopyResult copy = CopyResult::copied;
    std::optional<QString> failure;
    try {
        // The source is resolved inside the try block, so a name outside the receive folder is
        // reported just like a copy that failed.
        copy = copyFileReplacing(receivedFile(context, entry), *destination);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        log().warning(QStringLiteral("Saving %1 failed").arg(entry.fileName), *failure);
        showError(context, *failure);
        co_return;
    }
    // For the destination "/data/Docs/a.pdf" the folder is "/data/Docs": the message names "Docs",
    // and its button opens the full path.
    const QString folder = folderOf(*destination);
    showInfo(context, currentTranslations().saving().savedTo(folderName(folder)),
             openSavedFolderAction(context, folder));
    // Saved onto itself, the received file is the saved one: removing it would lose it.
    if (deleteSaved(context) && copy == CopyResult::copied) {
        // Runs after the copy has succeeded, since removing the entry also removes the received
        // file.
        auto removing = context.history->removeEntry(entry.id);
        co_await std::move(removing);
    }
}

QCoro::Task<> saveToGallery(InboxActionContext context, HistoryEntry entry) {
    auto asking = askSaveTo(context);
    const std::optional<SaveToResult> choice = co_await std::move(asking);
    // An empty optional also differs from gallery, so a dismissed sheet and any other choice both
    // end here without a message.
    if (choice != SaveToResult::gallery) co_return;
    // Tested before the gallery call, because putInGallery() would treat a document as an image.
    if (!goesToGallery(entry.fileType)) {
        showError(context, currentTranslations().inbox().unsupportedFileType());
        co_return;
    }
    std::optional<QString> failure;
    try {
        // Three kinds of error are turned into a message below; any other exception leaves this
        // coroutine and reaches whoever awaits it.
        auto putting = putInGallery(context, entry);
        co_await std::move(putting);
    } catch (const GalleryError& e) {
        log().warning(QStringLiteral("The gallery refused %1").arg(entry.fileName),
                      QString::fromUtf8(e.what()));
        failure = galleryFailureText(e.kind());
    } catch (const UnavailableError& e) {
        log().warning(QStringLiteral("The gallery refused %1").arg(entry.fileName),
                      QString::fromUtf8(e.what()));
        // Here the platform offers no gallery function, which has no kind of its own, so the
        // general text is shown.
        failure = galleryFailureText(GalleryErrorKind::unexpected);
    } catch (const OutsideReceiveFolderError& e) {
        failure = QString::fromUtf8(e.what());
        log().warning(QStringLiteral("Not saved"), *failure);
    }
    if (failure) {
        showError(context, *failure);
        co_return;
    }
    showInfo(context, currentTranslations().saving().savedToGallery(), openGalleryAction(context));
    // The setting is read after the waits, so its value at this moment decides, not the one from
    // when the save began.
    if (deleteSaved(context)) {
        auto removing = context.history->removeEntry(entry.id);
        co_await std::move(removing);
    }
}

QCoro::Task<> saveSelectionToGallery(InboxActionContext context, QList<HistoryEntry> entries,
                                     std::function<void()> exitSelectionMode) {
    auto asking = askSaveTo(context);
    const std::optional<SaveToResult> choice = co_await std::move(asking);
    if (choice != SaveToResult::gallery) co_return;
    // Only ids whose gallery call succeeded are collected; they give both the count in the message
    // and the entries to remove. With two images and a document selected, the document is skipped
    // and the message counts 2.
    QList<QString> saved;
    for (const HistoryEntry& entry : entries) {
        if (!goesToGallery(entry.fileType)) continue;
        // One file that fails does not stop the others, and is not reported on its own.
        bool ok = false;
        try {
            auto putting = putInGallery(context, entry);
            co_await std::move(putting);
            ok = true;
        } catch (const std::exception& e) {
            log().warning(QStringLiteral("The gallery refused %1").arg(entry.fileName),
                          QString::fromUtf8(e.what()));
        }
        if (ok) saved << entry.id;
    }
    const auto& t = currentTranslations();
    if (!saved.isEmpty()) {
        showInfo(context,
                 saved.size() == 1 ? t.saving().savedToGallery()
                                   : t.saving().countSavedToGallery(saved.size()),
                 openGalleryAction(context));
        // Entries that were skipped or refused are not in the set, so they keep their place in the
        // history and their file.
        if (deleteSaved(context)) {
            auto removing = removeSaved(context, QSet<QString>(saved.begin(), saved.end()));
            co_await std::move(removing);
        }
    } else {
        showError(context, t.inbox().unsupportedFileType());
    }
    // Reached whether or not something was saved; only a sheet that did not return gallery leaves
    // the selection on.
    leaveSelection(exitSelectionMode);
}

QCoro::Task<> saveSelectionToFolder(InboxActionContext context, QList<HistoryEntry> entries,
                                    std::function<void()> exitSelectionMode) {
    auto picking = askFolder(context, currentTranslations().inbox().save());
    const std::optional<QString> chosen = co_await std::move(picking);
    if (!chosen || chosen->isEmpty()) co_return;
    const QString folder = *chosen;

    // Collected before anything is copied, so one question covers the whole selection and files
    // written by this save are not mistaken for older ones.
    QStringList existing;
    for (const HistoryEntry& entry : entries) {
        if (QFileInfo::exists(QDir(folder).filePath(entry.fileName))) existing << entry.fileName;
    }
    // Stays false when the question cannot be asked, so files already in the folder are kept and
    // the copies take free names.
    bool overwrite = false;
    if (!existing.isEmpty() && context.dialogs && tabShown(context)) {
        auto asking = context.dialogs->overwriteFiles(existing.join(u'\n'));
        const std::optional<bool> answer = co_await std::move(asking);
        // No answer cancels the whole save and keeps the selection. An answer of false goes on,
        // with new names instead of replacing.
        if (!answer) co_return;
        overwrite = *answer;
    }

    QList<QString> saved;
    // Saved onto themselves: counted as saved, but their received files are the saved ones.
    QSet<QString> keep;
    bool failed = false;
    for (const HistoryEntry& entry : entries) {
        try {
            // Worked out one entry at a time, right before its copy, so without overwriting the
            // free name takes account of the files saved earlier in this loop. Two entries named
            // "a.txt" end up as "a.txt" and "a-2.txt".
            const QString destination = saveDestinationPath(folder, entry.fileName, overwrite);
            if (copyFileReplacing(receivedFile(context, entry), destination) ==
                CopyResult::sameFile) {
                keep << entry.id;
            }
            saved << entry.id;
        } catch (const std::exception& e) {
            const QString error = QString::fromUtf8(e.what());
            log().warning(QStringLiteral("Saving %1 failed").arg(entry.fileName), error);
            // Each failure is shown on its own and the loop goes on with the next entry.
            showError(context, error);
            failed = true;
        }
    }

    const auto& t = currentTranslations();
    // One failure holds back the success message, so it does not cover the error. The entries that
    // were copied still count for the removal below.
    if (!saved.isEmpty() && !failed) {
        const QString name = folderName(folder);
        showInfo(context,
                 saved.size() == 1 ? t.saving().savedTo(name)
                                   : t.saving().countSavedTo({.path = name, .n = saved.size()}),
                 openSavedFolderAction(context, folder));
    }
    if (deleteSaved(context)) {
        // With three entries saved and one of them copied onto itself, saved holds 3 ids, keep
        // holds 1, and 2 are removed.
        QSet<QString> removed(saved.begin(), saved.end());
        removed.subtract(keep);
        if (!removed.isEmpty()) {
            auto removing = removeSaved(context, std::move(removed));
            co_await std::move(removing);
        }
    }
    leaveSelection(exitSelectionMode);
}

}  // namespace

QCoro::Task<> saveHistoryEntry(InboxActionContext context, HistoryEntry entry) {
    // The platform alone decides the route; the arguments are moved on because nothing here needs
    // them afterwards.
    if (isDesktop()) {
        auto saving = saveToFile(std::move(context), std::move(entry));
        co_await std::move(saving);
    } else {
        auto saving = saveToGallery(std::move(context), std::move(entry));
        co_await std::move(saving);
    }
}

QCoro::Task<> saveSelectedEntries(InboxActionContext context, QList<HistoryEntry> entries,
                                  std::function<void()> exitSelectionMode) {
    if (isDesktop()) {
        auto saving = saveSelectionToFolder(std::move(context), std::move(entries),
                                            std::move(exitSelectionMode));
        co_await std::move(saving);
    } else {
        auto saving = saveSelectionToGallery(std::move(context), std::move(entries),
                                             std::move(exitSelectionMode));
        co_await std::move(saving);
    }
}

QCoro::Task<> shareHistoryEntry(InboxActionContext context, HistoryEntry entry, QRectF anchor) {
    std::optional<QString> failure;
    try {
        // Thrown into the catch below, so a missing sheet is logged and shown like any other
        // sharing error.
        if (!context.shareSheet) throw std::runtime_error("There is no share sheet");
        auto sharing = context.shareSheet->shareFiles({receivedFile(context, entry)}, anchor);
        co_await std::move(sharing);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        log().warning(QStringLiteral("Sharing %1 failed").arg(entry.fileName), *failure);
        showError(context, *failure);
    }
}

QCoro::Task<> shareSelectedEntries(InboxActionContext context, QList<HistoryEntry> entries,
                                   QRectF anchor, std::function<void()> exitSelectionMode) {
    std::optional<QString> failure;
    bool shared = false;
    try {
        if (!context.shareSheet) throw std::runtime_error("There is no share sheet");
        QStringList paths;
        // All paths are resolved before the sheet opens: a single refused name stops the whole
        // share, and nothing is sent in part.
        for (const HistoryEntry& entry : entries) paths << receivedFile(context, entry);
        auto sharing = context.shareSheet->shareFiles(std::move(paths), anchor);
        const ShareOutcome outcome = co_await std::move(sharing);
        shared = outcome.shared;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        log().warning(QStringLiteral("Sharing the selection failed"), *failure);
        leaveSelection(exitSelectionMode);
        showError(context, *failure);
        co_return;
    }
    // Dismissed, or the platform cannot tell: the selection stays for another try.
    if (shared) leaveSelection(exitSelectionMode);
}

QCoro::Task<> deleteHistoryEntry(InboxActionContext context, HistoryEntry entry) {
    // The message follows the awaited removal; if that throws, no success is announced.
    auto removing = context.history->removeEntry(entry.id);
    co_await std::move(removing);
    showInfo(context, currentTranslations().deletion().deletedPermanently());
}

QCoro::Task<> deleteSelectedEntries(InboxActionContext context, QList<HistoryEntry> entries,
                                    std::function<void()> exitSelectionMode) {
    const qsizetype count = entries.size();
    // Without a dialog service nobody can confirm, so nothing is deleted.
    if (!context.dialogs) co_return;
    const auto& t = currentTranslations();
    auto asking = context.dialogs->confirm(t.inbox().deleteSelectedQuestion(),
                                           t.inbox().actionCannotBeUndone());
    const std::optional<bool> answer = co_await std::move(asking);
    // Both an explicit no and a dismissed dialog differ from true; either keeps the files and the
    // selection.
    if (answer != true) co_return;
    QSet<QString> ids;
    for (const HistoryEntry& entry : entries) ids << entry.id;
    auto removing = removeSaved(context, std::move(ids));
    co_await std::move(removing);
    // Fetched again after the two waits, so the message uses the translations in force now.
    const auto& now = currentTranslations();
    showInfo(context, count == 1 ? now.deletion().deletedPermanently()
                                 : now.deletion().countDeletedPermanently(count));
    leaveSelection(exitSelectionMode);
}

QCoro::Task<std::optional<QString>> pickSaveLocation(QString suggestedName) {
    // Held in the coroutine frame, so the suppression lasts through the wait and ends on every way
    // out.
    const LifecycleSuppression suppressed;
    const QPointer<QFileDialog> dialog = new QFileDialog;
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(suggestedName);
    // open() returns at once and the event loop keeps running; the coroutine resumes on the
    // dialog's finished signal.
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    // The dialog may have been destroyed during the wait; the QPointer is then null, and this
    // counts as a cancel.
    if (!dialog) co_return std::nullopt;
    // Deletion waits for the event loop, so the selection can still be read on the next line.
    dialog->deleteLater();
    const QStringList files = dialog->selectedFiles();
    if (result != QDialog::Accepted || files.isEmpty()) co_return std::nullopt;
    co_return files.constFirst();
}

QCoro::Task<std::optional<QString>> pickFolder(QString confirmText) {
    const LifecycleSuppression suppressed;
    const QPointer<QFileDialog> dialog = new QFileDialog;
    // Restricts the choice to folders; the rest follows the same order as pickSaveLocation(), with
    // the same results for a cancel or a lost dialog.
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, confirmText);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog) co_return std::nullopt;
    dialog->deleteLater();
    const QStringList folders = dialog->selectedFiles();
    if (result != QDialog::Accepted || folders.isEmpty()) co_return std::nullopt;
    co_return folders.constFirst();
}

}  // namespace quendrel
