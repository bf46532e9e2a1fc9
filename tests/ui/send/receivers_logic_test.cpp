/*
 * Tests the logic behind the receivers list without any window. Plain sessions, favorites and
 * devices are fed to the progress functions, the row builder and the list and filter models, and
 * the results are compared with tables of expected values. The progress tests share the session
 * builders at the top, and the tally is checked against the plain count over the whole session. In
 * the tests that walk through steps, each step starts from the state the one before it left.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "core/state/progress_notifier.h"
#include "core/state/settings_notifier.h"
#include "ui/send/device_list_model.h"
#include "ui/send/device_type_filter_model.h"
#include "ui/send/pull_to_refresh.h"
#include "ui/send/send_progress_tally.h"
#include "ui/send/send_target.h"

namespace quendrel {
namespace {

// The token decides whether the file counts as accepted: std::nullopt stands for a file that is
// refused or not answered yet.
SendingFile sendingFile(const QString& id, qint64 size, std::optional<QString> token) {
    SendingFile f;
    f.file.id = id;
    f.file.size = size;
    f.token = std::move(token);
    return f;
}

// The files are keyed by their own id, the same id under which the tests report progress to the
// notifier.
SendSessionState sessionTo(const QString& sessionId, const QString& ip,
                           std::initializer_list<SendingFile> files) {
    SendSessionState s{.sessionId = sessionId};
    s.target.ip = ip;
    for (const SendingFile& f : files) s.files.insert(f.file.id, f);
    return s;
}

struct FileAt {
    qint64 size;
    bool accepted;
    double progress;
};

struct ProgressCase {
    const char* name;
    bool session;
    std::vector<FileAt> files;
    // std::nullopt means that no progress is given at all, which differs from a progress of 0.
    std::optional<double> expected;
};

TEST(SendTargetProgress, CountsTheAcceptedBytesSent) {
    // Bytes count, not files: 100 * 0.5 + 300 * 0.25 = 125 of 400 gives 0.3125. Half of 3 bytes is
    // 1.5, counted as 2, hence 2/3. The refused 900 bytes stay out of both sums; with them the
    // third case would give 950 of 1000. A session with nothing accepted gives 0 instead of
    // dividing by zero.
    const std::vector<ProgressCase> cases{
        {"two accepted files", true, {{100, true, 0.5}, {300, true, 0.25}}, 0.3125},
        {"a half byte rounds up", true, {{3, true, 0.5}}, 2.0 / 3.0},
        {"refused files do not count", true, {{100, true, 0.5}, {900, false, 1.0}}, 0.5},
        {"no file accepted yet", true, {{100, false, 0.0}}, 0.0},
        {"no session", false, {}, std::nullopt},
    };
    // The notifier and the sessions are new for each case, so progress under the reused ids "s1"
    // and "1" cannot leak from one case into the next.
    for (const ProgressCase& c : cases) {
        ProgressNotifier progress;
        OrderedMap<SendSessionState> sessions;
        // Another device's session comes first and must not be taken.
        sessions.insert("other", sessionTo("other", "10.0.0.9", {sendingFile("x", 10, "t")}));
        progress.setProgress("other", "x", 1.0);
        if (c.session) {
            SendSessionState s = sessionTo("s1", "10.0.0.2", {});
            int n = 0;
            for (const FileAt& f : c.files) {
                // Ids count up from "1" within the case and tie each file to the progress reported
                // for it.
                const QString id = QString::number(++n);
                s.files.insert(
                    id, sendingFile(id, f.size,
                                    f.accepted ? std::optional<QString>("tok") : std::nullopt));
                progress.setProgress("s1", id, f.progress);
            }
            sessions.insert("s1", s);
        }
        const std::optional<double> got = sendTargetProgress(sessions, "10.0.0.2", progress);
        // Fatal, so that the dereference below is reached only when both sides hold a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.name;
        }
    }
}

// The tally kept file by file gives what counting the whole session gives, at every step of a
// session's life as the upload loop and the receiver's answer drive it.
TEST(SendProgressTally, AgreesWithCountingTheWholeSessionAtEveryStep) {
    ProgressNotifier progress;
    SendProgressTally tally(progress);
    OrderedMap<SendSessionState> sessions;
    // The tally hears of changes through these two signals only, so both must be connected before
    // the first step reports progress.
    QObject::connect(&progress, &ProgressNotifier::fileProgressed,
                     [&](const QString& session, const QString& file) {
                         tally.fileProgressed(sessions, session, file);
                     });
    QObject::connect(&progress, &ProgressNotifier::sessionProgressRemoved,
                     [&](const QString& session) { tally.forget(session); });
    // Works on a copy and puts it back under the same key, so a change arrives as a whole new
    // session state. The session "s1" must exist, because the result of find is dereferenced
    // unchecked.
    const auto edit = [&](const std::function<void(SendSessionState&)>& change) {
        SendSessionState s = *sessions.find("s1");
        change(s);
        sessions.insert("s1", s);
    };
    // The id must be in the session; the result of find is dereferenced without a check.
    const auto setToken = [](SendSessionState& s, const char* id) {
        s.files.find(QString::fromUtf8(id))->token = QStringLiteral("tok");
    };

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // Once a, b and c are accepted, the total is 100 + 300 + 7 = 407 bytes. Half of a gives
    // 50/407, all of it 100/407. The refused d reports 1.0 and adds nothing. Half of c is 3.5
    // bytes, counted as 4, so 104/407, and a quarter of b adds 75 for 179/407. The order matters,
    // since the steps build on one another.
    const std::vector<Step> steps{
        {"no session", [] {}},
        {"offered, nothing answered",
         [&] {
             sessions.insert("other", sessionTo("other", "10.0.0.9", {sendingFile("x", 10, "t")}));
             sessions.insert("s1", sessionTo("s1", "10.0.0.2",
                                             {sendingFile("a", 100, std::nullopt),
                                              sendingFile("b", 300, std::nullopt),
                                              sendingFile("c", 7, std::nullopt),
                                              sendingFile("d", 900, std::nullopt)}));
         }},
        {"three accepted, one refused",
         [&] {
             edit([&](SendSessionState& s) {
                 for (const char* id : {"a", "b", "c"}) setToken(s, id);
                 s.files.find("d")->status = FileStatus::skipped;
                 s.status = SessionStatus::sending;
             });
         }},
        {"the first file half sent", [&] { progress.setProgress("s1", "a", 0.5); }},
        {"its status changes",
         [&] {
             edit([](SendSessionState& s) { s.files.find("a")->status = FileStatus::sending; });
         }},
        {"the first file sent", [&] { progress.setProgress("s1", "a", 1.0); }},
        {"another device's session moves", [&] { progress.setProgress("other", "x", 0.5); }},
        {"the refused file reports", [&] { progress.setProgress("s1", "d", 1.0); }},
        {"a small file rounds", [&] { progress.setProgress("s1", "c", 0.5); }},
        {"the second file a quarter", [&] { progress.setProgress("s1", "b", 0.25); }},
        {"the progress removed", [&] { progress.removeSessionProgress("s1"); }},
        {"written again after that", [&] { progress.setProgress("s1", "b", 1.0); }},
        {"the session ends",
         [&] { edit([](SendSessionState& s) { s.status = SessionStatus::finished; }); }},
        {"the session goes", [&] { sessions.remove("s1"); }},
    };
    for (const Step& step : steps) {
        step.change();
        // Runs after every change and before the tally is read, so that sessions which have gone
        // are dropped before the comparison.
        tally.keepOnly(sessions);
        // The reference value is counted afresh from the sessions and the notifier, so an error
        // the tally carries along shows at the first step where it matters.
        const std::optional<double> whole = sendTargetProgress(sessions, "10.0.0.2", progress);
        const std::optional<double> kept = tally.progressTo(sessions, "10.0.0.2");
        ASSERT_EQ(kept.has_value(), whole.has_value()) << step.what;
        if (kept) {
            EXPECT_DOUBLE_EQ(*kept, *whole) << step.what;
        }
    }
}

TEST(SendTargetRow, NameAndPairingMark) {
    const Device device{.ip = "10.0.0.2", .fingerprint = "fp", .alias = "Own alias"};
    // Carries the same fingerprint as the device above, which links the stored entry to it.
    auto entry = [](std::optional<QString> edited, std::optional<QString> pairId) {
        return FavoriteDevice{.fingerprint = "fp",
                              .alias = "Stored alias",
                              .pairId = std::move(pairId),
                              .editedAlias = std::move(edited)};
    };
    struct Case {
        const char* name;
        std::optional<FavoriteDevice> favorite;
        QString title;
        bool paired;
    };
    // The edited name wins over the stored alias, and the stored alias over the device's own. The
    // " *" marks a device without a pair id, so an entry alone is not enough: the fourth case
    // keeps its edited name and still gets the mark.
    const std::vector<Case> cases{
        {"not paired", std::nullopt, "Own alias *", false},
        {"paired with an edited name", entry("Mine", "pid"), "Mine", true},
        {"paired under its stored alias", entry(std::nullopt, "pid"), "Stored alias", true},
        {"an entry without a pair id", entry("Mine", std::nullopt), "Mine *", false},
    };
    ProgressNotifier progress;
    for (const Case& c : cases) {
        QList<FavoriteDevice> favorites;
        if (c.favorite) favorites << *c.favorite;
        const SendTargetRow row = sendTargetRow(device, favorites, {}, progress);
        EXPECT_EQ(row.title, c.title) << c.name;
        EXPECT_EQ(row.paired, c.paired) << c.name;
    }
}

TEST(SendTargetRow, ModelOrTheKindsName) {
    ProgressNotifier progress;
    // No model is set at first, so the text falls back to the name of the device type; once a
    // model is there, it takes over.
    Device device{.ip = "10.0.0.3", .alias = "Box", .deviceType = DeviceType::windows};
    EXPECT_EQ(sendTargetRow(device, {}, {}, progress).modelText, "Windows");
    device.deviceModel = "ThinkPad";
    EXPECT_EQ(sendTargetRow(device, {}, {}, progress).modelText, "ThinkPad");
}

TEST(DeviceTypeFilter, OffersFourKindsAndStoresTheirBits) {
    EXPECT_EQ(filterableDeviceTypes(), (QList<DeviceType>{DeviceType::android, DeviceType::ios,
                                                          DeviceType::mac, DeviceType::windows}));
    DeviceTypeFilterModel model;
    // Set before the signal is connected, so only the changes made by toggle are collected.
    model.setHiddenTypes({DeviceType::windows, DeviceType::ios});
    QList<QList<DeviceType>> chosen;
    QObject::connect(&model, &DeviceTypeFilterModel::hiddenTypesChosen,
                     [&chosen](const QList<DeviceType>& hidden) { chosen << hidden; });
    struct Step {
        int row;
        QList<DeviceType> hidden;
        int bits;
    };
    // The rows follow the order of filterableDeviceTypes, and the bits add up as android 1, ios 2,
    // mac 4 and windows 8. Hiding appends to the list while showing removes in place: windows,
    // android and mac give 8 + 1 + 4 = 13, and taking windows out leaves 5.
    const std::vector<Step> steps{
        {1, {DeviceType::windows}, 8},                       // ios shown again
        {0, {DeviceType::windows, DeviceType::android}, 9},  // android appended
        {2, {DeviceType::windows, DeviceType::android, DeviceType::mac}, 13},
        {3, {DeviceType::android, DeviceType::mac}, 5},
    };
    for (const Step& s : steps) {
        model.toggle(s.row);
        EXPECT_EQ(model.hiddenTypes(), s.hidden) << s.row;
        ASSERT_FALSE(chosen.isEmpty());
        // takeLast empties the list again, so the check above fails at a later step if its toggle
        // reports nothing.
        EXPECT_EQ(deviceTypeBits(chosen.takeLast()), s.bits);
        EXPECT_EQ(model.data(model.index(s.row), DeviceTypeFilterModel::ShownRole).toBool(),
                  !s.hidden.contains(filterableDeviceTypes()[s.row]));
    }
}

// The ip tells rows apart and the title is what may change, so the same ip with another title is a
// renamed row.
SendTargetRow row(const QString& ip, const QString& title) {
    return SendTargetRow{.ip = ip, .name = title, .title = title};
}

TEST(DeviceListModel, ChangesOnlyTheRowsThatDiffer) {
    DeviceListModel model;
    // Filled before the spies are made, so the first inserts are not counted.
    model.setRows({row("a", "A"), row("b", "B"), row("c", "C")});
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // b goes, c moves to the front, a is renamed, d is new.
    const QList<SendTargetRow> next{row("c", "C"), row("a", "A2"), row("d", "D")};
    model.setRows(next);
    EXPECT_EQ(model.rows(), next);
    // One signal for each difference: b is removed, c moves, d is inserted, and a changes in place
    // from "A" to "A2". A reset would make a view rebuild its delegates, so there must be none.
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(reset.size(), 0);

    inserted.clear();
    changed.clear();
    // Setting equal rows again must be silent; otherwise each refresh of the list would disturb
    // the view.
    model.setRows(next);
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(changed.isEmpty());
}

TEST(PullToRefresh, RefreshesOncePerPullPastTheThreshold) {
    PullToRefresh pull;
    pull.setThreshold(80);
    QSignalSpy refreshes(&pull, &PullToRefresh::refreshRequested);

    pull.setDistance(50);
    pull.release();
    EXPECT_EQ(refreshes.size(), 0);  // not far enough
    // Back at rest, so the next pull starts afresh.
    pull.setDistance(0);

    pull.setDistance(120);
    EXPECT_TRUE(pull.armed());
    pull.release();
    EXPECT_EQ(refreshes.size(), 1);
    // The rebound neither shows the indicator again nor refreshes a second time.
    pull.setDistance(90);
    // 90 is past the threshold of 80, yet progress stays 0 because the list has not been back at 0
    // since the refresh.
    EXPECT_DOUBLE_EQ(pull.progress(), 0);
    pull.release();
    EXPECT_EQ(refreshes.size(), 1);

    // Reaching 0 ends the rebound; only then does the pull to 100 count as a new one.
    pull.setDistance(0);
    pull.setDistance(100);
    pull.release();
    EXPECT_EQ(refreshes.size(), 2);
}

}  // namespace
}  // namespace quendrel
