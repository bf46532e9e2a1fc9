/*
 * Checks the parts of the dialogs that need no window: the texts of sizes and upload summaries,
 * the filter for digits, the request that carries one answer to its waiter, and the fake service
 * that other tests can script. The request tests start a coroutine that waits, then answer,
 * dismiss or destroy the request and look at what the coroutine received. The fake is checked both
 * for the answers it gives and for the calls it records.
 */
#include <optional>

#include <gtest/gtest.h>

#include "core/util/blocking_wait.h"
#include "i18n/locale_settings.h"
#include "support/fake_dialog_service.h"
#include "support/file_size_cases.h"
#include "translations.h"
#include "ui/common/formatting.h"
#include "ui/dialogs/dialog_request.h"
#include "ui/dialogs/digits_only_validator.h"
#include "ui/dialogs/upload_summary_texts.h"

namespace quendrel {
namespace {

TEST(FileSizeFormat, roundsHalfAwayFromZeroInEachUnit) {
    for (const auto& [bytes, text] : testing::fileSizeCases) {
        EXPECT_EQ(formatFileSize(bytes), QString::fromLatin1(text)) << bytes;
    }
}

TEST(UploadSummaryTexts, durationsAndSpeed) {
    const auto& t = currentTranslations();
    // Below one second the time is in milliseconds; above it parts of a second are dropped, so
    // 59999 is 59s and not a minute. Once a larger unit appears the smaller ones stay even at
    // zero, as in 2h 0m 0s.
    const std::pair<qint64, const char*> durations[] = {
        {0, "0ms"},       {650, "650ms"},    {4000, "4s"},          {59999, "59s"},
        {60000, "1m 0s"}, {125000, "2m 5s"}, {3725000, "1h 2m 5s"}, {7200000, "2h 0m 0s"},
    };
    for (const auto& [ms, text] : durations) {
        EXPECT_EQ(UploadSummaryTexts::durationText(t, ms), QString::fromLatin1(text)) << ms;
    }
    // Bytes for each second from a time in milliseconds: 10485760 * 1000 / 4000 = 2621440. A time
    // of zero gives zero instead of a division by it.
    EXPECT_EQ(UploadSummaryTexts::speed(10485760, 4000), 2621440);
    EXPECT_EQ(UploadSummaryTexts::speed(10485760, 0), 0);
    EXPECT_EQ(UploadSummaryTexts::speed(999, 1000), 999);
    // With no files sent and none failed both lines stay empty, while the size, time and speed are
    // still given.
    const auto texts = UploadSummaryTexts::make(t, QStringLiteral("Pixel"), 0, 0, 5, 0);
    EXPECT_TRUE(texts.sentLine.isEmpty());
    EXPECT_TRUE(texts.failedLine.isEmpty());
    EXPECT_EQ(texts.stats, QStringLiteral("Size: 5 B\nTime: 0ms\nSpeed: 0 B/s"));
}

TEST(UploadSummaryTexts, failedFilesSayWhyWhenTheReasonIsKnown) {
    const auto& t = currentTranslations();
    // The reason is added after a colon and only when one is passed; without it the line ends
    // after the count. One failed file takes the singular form.
    const QString reason = t.uploadResults().connectionLost();
    EXPECT_EQ(UploadSummaryTexts::make(t, QStringLiteral("Pixel"), 1, 2, 5, 0, reason).failedLine,
              QStringLiteral("2 files failed to upload: the connection to the device was lost"));
    EXPECT_EQ(UploadSummaryTexts::make(t, QStringLiteral("Pixel"), 0, 1, 5, 0, reason).failedLine,
              QStringLiteral("1 file failed to upload: the connection to the device was lost"));
    EXPECT_EQ(UploadSummaryTexts::make(t, QStringLiteral("Pixel"), 1, 2, 5, 0).failedLine,
              QStringLiteral("2 files failed to upload"));
}

TEST(DigitsOnlyValidator, keepsOnlyAsciiDigitsAndMovesTheCursorWithThem) {
    struct Case {
        QString input;
        int pos;
        QString digits;
        int newPos;
    };
    // The cursor ends up behind the digits that were kept in front of it. In "12a3" with the
    // cursor at 3, the characters before it are 1, 2 and a, so it moves to 2. Digits of other
    // scripts are dropped like letters.
    const Case cases[] = {
        {QStringLiteral("12a3"), 3, QStringLiteral("123"), 2},
        {QStringLiteral(" 4 5 "), 5, QStringLiteral("45"), 2},
        {QStringLiteral("abc"), 1, QString(), 0},
        {QStringLiteral("7\u0663"), 2, QStringLiteral("7"), 1},  // an Arabic-Indic three
        {QStringLiteral("0912"), 0, QStringLiteral("0912"), 0},
    };
    DigitsOnlyValidator validator;
    for (const auto& c : cases) {
        QString text = c.input;
        int pos = c.pos;
        // The text and the cursor are changed in place and the result is acceptable even when
        // nothing is left. Calling it invalid would make a field refuse the whole edit instead of
        // keeping its digits.
        EXPECT_EQ(validator.validate(text, pos), QValidator::Acceptable);
        EXPECT_EQ(text, c.digits) << c.input.toStdString();
        EXPECT_EQ(pos, c.newPos) << c.input.toStdString();
    }
}

// Turns the awaiter into a task that blockingWait can run. A QCoro task starts at once, so the
// coroutine is already waiting when the test goes on to answer.
QCoro::Task<std::optional<QVariant>> awaitAnswer(DialogRequest::Awaiter waiting) {
    co_return co_await waiting;
}

TEST(DialogRequest, onlyTheFirstAnswerCounts) {
    struct Case {
        const char* name;
        bool acceptFirst;
        std::optional<QVariant> expected;
    };
    const Case cases[] = {{"acceptThenDismiss", true, QVariant(true)},
                          {"dismissThenAccept", false, std::nullopt}};
    for (const auto& c : cases) {
        // A later call must neither replace the first answer nor resume the waiter again,
        // whichever of the two came first.
        DialogRequest request;
        auto task = awaitAnswer(request.result());
        if (c.acceptFirst) {
            request.accept(true);
            request.dismiss();
        } else {
            request.dismiss();
            request.accept(true);
        }
        EXPECT_EQ(blockingWait(std::move(task)), c.expected) << c.name;
    }
}

TEST(DialogRequest, oneDestroyedUnansweredResumesItsWaiterWithNone) {
    auto request = std::make_unique<DialogRequest>();
    auto task = awaitAnswer(request->result());
    // The waiter is still suspended when the request goes. Unless the destructor resumes it, the
    // wait below would never end.
    request.reset();
    EXPECT_EQ(blockingWait(std::move(task)), std::nullopt);
}

TEST(FakeDialogService, answersInScriptedOrderThenDismissesAndRecordsEverything) {
    using Kind = FakeDialogService::Kind;
    FakeDialogService dialogs;
    // Answers are queued by kind, and an empty one scripts a dismissal. The third pin question
    // below finds its queue used up and is dismissed as well.
    dialogs.answerPin(QStringLiteral(" 1234 "));
    dialogs.answerPin(std::nullopt);
    dialogs.answerConfirm(true);
    EXPECT_EQ(blockingWait(dialogs.pin(QStringLiteral("Phone is locked"), false, true)),
              QStringLiteral(" 1234 "));
    EXPECT_EQ(blockingWait(dialogs.pin(QStringLiteral("Incorrect"), true, true)), std::nullopt);
    EXPECT_EQ(blockingWait(dialogs.pin(QStringLiteral("Incorrect"), true, true)), std::nullopt);
    EXPECT_EQ(blockingWait(dialogs.confirm(QStringLiteral("Cancel?"), std::nullopt)), true);
    EXPECT_EQ(blockingWait(dialogs.overwriteFiles(QStringLiteral("a"))), std::nullopt);
    int pressed = 0;
    // The fake only records the snack bar; its action runs when the test calls it from the record
    // further down.
    dialogs.showInfoSnackBar(
        QStringLiteral("Sent"),
        DialogService::SnackBarAction{QStringLiteral("Add"), [&pressed] { ++pressed; }});
    dialogs.showErrorSnackBar(QStringLiteral("Boom"));

    ASSERT_EQ(dialogs.count(Kind::pin), 3);
    EXPECT_EQ(dialogs.callsOf(Kind::pin)[0].hint, QStringLiteral("Phone is locked"));
    EXPECT_FALSE(dialogs.callsOf(Kind::pin)[0].hintIsError);
    EXPECT_TRUE(dialogs.callsOf(Kind::pin)[1].hintIsError);
    EXPECT_TRUE(dialogs.callsOf(Kind::pin)[2].digitsOnly);
    EXPECT_EQ(dialogs.callsOf(Kind::overwriteFiles)[0].text, QStringLiteral("a"));
    // The record keeps the calls of different kinds in one sequence: three pins, a confirm and an
    // overwrite question at 0 to 4, then the snack bars at 5 and 6.
    ASSERT_EQ(dialogs.calls().size(), 7u);
    EXPECT_EQ(dialogs.calls()[5].kind, Kind::infoSnackBar);
    EXPECT_EQ(dialogs.calls()[5].buttonLabel, QStringLiteral("Add"));
    dialogs.calls()[5].onActionPressed();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(dialogs.calls()[6].title, QStringLiteral("Boom"));
    // Zero means that the code under test asked for everything that was scripted.
    EXPECT_EQ(dialogs.unusedAnswers(), 0);
}

TEST(FakeDialogService, aScriptedAnswerOfTheWrongTypeIsATestError) {
    FakeDialogService dialogs;
    dialogs.answerConfirm(true);
    // The wrong type is accepted here and found only when a question takes the answer, so the
    // first confirm still succeeds and the second throws through blockingWait.
    dialogs.answer(FakeDialogService::Kind::confirm, QStringLiteral("yes"));
    EXPECT_EQ(blockingWait(dialogs.confirm(QStringLiteral("?"), std::nullopt)), true);
    EXPECT_THROW(blockingWait(dialogs.confirm(QStringLiteral("?"), std::nullopt)),
                 std::logic_error);
}

}  // namespace
}  // namespace quendrel
