#pragma once

#include <array>
#include <optional>

#include <QString>

#include "records/enum_info.h"
#include "records/value_traits.h"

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

// Inside a record's text form (the settings on the log page) a locale shows
// as a platform locale does, not as an enumeration value.
template <>
struct ValueTraits<AppLocale> {
    static QString toText(AppLocale v) { return platformLocaleText(v); }
    static bool equal(AppLocale a, AppLocale b) { return a == b; }
    static size_t hash(AppLocale v) { return std::hash<int>{}(static_cast<int>(v)); }
};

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
