/*
 * Checks that the translation files built into the program are the same bytes as those in the
 * assets directory, and that the media picker's texts come from the locale in force when they are
 * asked for. The first test reads each file by two separate routes and compares them. The second
 * keeps one texts object while the settings change beneath it.
 */
#include <QFile>

#include <gtest/gtest.h>

#include "i18n/media_picker_texts.h"
#include "i18n/translation_files.h"
#include "test_support.h"

namespace quendrel {
namespace {

QByteArray assetBytes(const QString& name) {
    QFile file(QStringLiteral(QUENDREL_I18N_ASSETS "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

TEST(TranslationFiles, EveryLocalesFileIsInstalledByteForByte) {
    EXPECT_EQ(translationFilePath(AppLocale::en), ":/assets/i18n/strings.i18n.json");
    EXPECT_EQ(translationFilePath(AppLocale::zhHant), ":/assets/i18n/strings_zh-Hant.i18n.json");
    for (AppLocale locale : allLocales()) {
        SCOPED_TRACE(enumText(locale).toStdString());
        // Cutting off the resource prefix leaves the bare file name, such as
        // strings_zh-Hant.i18n.json, which assetBytes looks up on disk.
        const QString name =
            translationFilePath(locale).mid(QStringLiteral(":/assets/i18n/").size());
        const QByteArray installed = readTranslationFile(locale);
        // Without this check, two failed reads would both be empty and compare as equal.
        EXPECT_FALSE(installed.isEmpty());
        EXPECT_EQ(installed, assetBytes(name));
    }
}

TEST(MediaPickerTexts, FollowTheCurrentLocaleAtEachCall) {
    LocaleFixture f;
    const MediaPickerTexts texts(f.settings);
    EXPECT_EQ(texts.switchPathLabel(), "change path");
    EXPECT_EQ(texts.languageCode(), "en");

    f.settings.applyLocale(AppLocale::de);
    EXPECT_EQ(texts.switchPathLabel(), "Pfad ändern");
    EXPECT_EQ(texts.confirm(), f.settings.translations(AppLocale::de).mediaPicker().mediaConfirm());
    EXPECT_EQ(texts.languageCode(), "de");

    f.settings.applyLocale(AppLocale::zhHant);
    // Only the language is given here: the script of zh-Hant is dropped.
    EXPECT_EQ(texts.languageCode(), "zh");
    EXPECT_EQ(texts.previewButton(), QString::fromUtf8("\xF0\x9F\x94\x8D"));
    EXPECT_EQ(texts.gifBadge(), "GIF");
    EXPECT_EQ(texts.otherType(), QString::fromUtf8("其他媒體"));
}

}  // namespace
}  // namespace quendrel
