/*
 * Splits the name at its last dot and counts up from 2 until no entry exists at the path.
 */
#include "core/util/free_file_name.h"

#include <QDir>
#include <QFileInfo>

namespace quendrel {

QString freeFilePath(const QString& folder, const QString& name) {
    const QDir dir(folder);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot belongs to the stem: ".profile" becomes ".profile-2", while "a.tar.gz" becomes
    // "a.tar-2.gz".
    const QString stem = dot <= 0 ? name : name.left(dot);
    const QString extension = dot <= 0 ? QString() : name.mid(dot);
    QString candidate = name;
    for (int number = 2; QFileInfo::exists(dir.filePath(candidate)); ++number) {
        candidate = stem + u'-' + QString::number(number) + extension;
    }
    return dir.filePath(candidate);
}

}  // namespace quendrel
