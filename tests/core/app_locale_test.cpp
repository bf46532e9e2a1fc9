/*
 * Checks how locales are turned into codes, tags and text, how a tag is matched to a locale, and
 * how LocaleState tells a followed device locale from a chosen one. Two lookups are set apart:
 * localeFromTag accepts only a locale's own tag, while localeForTag always has an answer and falls
 * back to English.
 */
#include <gtest/gtest.h>

#include "core/locale/app_locale.h"
#include "core/locale/locale_state.h"
#include "core/records/value_traits.h"

namespace quendrel {
namespace {

TEST(AppLocale, CodesTagsAndTextForms) {
    EXPECT_EQ(allLocales().size(), 22);
    EXPECT_EQ(allLocales().first(), AppLocale::en);
    EXPECT_EQ(allLocales().last(), AppLocale::zhHant);
    EXPECT_EQ(languageCode(AppLocale::zhHans), "zh");
    EXPECT_EQ(scriptCode(AppLocale::zhHant), QString("Hant"));
    EXPECT_FALSE(scriptCode(AppLocale::de));
    EXPECT_EQ(languageTag(AppLocale::zhHans), "zh-Hans");
    EXPECT_EQ(languageTag(AppLocale::pt), "pt");
    EXPECT_EQ(enumText(AppLocale::zhHans), "AppLocale.zhHans");
    EXPECT_EQ(platformLocaleText(AppLocale::zhHans),
              "Locale{languageCode: zh, scriptCode: Hans, countryCode: null}");
    EXPECT_EQ(platformLocaleText(AppLocale::de),
              "Locale{languageCode: de, scriptCode: null, countryCode: null}");
    EXPECT_EQ(localeFromTag("zh-Hant"), AppLocale::zhHant);
    // A region or a missing script is enough for no match, though localeForTag resolves both of
    // these tags.
    EXPECT_FALSE(localeFromTag("en-US"));
    EXPECT_FALSE(localeFromTag("zh"));
}

TEST(AppLocale, TagsPickTheBestLocale) {
    struct Case {
        const char* tag;
        AppLocale expected;
    };
    // Either separator works, and the script may be in lower case. A known language with a region
    // gives that language, even for a numeric region such as 419. Chinese becomes Traditional only
    // when the script is the last part, so zh-Hant-TW gives zhHans. An upper-case language, a
    // third part after de-DE, an unsupported language and an empty tag all end at English.
    const Case cases[] = {
        {"de-DE", AppLocale::de},
        {"zh-Hant", AppLocale::zhHant},
        {"zh_hant", AppLocale::zhHant},
        {"zh-Hant-TW", AppLocale::zhHans},
        {"zh-CN", AppLocale::zhHans},
        {"zh", AppLocale::zhHans},
        {"pt-BR", AppLocale::pt},
        {"en_US", AppLocale::en},
        {"he", AppLocale::en},
        {"xx", AppLocale::en},
        {"", AppLocale::en},
        {"DE", AppLocale::en},
        {"de-DE-x", AppLocale::en},
        {"fr-419", AppLocale::fr},
    };
    for (const auto& c : cases) EXPECT_EQ(LocaleState::localeForTag(c.tag), c.expected) << c.tag;
}

TEST(AppLocale, SwitchingRecordsWhetherTheDeviceIsFollowed) {
    LocaleState state;
    state.setDeviceLocaleSource([] { return QStringLiteral("fr-FR"); });
    int changes = 0;
    QObject::connect(&state, &LocaleState::changed, [&] { ++changes; });
    // Setting the source alone doesn't switch the locale.
    EXPECT_EQ(state.currentLocale(), AppLocale::en);
    EXPECT_FALSE(state.followsDeviceLocale());

    state.useDeviceLocale();
    EXPECT_EQ(state.currentLocale(), AppLocale::fr);
    EXPECT_TRUE(state.followsDeviceLocale());

    state.applyLocaleTag("fr");  // the same locale still tells the watchers
    // One change came from useDeviceLocale and one from applyLocaleTag.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(state.followsDeviceLocale());
}

}  // namespace
}  // namespace quendrel
