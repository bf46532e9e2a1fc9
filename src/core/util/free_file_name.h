#pragma once

#include <QString>

namespace quendrel {

// The first of `name`, "stem-2.ext", "stem-3.ext", … that nothing in `folder` is called yet.
QString freeFilePath(const QString& folder, const QString& name);

}  // namespace quendrel
