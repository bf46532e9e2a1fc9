#pragma once

#include "core/locale/app_locale.h"
#include "core/records/value_traits.h"

namespace quendrel {

// Inside a record's text form (the settings on the log page) a locale shows
// as a platform locale does, not as an enumeration value. Every record that
// holds a locale includes this header, so all of them agree.
template <>
struct ValueTraits<AppLocale> {
    static QString toText(AppLocale v) { return platformLocaleText(v); }
    static bool equal(AppLocale a, AppLocale b) { return a == b; }
    static size_t hash(AppLocale v) { return std::hash<int>{}(static_cast<int>(v)); }
};

}  // namespace quendrel
