/*
 * Copies a file or an open device in chunks into a QSaveFile, which replaces the destination only
 * on commit(). copyFileReplacing() handles the checks on the source file and leaves the transfer
 * to copyDeviceReplacing(); failures leave both as exceptions.
 */
#include "ui/inbox/file_copy.h"

#include <stdexcept>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quendrel {

namespace {

constexpr qint64 chunkSize = 256 * 1024;

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

}  // namespace

CopyResult copyFileReplacing(const QString& source, const QString& destination) {
    const QFileInfo from(source);
    const QFileInfo to(destination);
    // Canonical paths resolve symbolic links, so a link to the source counts as the same file.
    // Both must exist, because the canonical path of a missing file is empty and two of those
    // would match.
    if (to.exists() && from.exists() && from.canonicalFilePath() == to.canonicalFilePath()) {
        return CopyResult::sameFile;
    }
    if (from.isDir()) fail(QStringLiteral("Cannot read %1: it is a folder").arg(source));
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Cannot read %1: %2").arg(source, file.errorString()));
    }
    copyDeviceReplacing(file, source, destination);
    return CopyResult::copied;
}

void copyDeviceReplacing(QIODevice& source, const QString& sourceName, const QString& destination) {
    if (QFileInfo(destination).isDir()) {
        fail(QStringLiteral("Cannot write %1: it is a folder").arg(destination));
    }
    // Left uncommitted, the temporary file is removed and the destination stays as it was.
    QSaveFile target(destination);
    if (!target.open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("Cannot write %1: %2").arg(destination, target.errorString()));
    }
    // Needs no clearing, since only the bytes just read are written. A file of 600000 bytes takes
    // two full chunks of 262144 and one of 75712.
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = source.read(buffer.data(), buffer.size());
        if (read < 0) {
            fail(QStringLiteral("Cannot read %1: %2").arg(sourceName, source.errorString()));
        }
        if (read == 0) break;
        // A short write counts as a failure, so a truncated copy is not committed.
        if (target.write(buffer.constData(), read) != read) {
            fail(QStringLiteral("Cannot write %1: %2").arg(destination, target.errorString()));
        }
    }
    if (!target.commit()) {
        fail(QStringLiteral("Cannot write %1: %2").arg(destination, target.errorString()));
    }
}

}  // namespace quendrel
