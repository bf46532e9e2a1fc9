/*
 * Builds CrossFile values from the different shapes in which the system delivers a chosen file.
 * Each converter settles name, type and size, and onDisk assembles them with the path. Where the
 * size is not supplied, lengthOf reads it from disk and throws if the path is not a readable file.
 */
#include "core/platform/cross_file_converters.h"

#include <stdexcept>

#include <QFileInfo>

#include "core/records/file_dto.h"

namespace quendrel {

namespace {

qint64 lengthOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || !info.isReadable()) {
        throw std::runtime_error(QStringLiteral("Cannot read %1").arg(path).toStdString());
    }
    return info.size();
}

CrossFile onDisk(QString name, FileType type, qint64 size, QString path) {
    return CrossFile{
        .name = std::move(name), .fileType = type, .size = size, .path = std::move(path)};
}

}  // namespace

QString fileNameFromPath(const QString& path) {
    QString normalized = path;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a separator lastIndexOf gives -1, so mid(0) returns the whole text. "C:\a\b.txt"
    // gives "b.txt"; a path ending in a separator gives an empty name.
    return normalized.mid(normalized.lastIndexOf(QLatin1Char('/')) + 1);
}

namespace CrossFileConverters {

CrossFile convertPickedFile(PickedFile file) {
    // Name and size are taken as the dialog reported them; lengthOf is not called here.
    return onDisk(file.name, fileTypeFromName(file.name), file.size, file.path);
}

// Cut at either separator: a name cut at "\\" only would carry the whole folder path of a
// file dropped on a system whose paths use "/", and the receiver would rebuild those folders.
CrossFile convertDroppedFile(QString path) {
    const QString name = fileNameFromPath(path);
    return onDisk(name, fileTypeFromName(name), lengthOf(path), path);
}

CrossFile convertAsset(GalleryAsset asset) {
    if (asset.filePath.isEmpty()) throw std::runtime_error("The gallery item has no file");
    // The type follows the gallery's kind, not the file name; Kind::other falls through to image.
    const FileType type = asset.kind == GalleryAsset::Kind::video   ? FileType::video
                          : asset.kind == GalleryAsset::Kind::audio ? FileType::audio
                                                                    : FileType::image;
    return onDisk(asset.title, type, lengthOf(asset.filePath), asset.filePath);
}

CrossFile convertSharedAttachment(SharedAttachment attachment) {
    const QString name = fileNameFromPath(attachment.path);
    return onDisk(name, fileTypeFromName(name), lengthOf(attachment.path), attachment.path);
}

CrossFile convertFile(QString path) {
    const QString name = fileNameFromPath(path);
    return onDisk(name, fileTypeFromName(name), lengthOf(path), path);
}

}  // namespace CrossFileConverters
}  // namespace quendrel
