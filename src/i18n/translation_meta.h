#pragma once

#include <QVariantMap>

#include "core/locale/app_locale.h"
#include "i18n/plural_forms.h"

namespace quendrel {

// Text paths to replacement entries. Nothing reads them; a rebuilt root carries them over.
using TranslationOverrides = QVariantMap;

// What a root knows about itself.
struct TranslationMeta {
    AppLocale locale = baseLocale;
    TranslationOverrides overrides;
    PluralResolver cardinalResolver;  // empty: the language's built-in rule
};

}  // namespace quendrel
