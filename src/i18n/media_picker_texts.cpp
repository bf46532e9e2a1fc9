/*
 * Maps each text the picker asks for to an entry of the current locale's mediaPicker() section,
 * fetched anew through section() at each call. Method and entry names often differ, so this
 * mapping is what to check when a text changes. The preview symbol and the GIF badge are fixed for
 * all languages, and languageCode() asks the locale instead of the section.
 */
#include "i18n/media_picker_texts.h"

namespace quendrel {

// Callers use the reference at once and don't store it, since the current locale or its root may
// be replaced between calls. Throws std::logic_error when the current locale has no root.
const TranslationsMediaPicker& MediaPickerTexts::section() const {
    return m_settings.currentTranslations().mediaPicker();
}

// clang-format off
QString MediaPickerTexts::confirm() const { return section().mediaConfirm(); }
// A separate entry from the one selectLabel() reads, so the two can be worded differently.
QString MediaPickerTexts::selectAction() const { return section().mediaSelectTitle(); }
// The symbol lies above U+FFFF and takes two UTF-16 units, so size() is 2 for this one character.
QString MediaPickerTexts::previewButton() const { return QStringLiteral(u"\U0001F50D"); }
QString MediaPickerTexts::emptyList() const { return section().mediaEmptyList(); }
QString MediaPickerTexts::loadFailed() const { return section().mediaLoadFailed(); }
QString MediaPickerTexts::unsupportedHeic() const { return section().unsupportedHeicFileType(); }
QString MediaPickerTexts::unableToAccessAll() const { return section().unableToAccessAllMedia(); }
QString MediaPickerTexts::limitedAccessNotice() const { return section().limitedAccessNotice(); }
QString MediaPickerTexts::limitedViewTip() const { return section().onlyViewAccessibleMedia(); }
QString MediaPickerTexts::goToSystemSettings() const { return section().goToSystemSettings(); }
QString MediaPickerTexts::continueWithLimitedAccess() const {
    return section().continueWithLimitedAccess();
}
QString MediaPickerTexts::updateAccess() const { return section().updateAccessibleMedia(); }
QString MediaPickerTexts::accessibleAlbum() const { return section().accessibleFiles(); }
QString MediaPickerTexts::imageType() const { return section().imageLabel(); }
QString MediaPickerTexts::videoType() const { return section().videoLabel(); }
QString MediaPickerTexts::audioType() const { return section().audio(); }
QString MediaPickerTexts::otherType() const { return section().otherMedia(); }
QString MediaPickerTexts::gifBadge() const { return QStringLiteral("GIF"); }
QString MediaPickerTexts::playLabel() const { return section().mediaPlay(); }
QString MediaPickerTexts::previewLabel() const { return section().mediaPreview(); }
QString MediaPickerTexts::selectLabel() const { return section().mediaSelect(); }
QString MediaPickerTexts::switchPathLabel() const { return section().changePath(); }
QString MediaPickerTexts::durationLabel() const { return section().mediaDuration(); }
QString MediaPickerTexts::countLabel() const { return section().mediaCount(); }
// clang-format on

QString MediaPickerTexts::languageCode() const {
    // The qualification is needed: inside the class the bare name finds this member, which takes
    // no argument and hides the free function.
    return quendrel::languageCode(m_settings.currentLocale());
}

}  // namespace quendrel
