#pragma once

#include "i18n/plural_forms.h"
#include "i18n/translation_meta.h"

namespace quendrel {

// The optional arguments of a root's constructor, given by name:
// `createTranslations(AppLocale::pl, {.cardinalResolver = fallbackCardinalResolver})`.
struct TranslationsOptions {
    TranslationOverrides overrides;
    PluralResolver cardinalResolver;
    PluralResolver ordinalResolver;  // accepted, not kept
};

}  // namespace quendrel
