#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "locale/app_locale.h"
#include "records/enums.h"

namespace quendrel {

// The translated name of a theme mode; any index above light counts as dark.
QString themeModeLabel(ThemeMode mode);
QString themeModeLabel(int index);
// A language named in itself ("Deutsch", "English"), whatever the locale in force.
QString localeDisplayName(AppLocale locale);
// Completes after `ms` milliseconds on the event loop.
QCoro::Task<> delayMs(int ms);

}  // namespace quendrel
