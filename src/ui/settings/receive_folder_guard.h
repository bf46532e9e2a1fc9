#pragma once

#include <QString>

namespace quendrel {

// Whether resetting the app may delete `folder` (the receive folder in use) with everything in
// it: only when it is the app's default receive folder `defaultFolder` or lies inside it. The
// receive folder can be any folder the person picked (their home, a drive's root, a shared
// folder with other files); wiping one of those on reset is never what they meant, so it is
// left alone. Paths are compared made absolute and cleaned, and through the links they pass
// when they exist; an empty path, a root, the home folder or a folder that holds the home
// folder is never deleted.
bool mayDeleteReceiveFolder(const QString& folder, const QString& defaultFolder);

}  // namespace quendrel
