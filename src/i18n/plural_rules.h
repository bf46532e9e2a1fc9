#pragma once

#include <QString>
#include <QStringView>

#include "i18n/plural_forms.h"

namespace quendrel {

struct TranslationMeta;

// 0 takes `zero`, 1 takes `one`, anything else `other`; a missing form falls back to `other`,
// then to the count's decimal text. Never fails.
QString fallbackCardinalResolver(qint64 n, const PluralForms& forms);

// An ordinal resolver for setPluralResolver: `other`, else the count as text.
QString fallbackPluralResolver(qint64 n, const PluralForms& forms);

// The CLDR cardinal rule of the language of each of the 22 locales ("ar", "cs", "de", "el", "en",
// "es", "fi", "fr", "id", "it", "ja", "ko", "nl", "pl", "pt", "ro", "ru", "sv", "tr", "uk",
// "zh"), where 0 takes `zero` when given and a category without a wording takes `other`. Any
// other code logs a warning naming it and resolves like fallbackCardinalResolver.
PluralResolver builtinCardinalRule(const QString& languageCode);
bool hasBuiltinCardinalRule(const QString& languageCode);

// What a plural text calls: the root's resolver when set, else the built-in rule of the
// language that the text's class belongs to.
QString resolveCardinal(const TranslationMeta& meta, QStringView languageCode, qint64 n,
                        const PluralForms& forms);

}  // namespace quendrel
