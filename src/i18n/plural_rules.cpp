#include "plural_rules.h"

#include "locale_settings.h"
#include "log/logger.h"
#include "translation_meta.h"

namespace quendrel {

namespace {

enum class Category { zero, one, two, few, many, other };

const std::optional<QString>& formOf(const PluralForms& forms, Category category) {
    switch (category) {
        case Category::zero:
            return forms.zero;
        case Category::one:
            return forms.one;
        case Category::two:
            return forms.two;
        case Category::few:
            return forms.few;
        case Category::many:
            return forms.many;
        case Category::other:
            break;
    }
    return forms.other;
}

QString pick(qint64 n, const PluralForms& forms, Category category) {
    if (n == 0 && forms.zero) return *forms.zero;
    if (const auto& form = formOf(forms, category)) return *form;
    return forms.other.value_or(QString::number(n));
}

// Counts are whole numbers, so every rule below is CLDR's with v = 0 and i = |n|.
using Rule = Category (*)(quint64 i);

Category oneForOne(quint64 i) {
    return i == 1 ? Category::one : Category::other;
}

// es, it: a whole million takes `many`.
Category oneAndMillions(quint64 i) {
    if (i == 1) return Category::one;
    if (i != 0 && i % 1000000 == 0) return Category::many;
    return Category::other;
}

Category french(quint64 i) {
    if (i <= 1) return Category::one;
    if (i % 1000000 == 0) return Category::many;
    return Category::other;
}

Category czech(quint64 i) {
    if (i == 1) return Category::one;
    if (i >= 2 && i <= 4) return Category::few;
    return Category::other;
}

Category russian(quint64 i) {
    const quint64 mod10 = i % 10;
    const quint64 mod100 = i % 100;
    if (mod10 == 1 && mod100 != 11) return Category::one;
    if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14)) return Category::few;
    return Category::many;
}

Rule ruleFor(const QString& code) {
    if (code == u"en" || code == u"de" || code == u"sv") return oneForOne;
    if (code == u"es" || code == u"it") return oneAndMillions;
    if (code == u"fr") return french;
    if (code == u"cs") return czech;
    if (code == u"ru") return russian;
    return nullptr;
}

quint64 magnitude(qint64 n) {
    return n < 0 ? quint64(0) - quint64(n) : quint64(n);
}

}  // namespace

QString fallbackCardinalResolver(qint64 n, const PluralForms& forms) {
    if (n == 0) return forms.zero ? *forms.zero : forms.other.value_or(QString::number(n));
    if (n == 1) return forms.one ? *forms.one : forms.other.value_or(QString::number(n));
    return forms.other.value_or(QString::number(n));
}

QString fallbackPluralResolver(qint64 n, const PluralForms& forms) {
    return forms.other.value_or(QString::number(n));
}

PluralResolver builtinCardinalRule(const QString& languageCode) {
    if (const Rule rule = ruleFor(languageCode)) {
        return [rule](qint64 n, const PluralForms& forms) {
            return pick(n, forms, rule(magnitude(n)));
        };
    }
    Logger("Init").warning(
        QStringLiteral("No built-in plural rule for language \"%1\"; using the fallback rule")
            .arg(languageCode));
    return fallbackCardinalResolver;
}

bool hasBuiltinCardinalRule(const QString& languageCode) {
    return ruleFor(languageCode) != nullptr;
}

QString resolveCardinal(const TranslationMeta& meta, QStringView languageCode, qint64 n,
                        const PluralForms& forms) {
    if (meta.cardinalResolver) return meta.cardinalResolver(n, forms);
    return builtinCardinalRule(languageCode.toString())(n, forms);
}

void registerFallbackPluralResolvers() {
    registerFallbackPluralResolvers(LocaleSettings::instance());
}

void registerFallbackPluralResolvers(LocaleSettings& settings) {
    for (AppLocale locale : allLocales()) {
        if (hasBuiltinCardinalRule(languageCode(locale))) continue;
        settings.setPluralResolver(locale, fallbackCardinalResolver, fallbackPluralResolver);
    }
}

}  // namespace quendrel
