/*
 * Tests the tree of texts that createTranslations builds for a locale. A root makes its sections,
 * and a section its subsections, when they are first read, and the counters let the tests watch
 * this happen. Texts a locale lacks come from English, and each root keeps objects of its own, so
 * reading one tree leaves the others untouched.
 */
#include <QSet>

#include <gtest/gtest.h>

#include "create_translations.h"
#include "translations_cs.h"
#include "translations_de.h"

namespace quendrel {
namespace {

TEST(TranslationTree, UntranslatedTextReadsAsEnglish) {
    const auto en = createTranslations(AppLocale::en);
    const auto de = createTranslations(AppLocale::de);
    EXPECT_EQ(de->mediaPicker().changePath(), "Pfad ändern");
    // German, like every locale but Russian, leaves `yes` to English.
    EXPECT_EQ(de->answers().yes(), en->answers().yes());
    // The literal is needed as well, since the comparison above would also hold if both trees
    // returned the same wrong text.
    EXPECT_EQ(de->answers().yes(), "Yes");
    EXPECT_EQ(de->answers().yesLabel(), "Ja");
}

TEST(TranslationTree, SectionsAreMadeOnFirstReadAndKept) {
    const auto root = createTranslations(AppLocale::cs);
    EXPECT_EQ(root->createdSectionCount(), 0);

    // The first read creates the section. The later reads must return this same address, so the
    // count stays at 1 after three more uses.
    const TranslationsInbox* first = &root->inbox();
    root->inbox().all();
    root->inbox().selectAll();
    EXPECT_EQ(&root->inbox(), first);
    EXPECT_EQ(root->createdSectionCount(), 1);

    // Subsections are counted by their own section and start at 0, even though the section itself
    // has already been read.
    EXPECT_EQ(first->createdSubSectionCount(), 0);
    EXPECT_EQ(&first->viewMode(), &root->inbox().viewMode());
    EXPECT_EQ(first->createdSubSectionCount(), 1);
    EXPECT_EQ(&first->root(), root.get());
}

TEST(TranslationTree, EachRootHasItsOwnSectionsOfItsOwnLocale) {
    const auto en = createTranslations(AppLocale::en);
    const auto cs = createTranslations(AppLocale::cs);
    const auto de = createTranslations(AppLocale::de);
    // This read is made only for its effect: it creates the Czech section, which must not raise
    // the German root's count.
    cs->settings();
    EXPECT_EQ(de->createdSectionCount(), 0);
    EXPECT_NE(static_cast<const void*>(&cs->settings()), &de->settings());
    EXPECT_NE(dynamic_cast<const TranslationsSettingsCs*>(&cs->settings()), nullptr);
    EXPECT_NE(dynamic_cast<const TranslationsSettingsThemeModesCs*>(&cs->settings().themeModes()),
              nullptr);
    EXPECT_NE(dynamic_cast<const TranslationsSettingsDe*>(&de->settings()), nullptr);
    // The null result proves that the casts above tell locales apart, and do not succeed for
    // whatever section they are given.
    EXPECT_EQ(dynamic_cast<const TranslationsSettingsCs*>(&en->settings()), nullptr);
}

TEST(TranslationTree, MetaNamesTheRootsOwnLocale) {
    for (AppLocale locale : allLocales()) {
        SCOPED_TRACE(enumText(locale).toStdString());
        const auto root = createTranslations(locale);
        EXPECT_EQ(root->meta().locale, locale);
        EXPECT_TRUE(root->meta().overrides.isEmpty());
        EXPECT_FALSE(root->meta().cardinalResolver);
    }
    // The temporary root lives until the end of the whole expression, so the raw pointer from
    // get() is still valid while it is cast.
    EXPECT_NE(dynamic_cast<const TranslationsCs*>(createTranslations(AppLocale::cs).get()),
              nullptr);
}

TEST(TranslationTree, RootTextsAcrossLocales) {
    // A set drops duplicates, so its size matches the 22 expected below only if no two locales
    // share a language name.
    QSet<QString> languageNames;
    for (AppLocale locale : allLocales()) {
        const auto root = createTranslations(locale);
        EXPECT_EQ(root->appName(), "Quendrel");
        EXPECT_TRUE(root->about().appDescription().contains(root->appName()));
        languageNames << root->languageName();
    }
    EXPECT_EQ(languageNames.size(), 22);
    EXPECT_EQ(createTranslations(AppLocale::zhHant)->languageName(), "繁體中文");
    EXPECT_EQ(createTranslations(AppLocale::id)->languageName(), "Indonesian");
}

TEST(TranslationTree, DeviceTypeNamesFollowDeviceTypeOrder) {
    const auto en = createTranslations(AppLocale::en);
    const auto de = createTranslations(AppLocale::de);
    QStringList names = en->deviceTypeNames();
    EXPECT_EQ(names,
              QStringList({"Android", "iOS", "Mac", "Windows", "Linux", "Unknown", "This Device"}));
    // Changing the returned list must not reach the tree: the next read still begins with Android.
    names[0] = "changed";
    EXPECT_EQ(en->deviceTypeNames().first(), "Android");
    EXPECT_EQ(de->deviceTypeNames().value(6), "Dieses Gerät");
    EXPECT_EQ(de->deviceTypeNames().mid(0, 5), en->deviceTypeNames().mid(0, 5));
}

}  // namespace
}  // namespace quendrel
