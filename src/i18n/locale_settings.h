#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QList>
#include <QLocale>
#include <QString>

#include "core/locale/app_locale.h"
#include "core/locale/locale_state.h"
#include "create_translations.h"
#include "i18n/locale_catalog.h"
#include "i18n/plural_forms.h"

namespace quendrel {

using TranslationsFactory =
    std::function<std::unique_ptr<Translations>(AppLocale locale, TranslationsOptions options)>;

// One root per locale, built on first use and owned here, on top of the process's LocaleState
// (which holds the current locale and whether it follows the device's).
class LocaleSettings {
public:
    // The process-wide registry over LocaleState::instance().
    static LocaleSettings& instance();

    // Tests make their own over their own state; `factory` is each locale's build operation.
    explicit LocaleSettings(LocaleState& state, TranslationsFactory factory = defaultFactory());
    LocaleSettings(const LocaleSettings&) = delete;
    LocaleSettings& operator=(const LocaleSettings&) = delete;

    const Translations& translations(AppLocale locale) const;
    const LocaleCatalog& catalog() const { return LocaleCatalog::instance(); }
    LocaleState& state() const { return m_state; }

    AppLocale currentLocale() const { return m_state.currentLocale(); }
    bool followsDeviceLocale() const { return m_state.followsDeviceLocale(); }
    const Translations& currentTranslations() const { return translations(currentLocale()); }

    // Rebuilds the locale's root with these resolvers, carrying a non-empty overrides map over.
    void setPluralResolver(AppLocale locale, PluralResolver cardinalResolver,
                           PluralResolver ordinalResolver);

    void applyLocale(AppLocale locale) { m_state.applyLocale(locale); }
    void applyLocaleTag(const QString& tag) { m_state.applyLocaleTag(tag); }
    void useDeviceLocale() { m_state.useDeviceLocale(); }

    static TranslationsFactory defaultFactory();

private:
    LocaleState& m_state;
    TranslationsFactory m_factory;
    std::map<AppLocale, std::unique_ptr<Translations>> m_translations;
};

// The operations the rest of the app calls; all act on LocaleSettings::instance().
const Translations& currentTranslations();
AppLocale currentLocale();
void setPluralResolver(AppLocale locale, PluralResolver cardinalResolver,
                       PluralResolver ordinalResolver);
void applyLocale(AppLocale locale);
void applyLocaleTag(const QString& tag);
void useDeviceLocale();

// The 22 locales as language and script, no region, in the order of AppLocale.
QList<LocaleTag> supportedLocales();
// The same locale as Qt spells it, for the toolkit's own texts.
QLocale toQLocale(AppLocale locale);

}  // namespace quendrel
