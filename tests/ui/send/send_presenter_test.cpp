/*
 * Tests what the send presenter shows for the reports and questions of the sending side. A fixture
 * joins a presenter to real settings, a real selection and a fake dialog service; a test calls the
 * presenter and then reads the calls the fake recorded. Answers must be given to the fake before
 * the presenter asks. The expected words come from the current translations, so the tests check
 * which text is chosen and not its wording.
 */
#include <gtest/gtest.h>

#include "core/state/selected_files_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/util/blocking_wait.h"
#include "i18n/locale_settings.h"
#include "support/event_loop.h"
#include "support/fake_dialog_service.h"
#include "support/store_fixture.h"
#include "ui/send/send_presenter.h"

namespace quendrel {
namespace {

using Kind = FakeDialogService::Kind;

// The order of members follows who uses whom: settings reads from persistence, persistence comes
// from store, and the presenter refers to dialogs, settings and selection. Each is thus built
// before its users and destroyed after them.
struct PresenterFixture {
    testing::StoreFixture store;
    std::unique_ptr<PersistenceService> persistence = store.open();
    SettingsNotifier settings{*persistence};
    // Counts the callbacks of the selection below, which lets a test show that the selection was
    // never emptied. It is declared first because the callback writes to it.
    int emptied = 0;
    SelectedFilesNotifier selection{[this] { ++emptied; }};
    FakeDialogService dialogs;
    SendPresenter presenter{
        {.dialogs = &dialogs, .settings = settings, .selectedFiles = selection}};
};

const Translations& texts() {
    return currentTranslations();
}

// Each report the sending side makes is one toast of its kind, in the words of the current
// locale; none while the navigator is away.
TEST(SendPresenter, EachReportIsOneToastInItsWords) {
    const QString name = QStringLiteral("Desk");
    const UploadsEnded twoLost{
        .alias = name, .failed = 2, .firstFailure = SendFailure::connectionLost};
    // Sent and failed files together, with no reason given: one failure is enough for the error
    // toast, even though three files went through.
    const UploadsEnded oneUnknown{.alias = name, .sent = 3, .failed = 1};
    struct Case {
        const char* name;
        std::function<void(SendPresenter&)> report;
        Kind kind;
        QString text;
    };
    // The reports are stored as functions so that they can be replayed on a new presenter for each
    // run. They refer to the locals above, which outlive the loop below. The expected texts are
    // taken once, here, so the locale must not change during the test.
    const Case cases[] = {
        {"no files", [](SendPresenter& p) { p.noFilesSelected(); }, Kind::infoSnackBar,
         texts().selection().noFilesSelected()},
        {"unpaired",
         [&](SendPresenter& p) {
             p.offerRefused({.reason = OfferRefused::Reason::unpaired, .name = name});
         },
         Kind::errorSnackBar, texts().peerNotices().peerUnpairedDevice(name)},
        {"offline",
         [&](SendPresenter& p) {
             p.offerRefused({.reason = OfferRefused::Reason::offline, .name = name});
         },
         Kind::errorSnackBar, texts().peerNotices().isOffline(name)},
        {"request failed",
         [&](SendPresenter& p) {
             // A description that comes with the refusal is shown as it is; the name is not added
             // to it.
             p.offerRefused({.name = name, .described = QStringLiteral("[500] Broken")});
         },
         Kind::errorSnackBar, QStringLiteral("[500] Broken")},
        {"cancelled at a question", [](SendPresenter& p) { p.cancelledAtQuestion(); },
         Kind::infoSnackBar, texts().uploadNotices().uploadCanceled()},
        {"all sent", [&](SendPresenter& p) { p.uploadsEnded({.alias = name, .sent = 1}); },
         Kind::infoSnackBar, texts().uploadNotices().uploadedTo(name)},
        {"two lost", [&](SendPresenter& p) { p.uploadsEnded(twoLost); }, Kind::errorSnackBar,
         texts().uploadResults().countFailedToUploadToBecause(
             {.n = 2, .name = name, .reason = texts().uploadResults().connectionLost()})},
        {"one failed, cause unknown", [&](SendPresenter& p) { p.uploadsEnded(oneUnknown); },
         Kind::errorSnackBar, texts().uploadNotices().failedToUploadTo(name)},
        {"pairing sent",
         [&](SendPresenter& p) { p.pairing({.kind = PairingNews::Kind::sent, .name = name}); },
         Kind::infoSnackBar, texts().pairing().pairingRequestSentTo(name)},
        {"pairing awaits approval",
         [&](SendPresenter& p) {
             p.pairing({.kind = PairingNews::Kind::awaitingApproval, .name = name});
         },
         Kind::infoSnackBar, texts().pairing().waitingForPairingApproval(name)},
        {"pairing refused with a status",
         [&](SendPresenter& p) {
             p.pairing({.kind = PairingNews::Kind::refusedWithStatus, .name = name, .status = 418});
         },
         Kind::errorSnackBar,
         texts().peerNotices().peerPairingFailedWithError({.code = 418, .name = name})},
        {"pairing failed",
         [&](SendPresenter& p) {
             // Unlike a refused offer, a failed pairing puts the name in front of the description:
             // "Desk: Connection refused".
             p.pairing({.kind = PairingNews::Kind::failed,
                        .name = name,
                        .described = QStringLiteral("Connection refused")});
         },
         Kind::errorSnackBar, QStringLiteral("Desk: Connection refused")},
    };
    for (const Case& c : cases) {
        // Each report runs twice, with the navigator and without it, on a new fixture so that
        // recorded calls do not add up.
        for (const bool mounted : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (mounted ? "" : ", no navigator"));
            PresenterFixture fx;
            // With the summary off, the end of the uploads is a toast too; otherwise its sheet
            // would be opened and the cases for ended uploads would not fit this table.
            blockingWait(fx.settings.set(setting::uploadInfo, false));
            fx.dialogs.setNavigatorMounted(mounted);
            c.report(fx.presenter);
            if (!mounted) {
                EXPECT_TRUE(fx.dialogs.calls().empty());
                continue;
            }
            ASSERT_EQ(fx.dialogs.calls().size(), 1u);
            EXPECT_EQ(fx.dialogs.calls()[0].kind, c.kind);
            // The fake records the text of a toast in `title`.
            EXPECT_EQ(fx.dialogs.calls()[0].title, c.text);
        }
    }
}

// With the summary on, the end of the uploads is its sheet, with the reason of the first
// failure; closing it with its button clears the selection, dismissing it does not.
TEST(SendPresenter, TheSummaryClearsTheSelectionOnlyWhenClosedByItsButton) {
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "button" : "dismissed");
        PresenterFixture fx;
        // One file has to be selected, or an emptied selection could not be told from an untouched
        // one. The converter hands back the file unchanged, since it already is a CrossFile.
        blockingWait(
            fx.selection.addFiles<CrossFile>({CrossFile{.name = "a.txt", .size = 1, .bytes = "a"}},
                                             [](CrossFile file) { return file; }));
        // The answer is set before the report, because the report is what opens the sheet. True
        // stands for the button and std::nullopt for a sheet that was dismissed.
        fx.dialogs.answerUploadSummary(byButton ? std::optional<bool>(true) : std::nullopt);
        fx.presenter.uploadsEnded({.alias = "Desk",
                                   .sent = 1,
                                   .failed = 1,
                                   .bytesMoved = 42,
                                   .elapsedMs = 7,
                                   .firstFailure = SendFailure::fileChanged});
        // The sheet is not awaited through uploadsEnded, so the event loop runs until the fake has
        // recorded it.
        ASSERT_TRUE(testing::waitUntil([&] { return fx.dialogs.count(Kind::uploadSummary) == 1; }));
        const auto summary = fx.dialogs.callsOf(Kind::uploadSummary)[0];
        EXPECT_EQ(summary.title, "Desk");
        EXPECT_EQ(summary.sent, 1);
        EXPECT_EQ(summary.failed, 1);
        EXPECT_EQ(summary.totalBytes, 42);
        EXPECT_EQ(summary.elapsedMs, 7);
        EXPECT_EQ(summary.reason, texts().uploadResults().sendFileChanged());
        if (byButton) {
            // Clearing follows the answer of the sheet, so it has to be waited for as well.
            EXPECT_TRUE(testing::waitUntil([&] { return fx.selection.value().isEmpty(); }));
        } else {
            EXPECT_EQ(fx.selection.value().size(), 1);
            EXPECT_EQ(fx.emptied, 0);
        }
    }
}

// The PIN is asked even without the navigator (nothing can be sent without it), with the hint
// of a first or a repeated try; the other questions need the navigator and go unanswered
// without it.
TEST(SendPresenter, ThePinIsAskedEvenWithoutTheNavigator) {
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "again" : "first");
        PresenterFixture fx;
        fx.dialogs.setNavigatorMounted(false);
        // Must be set before askForPin, which blocks here until it has an answer.
        fx.dialogs.answerPin(QStringLiteral("4711"));
        const std::optional<QString> typed = blockingWait(
            fx.presenter.askForPin({.name = "Desk", .again = again, .digitsOnly = true}));
        EXPECT_EQ(typed, QStringLiteral("4711"));
        const auto asked = fx.dialogs.callsOf(Kind::pin);
        ASSERT_EQ(asked.size(), 1u);
        // The first try says that the device is locked, a repeated one that the password was
        // wrong; only the second is marked as an error.
        EXPECT_EQ(asked[0].hint, again ? texts().password().incorrectPassword()
                                       : texts().peerNotices().isLocked("Desk"));
        EXPECT_EQ(asked[0].hintIsError, again);
        EXPECT_TRUE(asked[0].digitsOnly);

        // An answer of yes lies ready, so the std::nullopt below shows that the question was never
        // put.
        fx.dialogs.answerOverwrite(true);
        EXPECT_EQ(blockingWait(fx.presenter.askToOverwrite(std::nullopt)), std::nullopt);
        // Without anyone to ask, the pairing request goes as if the person had said yes.
        EXPECT_TRUE(blockingWait(fx.presenter.askToPair(Device{.alias = "Desk"})));
        // Both questions came back with a result, so the counts are needed to show that no dialog
        // was involved.
        EXPECT_EQ(fx.dialogs.count(Kind::overwriteFiles), 0);
        EXPECT_EQ(fx.dialogs.count(Kind::singleActionSheet), 0);
    }
}

}  // namespace
}  // namespace quendrel
