#pragma once

#include <QByteArray>
#include <QString>

#include "core/locale/app_locale.h"

namespace quendrel {

// The installed translation file of a locale, as a resource path:
// ":/assets/i18n/strings.i18n.json" for English, ":/assets/i18n/strings_<tag>.i18n.json" else.
QString translationFilePath(AppLocale locale);

// The file's bytes exactly as installed; throws std::runtime_error when it cannot be read.
QByteArray readTranslationFile(AppLocale locale);

}  // namespace quendrel
