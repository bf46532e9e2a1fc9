#pragma once

#include <functional>

#include <QString>
#include <QVariant>

#include "core/records/cross_file.h"

namespace quendrel {

// What a file dialog reports of one chosen file.
struct PickedFile {
    QString name;
    qint64 size = 0;
    QString path;
};

// A gallery item from the media picker.
struct GalleryAsset {
    enum class Kind { image, video, audio, other };
    QString title;
    Kind kind = Kind::image;
    QString filePath;  // empty: the asset has no file of its own
};

// A file another app shared with this one.
struct SharedAttachment {
    QString path;
};

// The part after the last "/" or "\".
QString fileNameFromPath(const QString& path);

// Turn what a picker, a drop or a share delivers into a selected file. They
// fail (throw) when the file cannot be read.
namespace CrossFileConverters {
CrossFile convertPickedFile(PickedFile file);
CrossFile convertDroppedFile(QString path);
CrossFile convertAsset(GalleryAsset asset);
CrossFile convertSharedAttachment(SharedAttachment attachment);
CrossFile convertFile(QString path);
}  // namespace CrossFileConverters

}  // namespace quendrel
