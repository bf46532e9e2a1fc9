#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/platform/cross_file_converters.h"

namespace quendrel {

class DialogService;
class ImagePicker;
class SelectedFilesNotifier;

// Asks the person for files; none when the dialog was cancelled. Throws when the files cannot
// be reached.
using FilePicker = std::function<QCoro::Task<std::optional<QList<PickedFile>>>()>;

// The system's file dialog for several files of any kind (the desktop portal's where the
// desktop has one).
QCoro::Task<std::optional<QList<PickedFile>>> pickWithFileDialog();

// The file dialog, then the chosen files added to the selection. Foreground/background events
// are held back while it is open. Any failure leaves the selection as it was and, while the
// window is there, says that the files could not be reached.
QCoro::Task<> pickAnyFiles(SelectedFilesNotifier& selection, DialogService& dialogs,
                           FilePicker picker);

// Images or videos from the gallery, added to the selection.
QCoro::Task<> pickGalleryAssets(SelectedFilesNotifier& selection, ImagePicker& picker, bool videos);

// "IMG_2024-03-05_07.08.09.jpg" for a photo taken then with that extension.
QString cameraFileName(const QDateTime& takenAt, const QString& extension);

// A photo from the camera, renamed after the moment it was taken (to a free name beside it) and
// added to the selection. Failures to rename or add it are ignored.
QCoro::Task<> takePhoto(SelectedFilesNotifier& selection, ImagePicker& picker);

}  // namespace quendrel
