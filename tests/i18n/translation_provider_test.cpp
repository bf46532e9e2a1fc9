/*
 * Exercises the two ends of locale handling: a provider that passes each switch in the settings on
 * as a signal, and a watcher that brings changes of the system's locales in. Both work on the
 * fixture's shared state, so a switch made through the settings shows in the provider at once.
 */
#include <gtest/gtest.h>

#include "i18n/system_locale_watcher.h"
#include "i18n/translation_provider.h"
#include "test_support.h"

namespace quendrel {
namespace {

TEST(TranslationProvider, EverySwitchIsSignalledAlsoToTheSameLocale) {
    LocaleFixture f;
    TranslationProvider provider(f.settings);
    int changes = 0;
    QObject::connect(&provider, &TranslationProvider::changed, [&] { ++changes; });
    EXPECT_EQ(provider.locale(), AppLocale::en);

    f.settings.applyLocale(AppLocale::fr);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(provider.locale(), AppLocale::fr);
    // Comparing addresses shows that the provider hands out the settings' own tree, not an equal
    // copy.
    EXPECT_EQ(&provider.translations(), &f.settings.translations(AppLocale::fr));

    // Applying fr again changes nothing but still counts, so these three calls take the count from
    // 1 to 4.
    f.settings.applyLocale(AppLocale::fr);
    f.settings.applyLocaleTag("zh-Hant");
    f.settings.useDeviceLocale();
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(provider.languageTag(), languageTag(f.settings.currentLocale()));
}

TEST(TranslationProvider, PlatformLocaleHasLanguageAndScriptOnly) {
    LocaleFixture f;
    TranslationProvider provider(f.settings);
    f.settings.applyLocale(AppLocale::zhHans);
    const LocaleTag tag = provider.platformLocale();
    EXPECT_EQ(tag.language, "zh");
    EXPECT_EQ(tag.script, QString("Hans"));
    EXPECT_FALSE(tag.region);
}

TEST(SystemLocaleWatcher, FollowsSystemChangesOnlyWhileFollowingTheDevice) {
    LocaleFixture f;
    SystemLocaleWatcher watcher(f.state);
    f.state.setDeviceLocaleSource([] { return QStringLiteral("de-DE"); });
    f.settings.useDeviceLocale();
    ASSERT_EQ(f.settings.currentLocale(), AppLocale::de);

    // The first entry decides: fr wins although de, the current locale, is also listed.
    watcher.onSystemLocalesChanged({"fr-FR", "de-DE"});
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::fr);
    EXPECT_TRUE(f.settings.followsDeviceLocale());

    // An empty list falls back to English but does not end the following of the device.
    watcher.onSystemLocalesChanged({});
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::en);
    EXPECT_TRUE(f.settings.followsDeviceLocale());

    // An explicit choice ends the following, so the ja-JP reported next has no effect.
    f.settings.applyLocale(AppLocale::it);
    watcher.onSystemLocalesChanged({"ja-JP"});
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::it);
    EXPECT_FALSE(f.settings.followsDeviceLocale());
}

}  // namespace
}  // namespace quendrel
