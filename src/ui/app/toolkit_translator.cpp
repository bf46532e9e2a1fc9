/*
 * Keeps at most one Qt catalogue installed on the application, owned here, and replaces it on each
 * apply().
 */
#include "ui/app/toolkit_translator.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "i18n/locale_settings.h"

namespace quendrel {

ToolkitTranslator::ToolkitTranslator(QString directory)
    : m_directory(directory.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                                      : std::move(directory)) {}

ToolkitTranslator::~ToolkitTranslator() {
    remove();
}

void ToolkitTranslator::remove() {
    if (!m_translator) return;
    QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
}

bool ToolkitTranslator::apply(AppLocale locale) {
    // The old catalogue goes first, so whichever way the new one fails, Qt's texts are English and
    // not in the previous language.
    remove();
    // English is what Qt's sources say already.
    if (locale == AppLocale::en) return false;
    auto translator = std::make_unique<QTranslator>();
    // The locale's likely region picks among Qt's regional catalogues (zh_CN, zh_TW, pt_BR).
    if (!translator->load(toQLocale(locale), QStringLiteral("qt"), QStringLiteral("_"),
                          m_directory)) {
        return false;
    }
    // The application does not take ownership, so the translator moves into m_translator to stay
    // alive; on failure the local pointer frees it.
    if (!QCoreApplication::installTranslator(translator.get())) return false;
    m_translator = std::move(translator);
    return true;
}

}  // namespace quendrel
