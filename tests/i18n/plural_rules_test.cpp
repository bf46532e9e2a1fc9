/*
 * Tests the choice of plural wording at three levels. First the built-in rules are called directly
 * with forms that spell out their own category, then real texts are read through the registry's
 * roots, and finally custom and fallback resolvers are tried on small sets of forms. A rule takes
 * a count and the wordings a text offers and returns one of them, so missing wordings and the
 * optional `zero` matter as much as the count. The remaining cases cover a language without a rule
 * and check that the locales in use have one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/log/logger.h"
#include "i18n/plural_rules.h"
#include "test_support.h"

namespace quendrel {
namespace {

// Each wording names its category, so that a case reads which one the rule chose.
const PluralForms everyCategory{
    .zero = "zero", .one = "one", .two = "two", .few = "few", .many = "many", .other = "other"};

// One row: with each of these counts, the language's rule must pick this category.
struct CategoryCase {
    const char* language;
    std::vector<qint64> counts;
    const char* category;
};

// CLDR's cardinal rules for whole counts, by the sample counts of each category. The languages
// that share a rule share their rows' counts.
TEST(PluralRules, EachLanguageChoosesCldrCategories) {
    // The samples sit at the edges of the rules. In ru, 21 ends in 1 and is "one", but 11 and 111
    // are "many"; in pl only 1 itself is "one", so 21 is "many". In ar the last two digits count:
    // 103 leaves 3 and is "few", 111 leaves 11 and is "many", 102 leaves 2 and is "other". In ro,
    // 119 leaves 19 and is "few", while 120 is "other". In fr, pt, es and it, whole millions are
    // "many", but 1000001 is not.
    const CategoryCase cases[] = {
        {"ar", {0}, "zero"},
        {"ar", {1}, "one"},
        {"ar", {2}, "two"},
        {"ar", {3, 4, 10, 103, 110, 1003}, "few"},
        {"ar", {11, 26, 99, 111, 199, 1011}, "many"},
        {"ar", {100, 101, 102, 200, 1000, 1000000}, "other"},
        {"cs", {1}, "one"},
        {"cs", {2, 3, 4}, "few"},
        {"cs", {0, 5, 11, 21, 22, 100}, "other"},
        {"pl", {1}, "one"},
        {"pl", {2, 3, 4, 22, 24, 32, 102, 1004}, "few"},
        {"pl", {0, 5, 11, 12, 14, 21, 25, 100, 111, 112}, "many"},
        {"ru", {1, 21, 31, 101, 1001}, "one"},
        {"ru", {2, 4, 22, 24, 102, 1002}, "few"},
        {"ru", {0, 5, 11, 12, 14, 19, 20, 25, 100, 111, 112}, "many"},
        {"uk", {1, 21, 31, 101, 1001}, "one"},
        {"uk", {2, 4, 22, 24, 102, 1002}, "few"},
        {"uk", {0, 5, 11, 12, 14, 19, 20, 25, 100, 111, 112}, "many"},
        {"ro", {1}, "one"},
        {"ro", {0, 2, 19, 101, 119, 1001}, "few"},
        {"ro", {20, 21, 100, 120, 1000}, "other"},
        {"fr", {0, 1}, "one"},
        {"fr", {1000000, 2000000}, "many"},
        {"fr", {2, 5, 100, 1000001}, "other"},
        {"pt", {0, 1}, "one"},
        {"pt", {1000000, 3000000}, "many"},
        {"pt", {2, 5, 100, 1000001}, "other"},
        {"es", {1}, "one"},
        {"es", {1000000, 2000000}, "many"},
        {"es", {0, 2, 5, 1000001}, "other"},
        {"it", {1}, "one"},
        {"it", {1000000}, "many"},
        {"it", {0, 2, 5, 1000001}, "other"},
        {"de", {1}, "one"},
        {"de", {0, 2, 21, 1000000}, "other"},
        {"el", {1}, "one"},
        {"el", {0, 2, 21, 1000000}, "other"},
        {"en", {1}, "one"},
        {"en", {0, 2, 21, 1000000}, "other"},
        {"fi", {1}, "one"},
        {"fi", {0, 2, 21, 1000000}, "other"},
        {"nl", {1}, "one"},
        {"nl", {0, 2, 21, 1000000}, "other"},
        {"sv", {1}, "one"},
        {"sv", {0, 2, 21, 1000000}, "other"},
        {"tr", {1}, "one"},
        {"tr", {0, 2, 21, 1000000}, "other"},
        {"id", {1, 2, 21, 1000000}, "other"},
        {"ja", {1, 2, 21, 1000000}, "other"},
        {"ko", {1, 2, 21, 1000000}, "other"},
        {"zh", {1, 2, 21, 1000000}, "other"},
    };
    for (const auto& c : cases) {
        const PluralResolver rule = builtinCardinalRule(QString::fromLatin1(c.language));
        for (const qint64 n : c.counts) {
            // Names the row and count in a failure, since the bare category would not show which
            // pair went wrong.
            SCOPED_TRACE(std::string(c.language) + " n=" + std::to_string(n));
            // 0 takes `zero` whenever a text gives one; these forms give it, so 0 is asked
            // without it for every language but Arabic, whose rule names it.
            PluralForms forms = everyCategory;
            if (n == 0 && std::string(c.language) != "ar") forms.zero.reset();
            EXPECT_EQ(rule(n, forms), c.category);
            // For example, -22 in pl must give "few", just as 22 does.
            EXPECT_EQ(rule(-n, forms), c.category) << "a negative count counts as its size";
        }
    }
}

struct TextCase {
    AppLocale locale;
    qint64 n;
    const char* expected;
};

// One plural text read through each locale's root as start-up leaves it.
TEST(PluralRules, TranslationsGiveTheWordingOfEachCategory) {
    LocaleFixture f;
    // Counts appear as plain digits without grouping, as in "1000000 de fichiers". French and
    // Portuguese use the singular for 0, English the plural. Romanian adds "de" at 20 but not at 2
    // or 101, and Polish has "pliki" for 2 and 22 but "plików" for 12 and 21.
    const TextCase cases[] = {
        {AppLocale::en, 0, "0 files uploaded successfully"},
        {AppLocale::en, 1, "1 file uploaded successfully"},
        {AppLocale::en, 2, "2 files uploaded successfully"},
        {AppLocale::en, 21, "21 files uploaded successfully"},
        {AppLocale::fr, 0, "0 fichier téléchargé avec succès"},
        {AppLocale::fr, 1, "1 fichier téléchargé avec succès"},
        {AppLocale::fr, 2, "2 fichiers téléchargés avec succès"},
        {AppLocale::fr, 1000000, "1000000 de fichiers téléchargés avec succès"},
        {AppLocale::ru, 0, "0 файлов успешно загружено"},
        {AppLocale::ru, 1, "1 файл успешно загружен"},
        {AppLocale::ru, 2, "2 файла успешно загружено"},
        {AppLocale::ru, 5, "5 файлов успешно загружено"},
        {AppLocale::ru, 11, "11 файлов успешно загружено"},
        {AppLocale::ru, 21, "21 файл успешно загружен"},
        {AppLocale::ru, 22, "22 файла успешно загружено"},
        {AppLocale::cs, 0, "0 souborů bylo úspěšně nahráno"},
        {AppLocale::cs, 1, "1 soubor byl úspěšně nahrán"},
        {AppLocale::cs, 2, "2 soubory byly úspěšně nahrány"},
        {AppLocale::cs, 4, "4 soubory byly úspěšně nahrány"},
        {AppLocale::cs, 5, "5 souborů bylo úspěšně nahráno"},
        {AppLocale::cs, 21, "21 souborů bylo úspěšně nahráno"},
        {AppLocale::pl, 0, "Pomyślnie przesłano 0 plików"},
        {AppLocale::pl, 1, "Pomyślnie przesłano 1 plik"},
        {AppLocale::pl, 2, "Pomyślnie przesłano 2 pliki"},
        {AppLocale::pl, 5, "Pomyślnie przesłano 5 plików"},
        {AppLocale::pl, 12, "Pomyślnie przesłano 12 plików"},
        {AppLocale::pl, 21, "Pomyślnie przesłano 21 plików"},
        {AppLocale::pl, 22, "Pomyślnie przesłano 22 pliki"},
        {AppLocale::uk, 1, "1 файл успішно завантажено"},
        {AppLocale::uk, 3, "3 файли успішно завантажено"},
        {AppLocale::uk, 11, "11 файлів успішно завантажено"},
        {AppLocale::uk, 21, "21 файл успішно завантажено"},
        {AppLocale::uk, 24, "24 файли успішно завантажено"},
        {AppLocale::ar, 0, "تم رفع 0 ملف بنجاح"},
        {AppLocale::ar, 1, "تم رفع 1 ملف بنجاح"},
        {AppLocale::ar, 2, "تم رفع 2 ملفين بنجاح"},
        {AppLocale::ar, 3, "تم رفع 3 ملفات بنجاح"},
        {AppLocale::ar, 11, "تم رفع 11 ملفًا بنجاح"},
        {AppLocale::ar, 100, "تم رفع 100 ملف بنجاح"},
        {AppLocale::ro, 1, "1 fișier încărcat cu succes"},
        {AppLocale::ro, 2, "2 fișiere încărcate cu succes"},
        {AppLocale::ro, 20, "20 de fișiere încărcate cu succes"},
        {AppLocale::ro, 101, "101 fișiere încărcate cu succes"},
        {AppLocale::pt, 0, "0 arquivo enviado com sucesso"},
        {AppLocale::pt, 2, "2 arquivos enviados com sucesso"},
        {AppLocale::ko, 1, "1개 파일 업로드 성공"},
        {AppLocale::zhHans, 1, "成功上传 1 个文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(enumText(c.locale).toStdString() + " n=" + std::to_string(c.n));
        // The expected texts hold non-ASCII letters, so they are decoded from UTF-8 explicitly
        // before comparing.
        EXPECT_EQ(f.settings.translations(c.locale).uploadResults().filesUploadedSuccessfully(c.n),
                  QString::fromUtf8(c.expected));
    }
}

TEST(PluralRules, RussianTextsWithTwoArgumentsChooseByLastDigits) {
    LocaleFixture f;
    // A reference into a root owned by the fixture, so `f` has to outlive it.
    const auto& notices = f.settings.translations(AppLocale::ru).uploadNotices();
    // The verb changes along with the noun: 21 takes the singular "Загружен", while 24 and 12 take
    // "Загружено" with "файла" and "файлов". The name is passed along and has no part in the
    // choice.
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
    // The resolver ignores both the count and the forms, so "chosen" can come from nowhere else. A
    // text that picked its wording without asking the root would show its own words here.
    const auto root = createTranslations(
        AppLocale::pl, {.cardinalResolver = [](qint64, const PluralForms&) { return "chosen"; }});
    EXPECT_EQ(root->uploadResults().filesFailedToUpload(1), "chosen");
    EXPECT_EQ(root->selection().filesWithText({.n = 4, .text = "x"}), "chosen");
}

// The fallback knows three cases: 0 takes `zero` if given, 1 takes `one` if given, and the rest
// take `other`. A missing `zero` or `one` also ends at `other`.
TEST(PluralRules, FallbackResolverEdgeCases) {
    const PluralForms oneOther{.one = "one", .other = "other"};
    const PluralForms onlyOther{.other = "other"};
    const PluralForms withZero{.zero = "zero", .one = "one", .other = "other"};
    EXPECT_EQ(fallbackCardinalResolver(0, oneOther), "other");
    EXPECT_EQ(fallbackCardinalResolver(0, withZero), "zero");
    EXPECT_EQ(fallbackCardinalResolver(1, onlyOther), "other");
    EXPECT_EQ(fallbackCardinalResolver(1, oneOther), "one");
    EXPECT_EQ(fallbackCardinalResolver(2, oneOther), "other");
    // With no wordings at all the count itself is returned, sign included, so -3 gives "-3" and
    // the result is not empty.
    for (qint64 n : {0, 1, 7, -3}) EXPECT_EQ(fallbackCardinalResolver(n, {}), QString::number(n));
    EXPECT_EQ(fallbackPluralResolver(2, oneOther), "other");
    EXPECT_EQ(fallbackPluralResolver(2, {}), "2");
}

// Covers what the rules do beyond choosing a category. A chosen category that the text lacks gives
// `other`: 3 in cs is "few", 5 in ru is "many" and 2 in ar is "two", none of which is given here.
// A `zero` wording wins for 0 even where the rule says otherwise, as in French, where 0 is "one".
TEST(PluralRules, ZeroWordingAndMissingCategoriesFollowTheTwoAdditions) {
    const PluralForms withZero{.zero = "zero", .one = "one", .other = "other"};
    EXPECT_EQ(builtinCardinalRule("cs")(3, withZero), "other");
    EXPECT_EQ(builtinCardinalRule("ru")(5, withZero), "other");
    EXPECT_EQ(builtinCardinalRule("ar")(2, withZero), "other");
    EXPECT_EQ(builtinCardinalRule("fr")(0, withZero), "zero");
    EXPECT_EQ(builtinCardinalRule("en")(0, withZero), "zero");
    // The size decides, so -1 is singular like 1.
    EXPECT_EQ(builtinCardinalRule("de")(-1, withZero), "one");
}

// The warning comes when the rule is looked up, not when it is used: the listener is already gone
// by the time the rule is called.
TEST(PluralRules, UnknownLanguageWarnsWithItsCodeAndUsesTheFallback) {
    QStringList messages;
    const LogListener previous =
        setLogListener([&](const LogRecord& record) { messages << record.message; });
    const auto rule = builtinCardinalRule("xq");
    // Restored before the first fatal check. An early return would otherwise leave a listener
    // installed that refers to the destroyed `messages`.
    setLogListener(previous);
    // Fatal, because first() below needs a non-empty list.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains("\"xq\"")) << messages.first().toStdString();
    EXPECT_EQ(rule(0, {.one = "one", .other = "other"}), "other");
    EXPECT_EQ(rule(1, {.one = "one", .other = "other"}), "one");
}

// A locale added without a rule for its language fails here, rather than warning at run time and
// using the fallback.
TEST(PluralRules, EveryLocaleHasABuiltInRule) {
    for (AppLocale locale : allLocales()) {
        SCOPED_TRACE(enumText(locale).toStdString());
        EXPECT_TRUE(hasBuiltinCardinalRule(languageCode(locale)));
    }
}

}  // namespace
}  // namespace quendrel
