#pragma once

#include <QString>

#include "i18n/locale_settings.h"

namespace quendrel {

// The media picker's texts, each read from the current locale's media picker section when the
// picker asks, so a change of language shows at its next use. Holds no texts itself.
class MediaPickerTexts {
public:
    explicit MediaPickerTexts(const LocaleSettings& settings = LocaleSettings::instance())
        : m_settings(settings) {}

    QString confirm() const;
    QString selectAction() const;
    QString previewButton() const;
    QString emptyList() const;
    QString loadFailed() const;
    QString unsupportedHeic() const;
    QString unableToAccessAll() const;
    QString limitedAccessNotice() const;
    QString limitedViewTip() const;
    QString goToSystemSettings() const;
    QString continueWithLimitedAccess() const;
    QString updateAccess() const;
    QString accessibleAlbum() const;
    QString imageType() const;
    QString videoType() const;
    QString audioType() const;
    QString otherType() const;
    QString gifBadge() const;
    QString playLabel() const;
    QString previewLabel() const;
    QString selectLabel() const;
    QString switchPathLabel() const;
    QString durationLabel() const;
    QString countLabel() const;
    // The current locale's language alone: "zh" for both Chinese locales.
    QString languageCode() const;

private:
    const TranslationsMediaPicker& section() const;

    const LocaleSettings& m_settings;
};

}  // namespace quendrel
