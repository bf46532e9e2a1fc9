/*
 * Hands a table of receive reports to a presenter that writes to a recording dialog service and a
 * counting window, then compares what was shown with the row. The row holds the call itself, so
 * one test body covers sessions that open, get cancelled, succeed or fail. That body runs the
 * report on a desktop and on a phone platform, because bringing the window forward depends on
 * which one is in force. The second test sends the same rows to a presenter whose dialog service
 * has no navigator mounted and expects silence.
 */
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/platform/platform.h"
#include "core/platform/window_control.h"
#include "support/fake_dialog_service.h"
#include "ui/inbox/receive_presenter.h"

namespace quendrel {
namespace {

using Kind = FakeDialogService::Kind;

struct CountingWindow : WindowControl {
    int shows = 0;
    void showWindow() override { ++shows; }
};

// With `received` above zero this is a mixed ending: failed(1, cause, 1) is one file lost and one
// that arrived, and the expected text counts the lost one alone.
ReceiveOutcome failed(int count, ReceiveFailure cause, int received = 0) {
    return ReceiveOutcome{.kind = ReceiveOutcome::Kind::failed,
                          .senderName = "Alpha",
                          .received = received,
                          .failures = {.count = count, .cause = cause}};
}

// What the person sees of one report from the receiving side.
struct Told {
    // Becomes the suffix of the test's name, so it must be unique in the table and made of
    // characters GoogleTest accepts there, without spaces.
    const char* name;
    std::function<void(ReceivePresenter&)> report;
    Kind kind;
    const char* text;
    // Whether the window comes to the front on a desktop.
    bool windowForward;
};

const Told toldCases[] = {
    {"Opened", [](ReceivePresenter& p) { p.sessionOpened("Alpha"); }, Kind::infoSnackBar,
     "Alpha: Upload started", false},
    {"OpenedByTheNameThePersonGave", [](ReceivePresenter& p) { p.sessionOpened("Kitchen"); },
     Kind::infoSnackBar, "Kitchen: Upload started", false},
    {"CanceledBySender",
     [](ReceivePresenter& p) {
         p.sessionEnded({.kind = ReceiveOutcome::Kind::canceledBySender, .senderName = "Alpha"});
     },
     Kind::infoSnackBar, "Alpha: Upload canceled", false},
    {"Received",
     [](ReceivePresenter& p) {
         p.sessionEnded(
             {.kind = ReceiveOutcome::Kind::received, .senderName = "Alpha", .received = 2});
     },
     Kind::infoSnackBar, "Alpha: Uploaded 2 files", true},
    {"SizeMismatch",
     [](ReceivePresenter& p) { p.sessionEnded(failed(1, ReceiveFailure::sizeMismatch)); },
     Kind::errorSnackBar,
     "Alpha: 1 file failed (the file that arrived is not the size that was offered)", true},
    {"UnwritableFolder",
     [](ReceivePresenter& p) { p.sessionEnded(failed(2, ReceiveFailure::folderNotWritable)); },
     Kind::errorSnackBar, "Alpha: 2 files failed (the receive folder cannot be written)", true},
    // Files that arrived beside those that failed are not announced as received.
    {"SenderStoppedAfterOneFile",
     [](ReceivePresenter& p) { p.sessionEnded(failed(1, ReceiveFailure::senderStopped, 1)); },
     Kind::errorSnackBar, "Alpha: 1 file failed (the sender stopped sending)", true},
    {"SilentSender",
     [](ReceivePresenter& p) { p.sessionEnded(failed(2, ReceiveFailure::senderStopped)); },
     Kind::errorSnackBar, "Alpha: 2 files failed (the sender stopped sending)", true},
};

class ReceivePresenterTest : public ::testing::TestWithParam<Told> {
protected:
    // The platform loop ends with android in force. Clearing it here also works after a fatal
    // assertion, so no later test inherits it.
    void TearDown() override { overridePlatform(std::nullopt); }
};

TEST_P(ReceivePresenterTest, SaysWhatTheReceivingSideReports) {
    const Told& c = GetParam();
    for (const Platform platform : {Platform::linux, Platform::android}) {
        SCOPED_TRACE(platform == Platform::linux ? "desktop" : "phone");
        overridePlatform(platform);
        // New fakes on each pass start the counts at zero, so a call made under the first platform
        // cannot satisfy the second.
        FakeDialogService dialogs;
        CountingWindow window;
        ReceivePresenter presenter{dialogs, window};
        c.report(presenter);
        // Fatal, since front() below needs an entry; it also rejects a report that speaks twice.
        ASSERT_EQ(dialogs.calls().size(), 1u);
        EXPECT_EQ(dialogs.calls().front().kind, c.kind);
        EXPECT_EQ(dialogs.calls().front().title, QString::fromUtf8(c.text));
        // The conditional takes the whole && expression: "Received" expects 1 on linux and 0 on
        // android, "Opened" expects 0 on both.
        EXPECT_EQ(window.shows, c.windowForward && platform == Platform::linux ? 1 : 0);
    }
}

TEST_P(ReceivePresenterTest, ShowsNothingWithoutAWindowToShowItOn) {
    const Told& c = GetParam();
    FakeDialogService dialogs;
    dialogs.setNavigatorMounted(false);
    CountingWindow window;
    ReceivePresenter presenter{dialogs, window};
    c.report(presenter);
    EXPECT_TRUE(dialogs.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Reports, ReceivePresenterTest, ::testing::ValuesIn(toldCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quendrel
