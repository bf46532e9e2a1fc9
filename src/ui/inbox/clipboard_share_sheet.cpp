/*
 * Shares files by placing them on the system clipboard in two forms. Every path is checked and
 * collected first, so a bad one throws before the clipboard is touched; the snack bar comes only
 * after the data is set.
 */
#include "ui/inbox/clipboard_share_sheet.h"

#include <stdexcept>

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QList>
#include <QMimeData>
#include <QUrl>

#include "core/platform/dialog_service.h"
#include "i18n/locale_settings.h"
#include "translations.h"

namespace quendrel {

ClipboardShareSheet::ClipboardShareSheet(DialogService& dialogs) : m_dialogs(dialogs) {}

QCoro::Task<ShareOutcome> ClipboardShareSheet::shareFiles(QStringList paths, QRectF) {
    if (paths.isEmpty()) throw std::runtime_error("No file to share");
    QList<QUrl> urls;
    QStringList absolutePaths;
    for (const QString& path : paths) {
        if (path.isEmpty()) throw std::runtime_error("No file to share");
        const QFileInfo info(path);
        if (!info.exists()) {
            throw std::runtime_error(
                QStringLiteral("The file %1 does not exist").arg(path).toStdString());
        }
        // Made absolute because a relative path would mean nothing to a program with another
        // working directory.
        absolutePaths << info.absoluteFilePath();
        urls << QUrl::fromLocalFile(info.absoluteFilePath());
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw std::runtime_error("The clipboard is not available");
    auto* data = new QMimeData;
    // Sets text/uri-list; the plain text comes second so that it is not replaced.
    data->setUrls(urls);
    data->setText(absolutePaths.join(u'\n'));
    // The clipboard takes ownership of data, so it must not be deleted or used here afterwards.
    clipboard->setMimeData(data);
    m_dialogs.showInfoSnackBar(currentTranslations().inbox().copiedToClipboard());
    // Shared means placed on the clipboard; whether anything is pasted is not known.
    co_return ShareOutcome{.shared = true};
}

}  // namespace quendrel
