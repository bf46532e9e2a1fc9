/*
 * Maps a locale to its JSON resource and loads it, with one function building the path that is
 * both opened and named in the error.
 */
#include "i18n/translation_files.h"

#include <stdexcept>

#include <QFile>

namespace quendrel {

QString translationFilePath(AppLocale locale) {
    // English has no tag in its file name.
    if (locale == AppLocale::en) return QStringLiteral(":/assets/i18n/strings.i18n.json");
    return QStringLiteral(":/assets/i18n/strings_") + languageTag(locale) +
           QStringLiteral(".i18n.json");
}

QByteArray readTranslationFile(AppLocale locale) {
    QFile file(translationFilePath(locale));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + file.fileName().toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    return file.readAll();
}

}  // namespace quendrel
