#pragma once

#include <QString>

#include "core/locale/app_locale.h"
#include "core/records/enums.h"

namespace quendrel {

// The translated name of a theme mode; any index above light counts as dark.
QString themeModeLabel(ThemeMode mode);
QString themeModeLabel(int index);
// A language named in itself ("Deutsch", "English"), whatever the locale in force.
QString localeDisplayName(AppLocale locale);

}  // namespace quendrel
