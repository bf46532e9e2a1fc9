/*
 * Derives a short tile label from a file name, treating both kinds of slash as separators.
 */
#include "ui/common/file_label.h"

namespace quendrel {

QString extensionLabel(const QString& nameOrPath, const QString& genericWord) {
    QString segment = nameOrPath;
    segment.replace(u'\\', u'/');
    segment = segment.mid(segment.lastIndexOf(u'/') + 1);
    const qsizetype dot = segment.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : segment.mid(dot);  // with its dot
    // The sizes include the dot: ".gz" counts 3 and gives "GZ", while ".backup" counts 7 and gives
    // the generic word.
    if (extension.size() >= 2 && extension.size() <= 5) return extension.mid(1).toUpper();
    return genericWord.toUpper();
}

}  // namespace quendrel
