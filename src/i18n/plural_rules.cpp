/*
 * Chooses the wording of a plural text that fits a count. ruleFor leads from a language code to a
 * function that sorts the count's magnitude into a category, and pick() takes that category's
 * wording, else `other`, else the bare number. resolveCardinal puts a resolver set in the meta
 * ahead of the built-in rule; a language without a rule logs a warning and gets the plain
 * zero/one/other choice.
 */
#include "i18n/plural_rules.h"

#include <QHash>

#include "core/log/logger.h"
#include "i18n/translation_meta.h"

namespace quendrel {

namespace {

enum class Category { zero, one, two, few, many, other };

// Returns a reference into `forms`, valid only as long as the caller's object.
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
    // A `zero` wording wins for 0 in every language, even where the rule gives another category,
    // as English gives `other`.
    if (n == 0 && forms.zero) return *forms.zero;
    // A text may lack the category: Polish 5 is `many`, but with only `one` and `other` given it
    // shows `other`, and with neither `many` nor `other` it shows "5".
    if (const auto& form = formOf(forms, category)) return *form;
    return forms.other.value_or(QString::number(n));
}

// Counts are whole numbers, so every rule below is CLDR's cardinal rule with v = 0, e = 0 and
// i = n = |count|; the categories that only fractions reach (cs, pl, ru and uk `many` or
// `other`) never come up.
using Rule = Category (*)(quint64 i);

bool isWholeMillion(quint64 i) {
    // Zero also divides evenly by a million, so it has to be excluded by name.
    return i != 0 && i % 1000000 == 0;
}

Category otherOnly(quint64) {
    return Category::other;
}

// de, el, en, fi, nl, sv, tr.
Category oneForOne(quint64 i) {
    return i == 1 ? Category::one : Category::other;
}

// es, it: a whole million takes `many` ("1000000 de archivos").
Category oneAndMillions(quint64 i) {
    if (i == 1) return Category::one;
    if (isWholeMillion(i)) return Category::many;
    return Category::other;
}

// fr, pt: 0 and 1 are singular.
Category zeroOrOneAndMillions(quint64 i) {
    if (i <= 1) return Category::one;
    if (isWholeMillion(i)) return Category::many;
    return Category::other;
}

Category czech(quint64 i) {
    if (i == 1) return Category::one;
    if (i >= 2 && i <= 4) return Category::few;
    return Category::other;
}

bool endsInTwoToFour(quint64 i) {
    const quint64 mod10 = i % 10;
    const quint64 mod100 = i % 100;
    // The teens are the exception: 22 and 104 pass, 12 and 112 do not.
    return mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14);
}

Category polish(quint64 i) {
    // Only 1 itself is singular, unlike in eastSlavic: 21 is `many` here.
    if (i == 1) return Category::one;
    if (endsInTwoToFour(i)) return Category::few;
    return Category::many;
}

// ru, uk.
Category eastSlavic(quint64 i) {
    // 21 and 101 are `one`; 11 and 111 fall through to `many`.
    if (i % 10 == 1 && i % 100 != 11) return Category::one;
    if (endsInTwoToFour(i)) return Category::few;
    return Category::many;
}

Category romanian(quint64 i) {
    if (i == 1) return Category::one;
    const quint64 mod100 = i % 100;
    // Zero needs its own test because 100 also has mod100 of 0: 0 and 119 are `few`, 20 and 100
    // are `other`.
    if (i == 0 || (mod100 >= 1 && mod100 <= 19)) return Category::few;
    return Category::other;
}

Category arabic(quint64 i) {
    if (i == 0) return Category::zero;
    if (i == 1) return Category::one;
    if (i == 2) return Category::two;
    const quint64 mod100 = i % 100;
    // The last two digits decide from here on: 103 is `few`, 111 and 199 are `many`, and 100 to
    // 102 are left for `other`.
    if (mod100 >= 3 && mod100 <= 10) return Category::few;
    if (mod100 >= 11) return Category::many;
    return Category::other;
}

Rule ruleFor(const QString& code) {
    static const QHash<QString, Rule> rules{
        {QStringLiteral("ar"), arabic},
        {QStringLiteral("cs"), czech},
        {QStringLiteral("de"), oneForOne},
        {QStringLiteral("el"), oneForOne},
        {QStringLiteral("en"), oneForOne},
        {QStringLiteral("es"), oneAndMillions},
        {QStringLiteral("fi"), oneForOne},
        {QStringLiteral("fr"), zeroOrOneAndMillions},
        {QStringLiteral("id"), otherOnly},
        {QStringLiteral("it"), oneAndMillions},
        {QStringLiteral("ja"), otherOnly},
        {QStringLiteral("ko"), otherOnly},
        {QStringLiteral("nl"), oneForOne},
        {QStringLiteral("pl"), polish},
        {QStringLiteral("pt"), zeroOrOneAndMillions},
        {QStringLiteral("ro"), romanian},
        {QStringLiteral("ru"), eastSlavic},
        {QStringLiteral("sv"), oneForOne},
        {QStringLiteral("tr"), oneForOne},
        {QStringLiteral("uk"), eastSlavic},
        {QStringLiteral("zh"), otherOnly},
    };
    // A null rule marks an unknown language; both callers test for it.
    return rules.value(code, nullptr);
}

quint64 magnitude(qint64 n) {
    // Negating as unsigned avoids overflow for the lowest qint64, which gives 2^63; -3 gives 3.
    return n < 0 ? quint64(0) - quint64(n) : quint64(n);
}

}  // namespace

QString fallbackCardinalResolver(qint64 n, const PluralForms& forms) {
    if (n == 0) return forms.zero ? *forms.zero : forms.other.value_or(QString::number(n));
    // The sign counts here: -1 goes to `other`, while the built-in English rule makes it `one`.
    if (n == 1) return forms.one ? *forms.one : forms.other.value_or(QString::number(n));
    return forms.other.value_or(QString::number(n));
}

QString fallbackPluralResolver(qint64 n, const PluralForms& forms) {
    return forms.other.value_or(QString::number(n));
}

PluralResolver builtinCardinalRule(const QString& languageCode) {
    if (const Rule rule = ruleFor(languageCode)) {
        return [rule](qint64 n, const PluralForms& forms) {
            // The rule sees the magnitude, but pick() gets the signed count, so a bare number
            // keeps its minus sign.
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
    // A set resolver takes over completely and receives the signed count.
    if (meta.cardinalResolver) return meta.cardinalResolver(n, forms);
    return builtinCardinalRule(languageCode.toString())(n, forms);
}

}  // namespace quendrel
