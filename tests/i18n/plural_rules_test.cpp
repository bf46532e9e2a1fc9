#include <gtest/gtest.h>

#include "log/logger.h"
#include "plural_rules.h"
#include "test_support.h"

namespace quendrel {
namespace {

struct PluralCase {
    AppLocale locale;
    qint64 n;
    const char* expected;
};

// One plural text read through each locale's root after start-up's registration. cs gives no
// `few` wording, so 2 to 4 take `other`. Polish has no built-in rule: its fallback gives the
// one wording to 1 alone and the other wording to 0, 2, 5, 11, 21 and 22 alike.
TEST(PluralRules, FormChosenPerLocaleAndCount) {
    LocaleFixture f;
    registerFallbackPluralResolvers(f.settings);
    const PluralCase cases[] = {
        {AppLocale::en, 0, "0 files uploaded successfully"},
        {AppLocale::en, 1, "1 file uploaded successfully"},
        {AppLocale::en, 2, "2 files uploaded successfully"},
        {AppLocale::en, 5, "5 files uploaded successfully"},
        {AppLocale::en, 11, "11 files uploaded successfully"},
        {AppLocale::en, 21, "21 files uploaded successfully"},
        {AppLocale::en, 22, "22 files uploaded successfully"},
        {AppLocale::fr, 0, "0 fichier téléchargé avec succès"},
        {AppLocale::fr, 1, "1 fichier téléchargé avec succès"},
        {AppLocale::fr, 2, "2 fichiers téléchargés avec succès"},
        {AppLocale::fr, 5, "5 fichiers téléchargés avec succès"},
        {AppLocale::fr, 11, "11 fichiers téléchargés avec succès"},
        {AppLocale::fr, 21, "21 fichiers téléchargés avec succès"},
        {AppLocale::fr, 22, "22 fichiers téléchargés avec succès"},
        {AppLocale::ru, 0, "0 файлов успешно загружено"},
        {AppLocale::ru, 1, "1 файл успешно загружен"},
        {AppLocale::ru, 2, "2 файла успешно загружено"},
        {AppLocale::ru, 5, "5 файлов успешно загружено"},
        {AppLocale::ru, 11, "11 файлов успешно загружено"},
        {AppLocale::ru, 21, "21 файл успешно загружен"},
        {AppLocale::ru, 22, "22 файла успешно загружено"},
        {AppLocale::cs, 0, "0 souborů bylo úspěšně nahráno"},
        {AppLocale::cs, 1, "1 soubor byl úspěšně nahrán"},
        {AppLocale::cs, 2, "2 souborů bylo úspěšně nahráno"},
        {AppLocale::cs, 4, "4 souborů bylo úspěšně nahráno"},
        {AppLocale::cs, 5, "5 souborů bylo úspěšně nahráno"},
        {AppLocale::cs, 21, "21 souborů bylo úspěšně nahráno"},
        {AppLocale::pl, 0, "Pomyślnie przesłano plików: 0"},
        {AppLocale::pl, 1, "Pomyślnie przesłano 1 plik"},
        {AppLocale::pl, 2, "Pomyślnie przesłano plików: 2"},
        {AppLocale::pl, 5, "Pomyślnie przesłano plików: 5"},
        {AppLocale::pl, 11, "Pomyślnie przesłano plików: 11"},
        {AppLocale::pl, 21, "Pomyślnie przesłano plików: 21"},
        {AppLocale::pl, 22, "Pomyślnie przesłano plików: 22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(enumText(c.locale).toStdString() + " n=" + std::to_string(c.n));
        EXPECT_EQ(f.settings.translations(c.locale).uploadResults().filesUploadedSuccessfully(c.n),
                  QString::fromUtf8(c.expected));
    }
}

TEST(PluralRules, RussianTextsWithTwoArgumentsChooseByLastDigits) {
    LocaleFixture f;
    const auto& notices = f.settings.translations(AppLocale::ru).uploadNotices();
    const std::pair<qint64, const char*> cases[] = {
        {1, "Laptop: Загружен 1 файл"},      {21, "Laptop: Загружен 21 файл"},
        {3, "Laptop: Загружено 3 файла"},    {24, "Laptop: Загружено 24 файла"},
        {12, "Laptop: Загружено 12 файлов"}, {0, "Laptop: Загружено 0 файлов"},
    };
    for (const auto& [n, expected] : cases) {
        EXPECT_EQ(notices.peerUploadedFiles({.name = "Laptop", .n = n}),
                  QString::fromUtf8(expected));
    }
}

TEST(PluralRules, RootResolverDecidesEvenForInheritedEnglishText) {
    const auto root = createTranslations(
        AppLocale::pl, {.cardinalResolver = [](qint64, const PluralForms&) { return "chosen"; }});
    EXPECT_EQ(root->uploadResults().filesFailedToUpload(1), "chosen");
    EXPECT_EQ(root->selection().filesWithText({.n = 4, .text = "x"}), "chosen");
}

TEST(PluralRules, FallbackResolverEdgeCases) {
    const PluralForms oneOther{.one = "one", .other = "other"};
    const PluralForms onlyOther{.other = "other"};
    const PluralForms withZero{.zero = "zero", .one = "one", .other = "other"};
    EXPECT_EQ(fallbackCardinalResolver(0, oneOther), "other");
    EXPECT_EQ(fallbackCardinalResolver(0, withZero), "zero");
    EXPECT_EQ(fallbackCardinalResolver(1, onlyOther), "other");
    EXPECT_EQ(fallbackCardinalResolver(1, oneOther), "one");
    EXPECT_EQ(fallbackCardinalResolver(2, oneOther), "other");
    for (qint64 n : {0, 1, 7, -3}) EXPECT_EQ(fallbackCardinalResolver(n, {}), QString::number(n));
    EXPECT_EQ(fallbackPluralResolver(2, oneOther), "other");
    EXPECT_EQ(fallbackPluralResolver(2, {}), "2");
}

TEST(PluralRules, BuiltInRulesKeepCldrCategoriesAndTheTwoAdditions) {
    const PluralForms all{.one = "one", .few = "few", .many = "many", .other = "other"};
    const PluralForms withZero{.zero = "zero", .one = "one", .other = "other"};
    EXPECT_EQ(builtinCardinalRule("cs")(3, all), "few");
    EXPECT_EQ(builtinCardinalRule("cs")(3, withZero), "other");
    EXPECT_EQ(builtinCardinalRule("ru")(5, all), "many");
    EXPECT_EQ(builtinCardinalRule("es")(1000000, all), "many");
    EXPECT_EQ(builtinCardinalRule("fr")(0, withZero), "zero");
    EXPECT_EQ(builtinCardinalRule("en")(0, withZero), "zero");
    EXPECT_EQ(builtinCardinalRule("de")(-1, withZero), "one");
}

TEST(PluralRules, UnknownLanguageWarnsWithItsCodeAndUsesTheFallback) {
    QStringList messages;
    const LogListener previous =
        setLogListener([&](const LogRecord& record) { messages << record.message; });
    const auto rule = builtinCardinalRule("xq");
    setLogListener(previous);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains("\"xq\"")) << messages.first().toStdString();
    EXPECT_EQ(rule(0, {.one = "one", .other = "other"}), "other");
    EXPECT_EQ(rule(1, {.one = "one", .other = "other"}), "one");
}

TEST(PluralRules, RegistrationGivesResolversToTheLocalesWithoutBuiltInRule) {
    LocaleFixture f;
    registerFallbackPluralResolvers(f.settings);
    const QList<AppLocale> builtIn{AppLocale::cs, AppLocale::de, AppLocale::en, AppLocale::es,
                                   AppLocale::fr, AppLocale::it, AppLocale::ru, AppLocale::sv};
    int registered = 0;
    for (AppLocale locale : allLocales()) {
        SCOPED_TRACE(enumText(locale).toStdString());
        const bool hasResolver = bool(f.settings.translations(locale).meta().cardinalResolver);
        EXPECT_EQ(hasResolver, !builtIn.contains(locale));
        registered += hasResolver;
    }
    EXPECT_EQ(registered, 14);
}

}  // namespace
}  // namespace quendrel
