/*
 * Brings files from the file dialog, the gallery or the camera into the selection. Each path waits
 * for its picker, stops quietly when nothing was chosen, and hands the results to addFiles with
 * the converter for their type. The file dialog path and the camera path also hold a
 * LifecycleSuppression in the coroutine, which lasts until the coroutine ends and so covers the
 * adding too.
 */
#include "ui/send/file_picking.h"

#include <memory>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include "core/log/logger.h"
#include "core/platform/dialog_service.h"
#include "core/platform/image_picker.h"
#include "core/platform/lifecycle_suppression.h"
#include "core/state/selected_files_notifier.h"
#include "core/util/free_file_name.h"
#include "i18n/locale_settings.h"

namespace quendrel {

namespace {

const Logger& log() {
    static const Logger logger(QStringLiteral("Send"));
    return logger;
}

// Pads to two places: 7 gives "07", 12 stays "12".
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QCoro::Task<std::optional<QList<PickedFile>>> pickWithFileDialog() {
    const QPointer<QFileDialog> dialog = new QFileDialog;
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // open() returns at once, so the event loop keeps running while the coroutine waits for
    // finished.
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    // The dialog may have been destroyed during the wait; the QPointer is null then, which counts
    // as a cancel.
    if (!dialog) co_return std::nullopt;
    // Deletion waits for the event loop, so selectedFiles() can still be read below.
    dialog->deleteLater();
    if (result != QDialog::Accepted) co_return std::nullopt;
    QList<PickedFile> files;
    for (const QString& path : dialog->selectedFiles()) {
        const QFileInfo info(path);
        files.append(PickedFile{.name = info.fileName(), .size = info.size(), .path = path});
    }
    co_return files;
}

QCoro::Task<> pickAnyFiles(SelectedFilesNotifier& selection, DialogService& dialogs,
                           FilePicker picker) {
    const LifecycleSuppression suppressed;
    // Covers picking and adding alike, so a failure in either is logged and reported in the same
    // way.
    try {
        std::optional<QList<PickedFile>> files = co_await picker();
        if (!files) co_return;
        std::function<CrossFile(PickedFile)> converter = &CrossFileConverters::convertPickedFile;
        const QList<PickedFile> chosen = std::move(*files);
        co_await selection.addFiles<PickedFile>(chosen, converter);
    } catch (const std::exception& e) {
        log().warning(QStringLiteral("Adding the chosen files failed"),
                      QString::fromUtf8(e.what()));
        if (dialogs.navigatorMounted()) {
            dialogs.showErrorSnackBar(currentTranslations().addFiles().noFileAccessPermission());
        }
    }
}

// Nothing is caught here: a failing picker or addFiles reaches the caller.
QCoro::Task<> pickGalleryAssets(SelectedFilesNotifier& selection, ImagePicker& picker,
                                bool videos) {
    std::optional<QList<QString>> paths = co_await picker.pickFromGallery(videos);
    if (!paths) co_return;
    QList<GalleryAsset> assets;
    for (const QString& path : *paths) {
        assets.append(
            GalleryAsset{.title = fileNameFromPath(path),
                         .kind = videos ? GalleryAsset::Kind::video : GalleryAsset::Kind::image,
                         .filePath = path});
    }
    std::function<CrossFile(GalleryAsset)> converter = &CrossFileConverters::convertAsset;
    co_await selection.addFiles<GalleryAsset>(assets, converter);
}

QString cameraFileName(const QDateTime& takenAt, const QString& extension) {
    const QDate date = takenAt.date();
    const QTime time = takenAt.time();
    return QStringLiteral("IMG_") + QString::number(date.year()) + u'-' + twoDigits(date.month()) +
           u'-' + twoDigits(date.day()) + u'_' + twoDigits(time.hour()) + u'.' +
           twoDigits(time.minute()) + u'.' + twoDigits(time.second()) + u'.' + extension;
}

QCoro::Task<> takePhoto(SelectedFilesNotifier& selection, ImagePicker& picker) {
    const LifecycleSuppression suppressed;
    // Outside the try, so a camera failure goes to the caller, while later ones are only logged.
    const std::optional<QString> path = co_await picker.takePhoto();
    if (!path) co_return;
    try {
        const QFileInfo info(*path);
        const qsizetype slash = path->lastIndexOf(u'/');
        const qsizetype dot = path->lastIndexOf(u'.');
        // A dot counts only after the last slash: "/tmp/x.jpg" has them at 6 and 4 and gives
        // "jpg", while "/a.b/photo" has them at 2 and 4 and gives an empty extension.
        const QString extension = dot > slash ? path->mid(dot + 1) : QString();
        const QString target = freeFilePath(
            info.absolutePath(), cameraFileName(QDateTime::currentDateTime(), extension));
        // QFile::rename reports failure by its result and does not overwrite an existing file.
        // Throwing leads to the catch below, so the photo is not added under a path that does not
        // exist.
        if (!QFile::rename(*path, target)) {
            throw std::runtime_error(QStringLiteral("Cannot rename %1").arg(*path).toStdString());
        }
        std::function<CrossFile(QString)> converter = &CrossFileConverters::convertFile;
        const QList<QString> taken{target};
        co_await selection.addFiles<QString>(taken, converter);
    } catch (const std::exception& e) {
        log().warning(QStringLiteral("The photo was not added"), QString::fromUtf8(e.what()));
    }
}

}  // namespace quendrel
