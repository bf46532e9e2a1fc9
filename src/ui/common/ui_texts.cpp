#include "common/ui_texts.h"

#include "common/engine_singleton.h"
#include "locale_settings.h"
#include "translation_provider.h"

namespace quendrel {

UiTexts::UiTexts(TranslationProvider& translations, QObject* parent)
    : QObject(parent), m_translations(translations) {
    connect(&translations, &TranslationProvider::changed, this, &UiTexts::changed);
}

UiTexts* UiTexts::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    return EngineSingleton<UiTexts>::create(engine, scriptEngine);
}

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

QString UiTexts::dropHint() const {
    return m_translations.translations().addFiles().addFilesToUpload();
}

QString UiTexts::addDevice() const {
    return m_translations.translations().addDevice().addDevice();
}

QString UiTexts::uploadOptions() const {
    return m_translations.translations().uploadResults().uploadOptions();
}

QString UiTexts::listView() const {
    return m_translations.translations().inbox().viewMode().listView();
}

QString UiTexts::gridView() const {
    return m_translations.translations().inbox().gridViewLabel();
}

QStringList UiTexts::tabTitles() const {
    const Translations& t = m_translations.translations();
    return {t.inbox().inbox(), t.uploadResults().upload(), t.devices().devicesLabel()};
}

bool UiTexts::rightToLeft() const {
    return toQLocale(m_translations.locale()).textDirection() == Qt::RightToLeft;
}

}  // namespace quendrel
