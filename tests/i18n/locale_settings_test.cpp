/*
 * Tests how a locale is chosen and how the registry keeps one set of translations for each locale.
 * Most cases use a fixture with its own state and go from a tag, a device locale or an explicit
 * choice to the current locale, whether the device is followed, and the root that is then current.
 * One case supplies its own factory to watch a root being rebuilt, and the matching and
 * locale-list cases need no registry. The last case works on the process-wide state and therefore
 * sets English before and after.
 */
#include <gtest/gtest.h>

#include "i18n/plural_rules.h"
#include "test_support.h"

namespace quendrel {
namespace {

TEST(LocaleSettings, HoldsOneRootPerLocaleAndStartsInEnglish) {
    LocaleFixture f;
    for (AppLocale locale : allLocales()) {
        EXPECT_EQ(f.settings.translations(locale).meta().locale, locale);
    }
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::en);
    EXPECT_FALSE(f.settings.followsDeviceLocale());
    // Addresses are compared, so an equal but separate root would fail.
    EXPECT_EQ(&f.settings.currentTranslations(), &f.settings.translations(AppLocale::en));
}

TEST(LocaleSettings, SetPluralResolverRebuildsKeepingNonEmptyOverrides) {
    const TranslationOverrides seeded{{"inbox.all", "Tout"}};
    LocaleState state;
    // Only the first build of pl gets the map; a rebuilt root can have it only by carrying it.
    LocaleSettings settings(state, [&](AppLocale locale, TranslationsOptions options) {
        // An empty cardinalResolver marks the first build, since the rebuild below passes one in.
        if (locale == AppLocale::pl && !options.cardinalResolver) options.overrides = seeded;
        return createTranslations(locale, std::move(options));
    });
    // Creates a section on the first root. The later count of 0 then shows that the new root
    // starts without sections carried over.
    settings.translations(AppLocale::pl).inbox();
    // Kept for an address comparison alone; nothing is read through it after the rebuild.
    const Translations* old = &settings.translations(AppLocale::pl);

    settings.setPluralResolver(AppLocale::pl, fallbackCardinalResolver, fallbackPluralResolver);
    settings.setPluralResolver(AppLocale::ko, fallbackCardinalResolver, fallbackPluralResolver);

    const Translations& pl = settings.translations(AppLocale::pl);
    EXPECT_NE(&pl, old);
    EXPECT_EQ(pl.meta().locale, AppLocale::pl);
    EXPECT_EQ(pl.meta().overrides, seeded);
    EXPECT_TRUE(pl.meta().cardinalResolver);
    EXPECT_EQ(pl.createdSectionCount(), 0);
    // No overrides were seeded for ko, so its rebuilt root must have none.
    EXPECT_TRUE(settings.translations(AppLocale::ko).meta().overrides.isEmpty());
}

TEST(LocaleSettings, StoredTagsPickALocaleAndStopFollowingTheDevice) {
    // Both "-" and "_" separate the parts, and an unsupported region falls back to the language,
    // as "pt-BR" gives pt. Language codes are case-sensitive: "DE" ends in English, as do unknown,
    // empty and cut-off tags such as "de-".
    const std::pair<const char*, AppLocale> cases[] = {
        {"de-DE", AppLocale::de},
        {"de", AppLocale::de},
        {"zh-Hant", AppLocale::zhHant},
        {"zh-Hant-TW", AppLocale::zhHans},
        {"zh-Hans", AppLocale::zhHans},
        {"zh_CN", AppLocale::zhHans},
        {"pt-BR", AppLocale::pt},
        {"en_US", AppLocale::en},
        {"xx", AppLocale::en},
        {"he", AppLocale::en},
        {"", AppLocale::en},
        {"DE", AppLocale::en},
        {"de-", AppLocale::en},
    };
    LocaleFixture f;
    f.settings.applyLocale(AppLocale::ja);
    for (const auto& [tag, expected] : cases) {
        SCOPED_TRACE(tag);
        // Following is switched on again for each row; otherwise the check below would pass on the
        // state left by the row before.
        f.state.useDeviceLocale();
        f.settings.applyLocaleTag(tag);
        EXPECT_EQ(f.settings.currentLocale(), expected);
        EXPECT_FALSE(f.settings.followsDeviceLocale());
        EXPECT_EQ(f.settings.currentTranslations().meta().locale, expected);
    }
}

TEST(LocaleSettings, DeviceLocaleIsMatchedAndFollowed) {
    LocaleFixture f;
    // A fixed source keeps the result independent of the machine that runs the test.
    f.state.setDeviceLocaleSource([] { return QStringLiteral("de-DE"); });
    f.settings.useDeviceLocale();
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::de);
    EXPECT_TRUE(f.settings.followsDeviceLocale());
    EXPECT_EQ(f.settings.currentTranslations().languageName(), "Deutsch");

    // The locale is already de, so what this call must change is the following: an explicit choice
    // ends it even when the locale stays the same.
    f.settings.applyLocale(AppLocale::de);
    EXPECT_FALSE(f.settings.followsDeviceLocale());
}

// Feeds the matcher parts that are already split, without tag parsing. With no supported language,
// as for "he", the result is English.
TEST(LocaleSettings, MatchingLanguageScriptAndRegion) {
    EXPECT_EQ(matchLocale("zh", QString("Hant"), std::nullopt), AppLocale::zhHant);
    EXPECT_EQ(matchLocale("zh", QString("Hant"), QString("TW")), AppLocale::zhHans);
    EXPECT_EQ(matchLocale("zh", std::nullopt, QString("CN")), AppLocale::zhHans);
    EXPECT_EQ(matchLocale("pt", std::nullopt, QString("BR")), AppLocale::pt);
    EXPECT_EQ(matchLocale("he", std::nullopt, std::nullopt), AppLocale::en);
}

TEST(LocaleSettings, SupportedLocalesAreLanguageAndScriptInOrder) {
    const QList<LocaleTag> locales = supportedLocales();
    // Fatal, because the fixed indexes 20 and 21 below would run past a shorter list.
    ASSERT_EQ(locales.size(), 22);
    EXPECT_EQ(locales.first().language, "en");
    EXPECT_FALSE(locales.first().script);
    EXPECT_EQ(locales[20].language, "zh");
    EXPECT_EQ(locales[20].script, QString("Hans"));
    // The last two entries are both Chinese, so it is the script that tells them apart.
    EXPECT_EQ(locales[21].script, QString("Hant"));
    for (const auto& tag : locales) EXPECT_FALSE(tag.region);
    EXPECT_EQ(toQLocale(AppLocale::zhHant).script(), QLocale::TraditionalHanScript);
    EXPECT_EQ(LocaleCatalog::instance().locales(), allLocales());
    EXPECT_EQ(LocaleCatalog::instance().baseLocale(), AppLocale::en);
}

TEST(LocaleSettings, ProcessWideOperationsShareOneRegistry) {
    // Other tests in the same process may have left a different locale, so the starting point is
    // set here.
    LocaleState::instance().applyLocale(AppLocale::en);
    EXPECT_EQ(&currentTranslations(), &LocaleSettings::instance().translations(AppLocale::en));
    applyLocaleTag("sv");
    EXPECT_EQ(currentLocale(), AppLocale::sv);
    EXPECT_EQ(currentTranslations().meta().locale, AppLocale::sv);
    // Puts English back for later tests. The checks above are non-fatal, so this line is reached
    // even when one of them fails.
    applyLocale(AppLocale::en);
}

}  // namespace
}  // namespace quendrel
