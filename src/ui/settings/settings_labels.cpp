/*
 * Looks up display names in the translations; the enum overload passes its numeric value on, so
 * ThemeMode's values must stay in step with the index tests.
 */
#include "ui/settings/settings_labels.h"

#include "i18n/locale_settings.h"

namespace quendrel {

QString themeModeLabel(ThemeMode mode) {
    return themeModeLabel(static_cast<int>(mode));
}

QString themeModeLabel(int index) {
    const auto& modes = currentTranslations().settings().themeModes();
    if (index <= 0) return modes.system();
    if (index == 1) return modes.light();
    return modes.dark();
}

QString localeDisplayName(AppLocale locale) {
    return LocaleSettings::instance().translations(locale).languageName();
}

}  // namespace quendrel
