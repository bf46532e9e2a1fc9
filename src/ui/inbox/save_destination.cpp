/*
 * Turns a received name into a path below the chosen folder. The name is split into parts,
 * climbing parts are dropped, the sub-folders are created and checked for links, and the last part
 * becomes the file name.
 */
#include "ui/inbox/save_destination.h"

#include <stdexcept>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "core/util/free_file_name.h"

namespace quendrel {

namespace {

// A plain name for a file name that has no usable part left.
constexpr const char* fallbackName = "file";

bool isDrive(const QString& part) {
    return part.size() == 2 && part.at(1) == u':' && part.at(0).isLetter();
}

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// The added slash keeps "/data/inbox" from counting as inside "/data/in".
bool isInside(const QString& path, const QString& root) {
    return path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

}  // namespace

QString saveDestinationPath(const QString& folder, const QString& fileName, bool overwrite) {
    // Both slashes separate on every platform: "../x\C:\b.txt" leaves "x" and "b.txt".
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QStringList parts;
    for (const QString& part : fileName.split(separators, Qt::SkipEmptyParts)) {
        if (part == u"." || part == u".." || isDrive(part)) continue;
        parts << part;
    }
    const QString name = parts.isEmpty() ? QString::fromLatin1(fallbackName) : parts.takeLast();

    const QDir root(folder);
    const QString target =
        parts.isEmpty() ? root.absolutePath() : root.absoluteFilePath(parts.join(u'/'));
    if (!QDir().mkpath(target)) fail(QStringLiteral("Cannot create the folder %1").arg(target));
    if (!parts.isEmpty()) {
        // canonicalFilePath() resolves links but is empty for a missing path, so this must follow
        // mkpath().
        const QString realRoot = QFileInfo(root.absolutePath()).canonicalFilePath();
        const QString realTarget = QFileInfo(target).canonicalFilePath();
        if (realRoot.isEmpty() || !isInside(realTarget, realRoot)) {
            fail(QStringLiteral("The folder %1 leads outside %2").arg(target, root.absolutePath()));
        }
    }
    if (overwrite) return QDir(target).filePath(name);
    return freeFilePath(target, name);
}

}  // namespace quendrel
