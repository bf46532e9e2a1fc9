#pragma once

#include <array>
#include <optional>

#include <QString>

#include "core/util/enum_info.h"

namespace quendrel {

// The interface locales, in the order of every list of locales in the app.
enum class AppLocale {
    en,
    ar,
    cs,
    de,
    el,
    es,
    fi,
    fr,
    id,
    it,
    ja,
    ko,
    nl,
    pl,
    pt,
    ro,
    ru,
    sv,
    tr,
    uk,
    zhHans,
    zhHant
};

template <>
struct EnumInfo<AppLocale> {
    static constexpr const char* typeName = "AppLocale";
    static constexpr std::array names{"en", "ar", "cs", "de", "el",     "es",    "fi", "fr",
                                      "id", "it", "ja", "ko", "nl",     "pl",    "pt", "ro",
                                      "ru", "sv", "tr", "uk", "zhHans", "zhHant"};
};

inline constexpr AppLocale baseLocale = AppLocale::en;

QList<AppLocale> allLocales();

QString languageCode(AppLocale locale);
std::optional<QString> scriptCode(AppLocale locale);
// Language and script joined by "-": "en", "zh-Hans". The stored form.
QString languageTag(AppLocale locale);
// The value whose tag equals `tag` exactly, in declared order.
std::optional<AppLocale> localeFromTag(const QString& tag);

// The form a platform locale takes in text:
// "Locale{languageCode: zh, scriptCode: Hans, countryCode: null}".
QString platformLocaleText(AppLocale locale);

// The best value for a language with optional script and region.
AppLocale matchLocale(const QString& language, const std::optional<QString>& script,
                      const std::optional<QString>& region);

struct LocaleTag {
    QString language;
    std::optional<QString> script;
    std::optional<QString> region;
};
// Language (2-3 lower-case letters), optional script (4 letters), optional
// region (2 upper-case letters or 3 digits), joined by "-" or "_".
std::optional<LocaleTag> parseLocaleTag(const QString& tag);

}  // namespace quendrel
