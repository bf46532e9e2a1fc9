/*
 * Holds a Translations root for each catalog locale, made by a replaceable factory, and finds the
 * current one by asking LocaleState which locale applies. The free functions for texts, locale
 * changes and resolvers forward to the process-wide instance. New plural resolvers mean a new
 * root, which destroys the old one, so a reference from translations() must not be kept across
 * setPluralResolver.
 */
#include "i18n/locale_settings.h"

#include <stdexcept>

namespace quendrel {

LocaleSettings& LocaleSettings::instance() {
    // Never deleted, so references to it stay valid while other statics are destroyed at exit.
    static LocaleSettings* settings = new LocaleSettings(LocaleState::instance());
    return *settings;
}

TranslationsFactory LocaleSettings::defaultFactory() {
    return [](AppLocale locale, TranslationsOptions options) {
        return createTranslations(locale, std::move(options));
    };
}

LocaleSettings::LocaleSettings(LocaleState& state, TranslationsFactory factory)
    : m_state(state), m_factory(std::move(factory)) {
    // Builds all roots up front, without resolvers or overrides; a factory that throws makes the
    // construction fail.
    for (AppLocale locale : catalog().locales()) m_translations[locale] = m_factory(locale, {});
}

const Translations& LocaleSettings::translations(AppLocale locale) const {
    const auto it = m_translations.find(locale);
    // A null root from the factory counts as missing, like a locale outside the catalog.
    if (it == m_translations.end() || !it->second) {
        throw std::logic_error("no translations for " + enumText(locale).toStdString());
    }
    return *it->second;
}

void LocaleSettings::setPluralResolver(AppLocale locale, PluralResolver cardinalResolver,
                                       PluralResolver ordinalResolver) {
    // Both resolvers are replaced together: passing an empty one drops what an earlier call had
    // set.
    TranslationsOptions options{.cardinalResolver = std::move(cardinalResolver),
                                .ordinalResolver = std::move(ordinalResolver)};
    // Refers into the root about to be replaced, so the overrides are copied into the options
    // before the assignment below destroys it. If the factory throws, the old root stays.
    const TranslationOverrides& old = translations(locale).meta().overrides;
    if (!old.isEmpty()) options.overrides = old;
    m_translations[locale] = m_factory(locale, std::move(options));
}

const Translations& currentTranslations() {
    return LocaleSettings::instance().currentTranslations();
}

AppLocale currentLocale() {
    return LocaleSettings::instance().currentLocale();
}

void setPluralResolver(AppLocale locale, PluralResolver cardinalResolver,
                       PluralResolver ordinalResolver) {
    LocaleSettings::instance().setPluralResolver(locale, std::move(cardinalResolver),
                                                 std::move(ordinalResolver));
}

void applyLocale(AppLocale locale) {
    LocaleSettings::instance().applyLocale(locale);
}

void applyLocaleTag(const QString& tag) {
    LocaleSettings::instance().applyLocaleTag(tag);
}

void useDeviceLocale() {
    LocaleSettings::instance().useDeviceLocale();
}

QList<LocaleTag> supportedLocales() {
    QList<LocaleTag> out;
    for (AppLocale locale : LocaleCatalog::instance().locales()) {
        out << LocaleTag{languageCode(locale), scriptCode(locale), std::nullopt};
    }
    return out;
}

QLocale toQLocale(AppLocale locale) {
    const auto script = scriptCode(locale);
    // Without a script, AnyScript leaves Qt to choose the usual one for the language.
    return QLocale(QLocale::codeToLanguage(languageCode(locale)),
                   script ? QLocale::codeToScript(*script) : QLocale::AnyScript,
                   QLocale::AnyTerritory);
}

}  // namespace quendrel
