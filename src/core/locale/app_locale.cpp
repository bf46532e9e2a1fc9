/*
 * Converts between AppLocale values, their stored tags and loosely written platform tags.
 * languageCode() and scriptCode() split a value into its parts, and the tag, text and matching
 * functions are built on those two. localeFromTag() accepts only an exact stored tag, while
 * parseLocaleTag() followed by matchLocale() finds the nearest value for a device's tag.
 */
#include "core/locale/app_locale.h"

#include <QRegularExpression>

namespace quendrel {

QList<AppLocale> allLocales() {
    QList<AppLocale> out;
    // Casting each index to a value works only while the enumerators count up from 0 without gaps.
    for (std::size_t i = 0; i < enumCount<AppLocale>(); ++i) out << static_cast<AppLocale>(i);
    return out;
}

QString languageCode(AppLocale locale) {
    switch (locale) {
        case AppLocale::zhHans:
        case AppLocale::zhHant:
            return QStringLiteral("zh");
        default:
            // The enumerator's own name serves as the code, so a new value with a script needs its
            // own case here and in scriptCode().
            return QString::fromLatin1(enumName(locale));
    }
}

std::optional<QString> scriptCode(AppLocale locale) {
    switch (locale) {
        case AppLocale::zhHans:
            return QStringLiteral("Hans");
        case AppLocale::zhHant:
            return QStringLiteral("Hant");
        default:
            return std::nullopt;
    }
}

QString languageTag(AppLocale locale) {
    const auto script = scriptCode(locale);
    return script ? languageCode(locale) + QLatin1Char('-') + *script : languageCode(locale);
}

std::optional<AppLocale> localeFromTag(const QString& tag) {
    for (AppLocale locale : allLocales()) {
        if (languageTag(locale) == tag) return locale;
    }
    return std::nullopt;
}

QString platformLocaleText(AppLocale locale) {
    return QStringLiteral("Locale{languageCode: %1, scriptCode: %2, countryCode: null}")
        .arg(languageCode(locale), scriptCode(locale).value_or(QStringLiteral("null")));
}

AppLocale matchLocale(const QString& language, const std::optional<QString>& script,
                      const std::optional<QString>& region) {
    const QList<AppLocale> locales = allLocales();
    // Without a region, language and script must both match. A bare "zh" equals neither Chinese
    // value, since both have a script, and falls through to the candidates, where zhHans is
    // declared first.
    if (!region) {
        for (AppLocale locale : locales) {
            if (languageCode(locale) == language && scriptCode(locale) == script) return locale;
        }
    }
    QList<AppLocale> candidates;
    for (AppLocale locale : locales) {
        if (languageCode(locale) == language) candidates << locale;
    }
    // No value carries a country, so a region never narrows the choice: the
    // first candidate wins, and an unknown language gives the base locale.
    if (candidates.isEmpty()) return baseLocale;
    return candidates.first();
}

std::optional<LocaleTag> parseLocaleTag(const QString& tag) {
    // A script has four letters and a region two or three characters, so "en-US" skips the script
    // group and yields region US. An upper-case language such as "EN" does not match.
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z]{2,3})(?:[-_]([A-Za-z]{4}))?(?:[-_]([A-Z]{2}|[0-9]{3}))?$"));
    const auto m = pattern.match(tag);
    if (!m.hasMatch()) return std::nullopt;
    LocaleTag out{m.captured(1), std::nullopt, std::nullopt};
    if (m.hasCaptured(2)) {
        const QString script = m.captured(2);
        // Brings "hant" or "HANT" to "Hant", the spelling matchLocale() compares with
        // scriptCode().
        out.script = script.left(1).toUpper() + script.mid(1).toLower();
    }
    if (m.hasCaptured(3)) out.region = m.captured(3);
    return out;
}

}  // namespace quendrel
