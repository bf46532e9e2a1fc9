/*
 * Builds the locale list once, on the first instance() call, and shares it read-only.
 */
#include "i18n/locale_catalog.h"

namespace quendrel {

const LocaleCatalog& LocaleCatalog::instance() {
    static const LocaleCatalog catalog;
    return catalog;
}

LocaleCatalog::LocaleCatalog() : m_locales(allLocales()) {}

}  // namespace quendrel
