#pragma once

#include <QString>

namespace quendrel {

// What a file tile shows in place of a picture: the extension of the last path segment in upper
// case when it has one to four characters ("JPEG" for photo.jpeg), else `genericWord` in upper
// case (README, archive.backup, a lone trailing dot).
QString extensionLabel(const QString& nameOrPath, const QString& genericWord);

}  // namespace quendrel
