#pragma once

#include <QList>

#include "core/locale/app_locale.h"

namespace quendrel {

// The app's locales and the one used when nothing else fits.
class LocaleCatalog {
public:
    static const LocaleCatalog& instance();

    AppLocale baseLocale() const { return quendrel::baseLocale; }
    const QList<AppLocale>& locales() const { return m_locales; }

private:
    LocaleCatalog();

    QList<AppLocale> m_locales;
};

}  // namespace quendrel
