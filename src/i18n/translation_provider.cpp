/*
 * Relays the locale state's change signal as its own and derives the toolkit's locale from the
 * translations in use.
 */
#include "i18n/translation_provider.h"

namespace quendrel {

TranslationProvider::TranslationProvider(LocaleSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings) {
    connect(&settings.state(), &LocaleState::changed, this, &TranslationProvider::changed);
}

LocaleTag TranslationProvider::platformLocale() const {
    return LocaleTag{languageCode(locale()), scriptCode(locale()), std::nullopt};
}

}  // namespace quendrel
