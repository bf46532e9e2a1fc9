/*
 * Checks the wording of individual texts, mostly letter for letter. Roots come straight from
 * createTranslations, so no registry or current locale is involved and the tests share no state.
 * Most cases fill a table of built texts and expected strings and pass it to expectAll; others
 * loop over the locales or over awkward names. Together they cover where arguments land, empty
 * arguments, literal insertion and line structure.
 */
#include <gtest/gtest.h>

#include "create_translations.h"

namespace quendrel {
namespace {

// `actual` is built while the table is being filled, so a row holds a finished text, and `what`
// names it in a failure.
struct TextCase {
    const char* what;
    QString actual;
    const char* expected;
};

// Uses a non-fatal check, so one wrong row does not hide the rows after it.
void expectAll(const std::vector<TextCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(c.actual, QString::fromUtf8(c.expected)) << c.what;
}

TEST(Texts, ParameterisedEnglishTexts) {
    const auto t = createTranslations(AppLocale::en);
    // Arguments follow the order of each struct's fields, which need not be their order in the
    // text: {.total = 10, .count = 3} reads "3 of 10 selected". Empty arguments leave the words
    // around them untouched, including the trailing space in "(0) Saved to ". Numbers are plain
    // digits, so the port is "49284" with no separator. The reason in peerFilesFailed is itself a
    // text from another section, placed inside the parentheses.
    expectAll({
        {"countSavedTo", t->saving().countSavedTo({.path = "/home/a", .n = 3}),
         "(3) Saved to /home/a"},
        {"countSavedTo empty path", t->saving().countSavedTo({.path = "", .n = 0}),
         "(0) Saved to "},
        {"countUploadedTo", t->uploadNotices().countUploadedTo({.n = 0, .name = "Laptop"}),
         "(0) Uploaded to Laptop"},
        {"countFailedToUploadTo",
         t->uploadNotices().countFailedToUploadTo({.name = "Laptop", .n = 2}),
         "(2) Failed to upload to Laptop"},
        {"uploadStats",
         t->uploadNotices().uploadStats({.size = "3 MB", .speed = "1 MB", .time = "3s"}),
         "Size: 3 MB\nTime: 3s\nSpeed: 1 MB/s"},
        {"uploadStats empty", t->uploadNotices().uploadStats({}), "Size: \nTime: \nSpeed: /s"},
        {"peerPairingFailedWithError",
         t->peerNotices().peerPairingFailedWithError({.code = -1, .name = "Laptop"}),
         "Laptop: Pairing failed with error #-1"},
        {"selectedOfTotal", t->inbox().selectedOfTotal({.total = 10, .count = 3}),
         "3 of 10 selected"},
        {"durationHourMinSec", t->durations().durationHourMinSec({.h = 1, .m = 5, .s = 9}),
         "1h 5m 9s"},
        {"durationSeconds", t->durations().durationSeconds(0), "0s"},
        {"portOptionalDefault", t->networkSettings().portOptionalDefault(49284),
         "Port is optional, default is 49284."},
        {"pairedWith empty", t->pairing().pairedWith(""), "Paired with "},
        {"deleteNamedQuestion empty", t->inbox().deleteNamedQuestion(""), "Delete ?"},
        {"countDeletedPermanently", t->deletion().countDeletedPermanently(1),
         "(1) Deleted permanently"},
        {"versionLabel", t->about().versionLabel("1.2.3"), "Version: 1.2.3"},
        {"peerUploadedFiles", t->uploadNotices().peerUploadedFiles({.name = "A", .n = 1}),
         "A: Uploaded 1 file"},
        {"filesWithText", t->selection().filesWithText({.n = 2, .text = "4 MB"}), "2 files - 4 MB"},
        {"peerFilesFailed one",
         t->uploadNotices().peerFilesFailed(
             {.name = "A", .n = 1, .reason = t->receiveFailures().diskFull()}),
         "A: 1 file failed (the disk is full)"},
        {"peerFilesFailed other",
         t->uploadNotices().peerFilesFailed(
             {.name = "A", .n = 3, .reason = t->receiveFailures().senderStopped()}),
         "A: 3 files failed (the sender stopped sending)"},
    });
}

TEST(Texts, EveryLocaleSaysHowManyReceivedFilesFailedAndWhy) {
    const auto english = createTranslations(AppLocale::en);
    const auto& base = english->receiveFailures();
    // Compared by position with the list built for each locale below, so both must name the
    // reasons in the same order.
    const QStringList englishReasons{base.folderNotWritable(), base.diskFull(), base.nameTooLong(),
                                     base.senderStopped(), base.notSaved()};
    for (AppLocale locale : allLocales()) {
        SCOPED_TRACE(enumText(locale).toStdString());
        const auto t = createTranslations(locale);
        const auto& why = t->receiveFailures();
        const QStringList reasons{why.folderNotWritable(), why.diskFull(), why.nameTooLong(),
                                  why.senderStopped(), why.notSaved()};
        for (qsizetype i = 0; i < reasons.size(); ++i) {
            EXPECT_FALSE(reasons[i].isEmpty());
            // English is left out because it would be compared with itself. For other locales, a
            // text equal to the English one counts as untranslated.
            if (locale != AppLocale::en) {
                EXPECT_NE(reasons[i], englishReasons[i]);
            }
        }
        // These counts reach different wordings in languages with several forms: in ru, 1 is
        // "one", 2 is "few" and 5 is "many". A wording that dropped one of the arguments would be
        // noticed here.
        for (const qint64 n : {1, 2, 5}) {
            const QString text =
                t->uploadNotices().peerFilesFailed({.name = "Laptop", .n = n, .reason = "why"});
            EXPECT_TRUE(text.startsWith("Laptop")) << text.toStdString();
            // The count must appear as Western digits in every locale, so a wording that leaves
            // the number out, even for 1, fails.
            EXPECT_TRUE(text.contains(QString::number(n))) << text.toStdString();
            EXPECT_TRUE(text.contains("why")) << text.toStdString();
        }
    }
}

TEST(Texts, LocalesPlaceArgumentsWhereTheirLanguageNeedsThem) {
    const auto ja = createTranslations(AppLocale::ja);
    const auto ko = createTranslations(AppLocale::ko);
    const auto zhHans = createTranslations(AppLocale::zhHans);
    const auto zhHant = createTranslations(AppLocale::zhHant);
    const auto uk = createTranslations(AppLocale::uk);
    const auto el = createTranslations(AppLocale::el);
    const auto ru = createTranslations(AppLocale::ru);
    const auto de = createTranslations(AppLocale::de);
    // The same arguments move with the language: English puts the count first in "3 of 10", while
    // Korean and Simplified Chinese name the total first. Spaces and punctuation are part of the
    // check, as in "250 毫秒" against "250毫秒", or the full-width colon that just one of the two
    // Chinese locales uses.
    expectAll({
        {"ja error", ja->peerNotices().peerPairingFailedWithError({.code = 403, .name = "Laptop"}),
         "Laptop: エラー#403 でペアリングに失敗しました"},
        {"ko selected", ko->inbox().selectedOfTotal({.total = 10, .count = 3}),
         "10개 중 3개 선택됨"},
        {"zh-Hans selected", zhHans->inbox().selectedOfTotal({.total = 10, .count = 3}),
         "已选择 10 中的 3"},
        {"zh-Hans duration", zhHans->durations().durationHourMinSec({.h = 1, .m = 5, .s = 9}),
         "1 小时 5 分 9 秒"},
        {"uk duration", uk->durations().durationHourMinSec({.h = 1, .m = 5, .s = 9}), "1г 5хв 9с"},
        {"zh-Hans ms", zhHans->durations().durationMilliseconds(250), "250 毫秒"},
        {"zh-Hant ms", zhHant->durations().durationMilliseconds(250), "250毫秒"},
        {"de ms", de->durations().durationMilliseconds(250), "250ms"},
        {"el locked", el->peerNotices().isLocked("Laptop"), "Το Laptop είναι κλειδωμένο"},
        {"zh-Hans busy", zhHans->peerNotices().peerBusy("Laptop"), "Laptop：忙于其他请求"},
        {"zh-Hant busy", zhHant->peerNotices().peerBusy("Laptop"), "Laptop: 忙於另一次請求"},
        {"zh-Hans uploaded", zhHans->uploadResults().filesUploadedSuccessfully(3),
         "成功上传 3 个文件"},
        {"ko failed", ko->uploadResults().filesFailedToUpload(3), "3개 파일 업로드 실패"},
        {"de sent", de->pairing().pairingRequestSentTo("PC"), "Kopplungsanfrage an PC gesendet"},
        {"ru yes", ru->answers().yes(), "Да"},
        {"de yes", de->answers().yes(), "Yes"},
        {"ru counted", ru->saving().countSavedTo({.path = "/x", .n = 2}),
         "(2) Сохранены в папку /x"},
    });
}

// Names that look like formatting marks must come out unchanged. If arguments were filled in one
// after another with QString::arg, a name of "%1" could be replaced by the next argument; "{name}"
// tries the same with the translation files' own notation, and "<b>x" would show any escaping of
// markup.
TEST(Texts, PeerSuppliedWordsAreInsertedLiterally) {
    const auto en = createTranslations(AppLocale::en);
    const auto ko = createTranslations(AppLocale::ko);
    for (const QString& alias :
         {QString("%1"), QString("<b>x"), QString("%1%2 %L1"), QString("{name}")}) {
        SCOPED_TRACE(alias.toStdString());
        EXPECT_EQ(en->peerNotices().isOffline(alias), alias + " is offline");
        // Two arguments are needed to see a second replacement: with the name "%1" the result must
        // be "(7) Uploaded to %1".
        EXPECT_EQ(en->uploadNotices().countUploadedTo({.n = 7, .name = alias}),
                  "(7) Uploaded to " + alias);
        EXPECT_EQ(en->uploadNotices().peerUploadedFiles({.name = alias, .n = 2}),
                  alias + ": Uploaded 2 files");
        // Here the name opens the text, so it is also tried with nothing in front of it.
        EXPECT_EQ(ko->inbox().deleteNamedQuestion(alias),
                  alias + QString::fromUtf8("을(를) 삭제하시겠습니까?"));
    }
}

TEST(Texts, MultiLineTextsKeepTheirShape) {
    const auto en = createTranslations(AppLocale::en);
    const QStringList warning = en->settings().resetWarning().split('\n');
    // Fatal, because the lines are then read by index. split keeps empty parts, so the blank line
    // before the last one counts among the six.
    ASSERT_EQ(warning.size(), 6);
    EXPECT_EQ(warning[0], "WARNING:");
    EXPECT_TRUE(warning[4].isEmpty());
    EXPECT_EQ(warning[5], "RESTART APP TO TAKE EFFECT!");

    const QString help = en->help().helpText();
    // Of these 16 lines, 12 are indented bullets, as counted below, which leaves 4 others, the
    // opening heading among them.
    EXPECT_EQ(help.split('\n').size(), 16);
    // A closing newline would add an empty last line wherever the text is shown.
    EXPECT_FALSE(help.endsWith('\n'));
    EXPECT_EQ(help.count("\n\t- "), 12);
    EXPECT_TRUE(help.startsWith("1. **Installation**:\n\t- To start using Quendrel"));
    EXPECT_EQ(en->password().passwordLocked(), "Password | Locked");
    // The quotation marks belong to the text shown and are not just C++ escaping.
    EXPECT_EQ(en->server().serverFailureHint(),
              "Other devices will not be able to connect. Click \"Restart Server\" to fix it.");
}

}  // namespace
}  // namespace quendrel
