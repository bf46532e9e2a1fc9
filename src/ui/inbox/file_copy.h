#pragma once

#include <QIODevice>
#include <QString>

namespace quendrel {

// What copying a file did.
enum class CopyResult {
    copied,
    // The destination is the source itself: nothing was written.
    sameFile,
};

// Copies the file at `source` to `destination`, replacing a file there. The bytes go to a
// temporary file beside the destination, which takes its place only once all are written, so
// an interrupted copy never leaves a torn file nor harms the one it would replace. Throws
// std::runtime_error with the file system's text when the copy fails.
CopyResult copyFileReplacing(const QString& source, const QString& destination);

// The same from a device open for reading, up to its end; `sourceName` names it in error texts.
void copyDeviceReplacing(QIODevice& source, const QString& sourceName, const QString& destination);

}  // namespace quendrel
