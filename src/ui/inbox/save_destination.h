#pragma once

#include <QString>

namespace quendrel {

// Where a received file named `fileName` (possibly with sub-folders) is saved in `folder`: the
// folder and the sub-folders are created, and the name is used as it is with `overwrite`, else the
// first free one of name, "stem-2.ext", "stem-3.ext", …. Parts that would climb out ("..", a root,
// a drive) are dropped, and a sub-folder that leads out through a link is refused. Throws
// std::runtime_error with the reason when a folder cannot be made or is refused.
QString saveDestinationPath(const QString& folder, const QString& fileName, bool overwrite);

}  // namespace quendrel
