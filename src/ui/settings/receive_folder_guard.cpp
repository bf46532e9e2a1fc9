#include "ui/settings/receive_folder_guard.h"

#include <QDir>
#include <QFileInfo>

namespace quendrel {

namespace {

// Absolute, cleaned, and with links resolved when the path exists.
QString resolved(const QString& path) {
    const QFileInfo info(QDir::fromNativeSeparators(path));
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

bool isSameOrInside(const QString& path, const QString& folder) {
    if (path == folder) return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

}  // namespace

bool mayDeleteReceiveFolder(const QString& folder, const QString& defaultFolder) {
    if (folder.trimmed().isEmpty() || defaultFolder.trimmed().isEmpty()) return false;
    const QString target = resolved(folder);
    const QString inbox = resolved(defaultFolder);
    if (QDir(target).isRoot() || QDir(inbox).isRoot()) return false;
    const QString home = resolved(QDir::homePath());
    // The home folder or one that holds it, as the folder or as the default.
    if (isSameOrInside(home, target) || isSameOrInside(home, inbox)) return false;
    return isSameOrInside(target, inbox);
}

}  // namespace quendrel
