/*
 * Looks up each interface text in the translation provider at the moment it is read, and keeps no
 * copy. A getter asks the provider for its current translations and then walks down one section or
 * more to a single text. When the provider reports a change, the same signal goes out from here,
 * the QML bindings read their properties again, and the getters answer from the new translations.
 * The reading direction takes the same path, but from the provider's locale instead of its texts.
 */
#include "ui/common/ui_texts.h"

#include "i18n/locale_settings.h"
#include "i18n/translation_provider.h"
#include "ui/common/engine_singleton.h"

namespace quendrel {

UiTexts::UiTexts(TranslationProvider& translations, QObject* parent)
    : QObject(parent), m_translations(translations) {
    // One signal is wired straight to the other, so no slot is needed. Without this line the
    // getters would still give the new texts, but QML would not know to read them again and open
    // pages would keep the old language.
    connect(&translations, &TranslationProvider::changed, this, &UiTexts::changed);
}

// The QML engine calls this to get the singleton, since the constructor needs a provider that QML
// cannot supply.
UiTexts* UiTexts::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    return EngineSingleton<UiTexts>::create(engine, scriptEngine);
}

// The provider is asked on every call. A text or a section kept in a member would go stale at the
// next change of locale.
QString UiTexts::appName() const {
    return m_translations.translations().appName();
}
QString UiTexts::menu() const {
    return m_translations.translations().common().menu();
}
QString UiTexts::error() const {
    return m_translations.translations().common().error();
}
QString UiTexts::settings() const {
    return m_translations.translations().settings().settings();
}
QString UiTexts::about() const {
    return m_translations.translations().about().about();
}

// The hint has a text of its own in the addFiles section, apart from the one addFiles() returns.
QString UiTexts::dropHint() const {
    return m_translations.translations().addFiles().addFilesToUpload();
}

QString UiTexts::addDevice() const {
    return m_translations.translations().addDevice().addDevice();
}

QString UiTexts::uploadOptions() const {
    return m_translations.translations().uploadResults().uploadOptions();
}

// The two view names lie at different depths: this one under viewMode in the inbox section, the
// grid's directly in the inbox section.
QString UiTexts::listView() const {
    return m_translations.translations().inbox().viewMode().listView();
}

QString UiTexts::gridView() const {
    return m_translations.translations().inbox().gridViewLabel();
}

QString UiTexts::pairWithThisDevice() const {
    return m_translations.translations().pairing().pairWithThisDevice();
}

QString UiTexts::advanced() const {
    return m_translations.translations().settings().advanced();
}

QString UiTexts::approve() const {
    return m_translations.translations().actions().approve();
}

QString UiTexts::decline() const {
    return m_translations.translations().actions().decline();
}

QString UiTexts::editName() const {
    return m_translations.translations().devices().editName();
}

QString UiTexts::done() const {
    return m_translations.translations().actions().done();
}

QString UiTexts::permissions() const {
    return m_translations.translations().devices().permissions();
}

QString UiTexts::uploadFilesLabel() const {
    return m_translations.translations().devices().uploadFilesLabel();
}

// Three texts speak of overwriting and each has its own entry: this label under uploadResults,
// overwriteFilesQuestion() under uploadNotices and overwriteExistingFiles() under devices.
// Changing one translation leaves the other two as they are.
QString UiTexts::overwriteFilesLabel() const {
    return m_translations.translations().uploadResults().overwriteFilesLabel();
}

QString UiTexts::hideFromList() const {
    return m_translations.translations().devices().hideFromList();
}

// Cancel, OK, yes and no come from the answers section, while approve, decline, done, clear, close
// and delete come from actions.
QString UiTexts::cancel() const {
    return m_translations.translations().answers().cancel();
}

QString UiTexts::ok() const {
    return m_translations.translations().answers().ok();
}

QString UiTexts::receiver() const {
    return m_translations.translations().devices().receiver();
}

QString UiTexts::refresh() const {
    return m_translations.translations().deviceList().refresh();
}

QString UiTexts::filter() const {
    return m_translations.translations().deviceList().filter();
}

QString UiTexts::showMore() const {
    return m_translations.translations().deviceList().showMore();
}

QString UiTexts::showLess() const {
    return m_translations.translations().deviceList().showLess();
}

QString UiTexts::deviceNotListedHint() const {
    return m_translations.translations().deviceList().deviceNotListedHint();
}

QString UiTexts::needHelp() const {
    return m_translations.translations().help().needHelp();
}

QString UiTexts::help() const {
    return m_translations.translations().help().help();
}

QString UiTexts::helpText() const {
    return m_translations.translations().help().helpText();
}

QString UiTexts::visitWebsite() const {
    return m_translations.translations().about().visitWebsite();
}

QString UiTexts::yesLabel() const {
    return m_translations.translations().answers().yesLabel();
}

QString UiTexts::no() const {
    return m_translations.translations().answers().no();
}

QString UiTexts::overwriteFilesQuestion() const {
    return m_translations.translations().uploadNotices().overwriteFilesQuestion();
}

// Shares the password section with passwordLocked() and passwordUnlocked().
QString UiTexts::passwordShort() const {
    return m_translations.translations().password().passwordShort();
}

// Show and hide are entries of their own beside showMore() and showLess() in the deviceList
// section.
QString UiTexts::show() const {
    return m_translations.translations().deviceList().show();
}

QString UiTexts::hide() const {
    return m_translations.translations().deviceList().hide();
}

// Not the text of save(), which comes from the inbox section.
QString UiTexts::saveTo() const {
    return m_translations.translations().saving().saveTo();
}

QString UiTexts::gallery() const {
    return m_translations.translations().saving().gallery();
}

QString UiTexts::onlyImagesAndVideos() const {
    return m_translations.translations().saving().onlyImagesAndVideos();
}

QString UiTexts::deleteSavedFiles() const {
    return m_translations.translations().settings().deleteSavedFiles();
}

QString UiTexts::theme() const {
    return m_translations.translations().settings().theme();
}

QString UiTexts::primaryColorLabel() const {
    return m_translations.translations().settings().primaryColorLabel();
}

// Lies one level deeper than the other settings texts, under accentColor.
QString UiTexts::dynamicColor() const {
    return m_translations.translations().settings().accentColor().dynamicColor();
}

// The order is the tab order: 0 is the inbox, 1 the upload tab, 2 the devices. The titles come
// from three different sections, so a moved or added tab has to be matched here by position.
QStringList UiTexts::tabTitles() const {
    const Translations& t = m_translations.translations();
    return {t.inbox().inbox(), t.uploadResults().upload(), t.devices().devicesLabel()};
}

// Worked out from the locale alone, with no list of languages kept here: Arabic gives true,
// English false.
bool UiTexts::rightToLeft() const {
    return toQLocale(m_translations.locale()).textDirection() == Qt::RightToLeft;
}

QString UiTexts::addFiles() const {
    return m_translations.translations().addFiles().addFiles();
}

// The short word from the actions section; clearSelectedFiles() is a separate text from the
// selection section.
QString UiTexts::clear() const {
    return m_translations.translations().actions().clear();
}

// The property and the translation entry have different names here, so a search for one does not
// find the other.
QString UiTexts::removeFile() const {
    return m_translations.translations().selection().removeFromSelection();
}

// The photo, image, video and file texts from here to selectFilesOfAnyType() all come from the
// addFiles section.
QString UiTexts::photo() const {
    return m_translations.translations().addFiles().photo();
}

QString UiTexts::takePhotoLabel() const {
    return m_translations.translations().addFiles().takePhotoLabel();
}

QString UiTexts::image() const {
    return m_translations.translations().addFiles().image();
}

QString UiTexts::selectImagesFromGallery() const {
    return m_translations.translations().addFiles().selectImagesFromGallery();
}

QString UiTexts::video() const {
    return m_translations.translations().addFiles().video();
}

QString UiTexts::selectVideosFromGallery() const {
    return m_translations.translations().addFiles().selectVideosFromGallery();
}

QString UiTexts::fileTitle() const {
    return m_translations.translations().addFiles().fileTitle();
}

QString UiTexts::selectFilesOfAnyType() const {
    return m_translations.translations().addFiles().selectFilesOfAnyType();
}

QString UiTexts::clearSelectedFiles() const {
    return m_translations.translations().selection().clearSelectedFiles();
}

QString UiTexts::overwriteExistingFiles() const {
    return m_translations.translations().devices().overwriteExistingFiles();
}

QString UiTexts::showUploadInfo() const {
    return m_translations.translations().settings().showUploadInfo();
}

QString UiTexts::closeLabel() const {
    return m_translations.translations().actions().closeLabel();
}

QString UiTexts::markAllAsRead() const {
    return m_translations.translations().inbox().markAllAsRead();
}

QString UiTexts::passwordLocked() const {
    return m_translations.translations().password().passwordLocked();
}

QString UiTexts::passwordUnlocked() const {
    return m_translations.translations().password().passwordUnlocked();
}

QString UiTexts::incomingFilesAppearHere() const {
    return m_translations.translations().inbox().incomingFilesAppearHere();
}

QString UiTexts::save() const {
    return m_translations.translations().inbox().save();
}

QString UiTexts::share() const {
    return m_translations.translations().inbox().share();
}

// Comes from actions, unlike its neighbours save(), share() and selectAll(), which belong to the
// inbox section.
QString UiTexts::deleteLabel() const {
    return m_translations.translations().actions().deleteLabel();
}

QString UiTexts::selectAll() const {
    return m_translations.translations().inbox().selectAll();
}

}  // namespace quendrel
