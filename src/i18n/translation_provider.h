#pragma once

#include <QObject>
#include <QString>

#include "i18n/locale_settings.h"

namespace quendrel {

// What the interface watches for the current locale's texts: `changed` fires on every switch,
// also when the same locale is applied again, so that everything built from it is rebuilt.
class TranslationProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString languageTag READ languageTag NOTIFY changed)
public:
    explicit TranslationProvider(LocaleSettings& settings = LocaleSettings::instance(),
                                 QObject* parent = nullptr);

    // Looked up at each call: a root replaced by setPluralResolver is never held stale.
    const Translations& translations() const { return m_settings.currentTranslations(); }
    AppLocale locale() const { return translations().meta().locale; }
    QString languageTag() const { return quendrel::languageTag(locale()); }
    // The locale as the toolkit takes it: language and script, no region.
    LocaleTag platformLocale() const;

signals:
    void changed();

private:
    LocaleSettings& m_settings;
};

}  // namespace quendrel
