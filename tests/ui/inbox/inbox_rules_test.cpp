/*
 * Checks the calculations behind the inbox against tables of hand-worked results: window figures,
 * sender groups, the shown group, receive card totals, subtitles and file paths. Printers come
 * first so that a failed comparison shows field values, then small builders make entries, paired
 * devices, groups and sessions for the cases. The group tests follow the data from a history and
 * paired devices to a list of groups, then to a chosen index, then to the entries and unread count
 * for that index. The app's locale and the process time zone are shared state, so a test that
 * changes either must put it back before the next one runs.
 */
#include <ctime>
#include <ostream>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "i18n/locale_settings.h"
#include "ui/common/formatting.h"
#include "ui/inbox/history_subtitle.h"
#include "ui/inbox/inbox_layout.h"
#include "ui/inbox/receive_card.h"
#include "ui/inbox/sender_groups.h"

namespace quendrel {

// GoogleTest finds a PrintTo by argument-dependent lookup, which does not search an unnamed
// namespace. The printers therefore stay outside the one below; moved into it, they would be
// passed over and failures would show a generic dump instead of these fields.
void PrintTo(const InboxLayout& l, std::ostream* os) {
    *os << "{wide " << l.wideLayout << ", narrowMobile " << l.narrowMobile << ", framed "
        << l.framed << ", side " << l.sidePadding << ", grid " << l.gridWidth << " / "
        << l.gridColumns << ", card " << l.cardPadding << ", list " << l.listPadding
        << ", gridPadding " << l.gridPadding << "}";
}

void PrintTo(const SenderGroup& g, std::ostream* os) {
    *os << "{" << g.fingerprint.value_or("<own>").toStdString() << ", " << g.alias.toStdString()
        << ", type " << (g.deviceType ? static_cast<int>(*g.deviceType) : -1) << ", unread "
        << g.unreadCount << "}";
}

void PrintTo(const RememberedGroup& r, std::ostream* os) {
    *os << "{" << r.index << ", " << r.fingerprint.value_or("<none>").toStdString() << "}";
}

void PrintTo(const GroupChoice& c, std::ostream* os) {
    *os << "{selected " << c.selectedGroupIndex << ", remembered ";
    // This direct call needs the RememberedGroup printer to be declared above it, so keep the two
    // in this order.
    PrintTo(c.remembered, os);
    *os << "}";
}

// The quotes around the texts make an empty one visible, which matters because an empty current
// name is an expected result in several tests.
void PrintTo(const ReceiveCardFigures& f, std::ostream* os) {
    *os << "{" << f.senderName.toStdString() << ", current '" << f.current.toStdString() << "', n "
        << f.fileCount << ", done " << f.done << ", " << f.received << "/" << f.total << ", "
        << f.fraction << ", " << f.percent << "%, '" << f.positionText.toStdString() << "', '"
        << f.bytesText.toStdString() << "'}";
}

namespace {

// ICU puts a narrow no-break space between the time and AM/PM.
const std::string nnbsp = "\u202F";

// Every entry gets the same timestamp, so in these tests an entry is newer than another only by
// standing nearer the front of the list. Set the timestamp afterwards where the time itself is
// under test.
HistoryEntry entry(const QString& id, std::optional<QString> fingerprint,
                   std::optional<QString> alias, bool unread) {
    return HistoryEntry{.id = id,
                        .fileName = id + ".txt",
                        .fileSize = 10,
                        .timestamp = QDateTime(QDate(2024, 3, 5), QTime(7, 8), Qt::UTC),
                        .fingerprint = std::move(fingerprint),
                        .alias = std::move(alias),
                        .unread = unread};
}

// Address and port keep their defaults because the rules tested here match devices by fingerprint
// and take only names and type from them.
FavoriteDevice paired(const QString& fingerprint, const QString& alias,
                      std::optional<QString> editedAlias, DeviceType type) {
    return FavoriteDevice{.id = fingerprint + "-id",
                          .fingerprint = fingerprint,
                          .alias = alias,
                          .deviceType = type,
                          .editedAlias = std::move(editedAlias)};
}

// Builds expected values by hand. It does not go through buildSenderGroups, so a mistake there
// cannot slip into the expectation.
SenderGroup group(std::optional<QString> fingerprint, const QString& alias,
                  std::optional<DeviceType> type, int unread) {
    return SenderGroup{.fingerprint = std::move(fingerprint),
                       .alias = alias,
                       .deviceType = type,
                       .unreadCount = unread};
}

QStringList idsOf(const HistoryList& entries) {
    QStringList ids;
    for (const auto& e : entries) ids << e->id;
    return ids;
}

// ---- layout ----

TEST(InboxLayout, FiguresFollowTheWindowWidthAndTheSystem) {
    // The columns follow (gridWidth + 111) / 220 rounded down, but not below 2: a 300 wide phone
    // gives 411 / 220 = 1.87 and still has two. The grid width is the window less both grid
    // margins, and less 220 more when wide: 1100 - 20 - 220 = 860. The side padding agrees with
    // half of what is left beside a 540 wide column, at least 15: (1100 - 220 - 540) / 2 = 170,
    // while 569 gives 14.5 and so 15.
    struct Case {
        double width;
        bool desktop;
        InboxLayout layout;
    };
    // wide, narrowMobile, framed, sidePadding, gridWidth, gridColumns, card, list, grid padding
    const std::vector<Case> cases{
        {400, false, {false, true, false, 15, 400, 2, 6, 0, 0}},
        {300, false, {false, true, false, 15, 300, 2, 6, 0, 0}},
        {540, false, {false, true, false, 15, 540, 2, 6, 0, 0}},
        {560, false, {false, true, true, 15, 560, 3, 15, 15, 0}},
        {620, true, {false, false, true, 40, 600, 3, 40, 40, 10}},
        {1100, true, {true, false, true, 170, 860, 4, 170, 170, 10}},
        {1000, true, {true, false, true, 120, 760, 3, 120, 120, 10}},
        {500, true, {false, false, false, 15, 480, 2, 15, 0, 10}},
        {699, true, {false, false, true, 79.5, 679, 3, 79.5, 79.5, 10}},
        // A tablet held wide has the side panel and keeps the desktop's grid margins.
        {700, false, {true, false, true, 15, 460, 2, 15, 15, 10}},
        // The third column comes in at exactly (gridWidth + 111) / 220 = 3.
        {569, true, {false, false, true, 15, 549, 3, 15, 15, 10}},
        {568, true, {false, false, true, 15, 548, 2, 15, 15, 10}},
    };
    // The paddings are compared exactly. That holds because the expected figures, 79.5 included,
    // have an exact binary form; a new width that gives other fractions may need a tolerance.
    for (const Case& c : cases) {
        EXPECT_EQ(inboxLayout(c.width, c.desktop), c.layout)
            << c.width << (c.desktop ? " desktop" : " phone");
    }
}

// ---- sender groups ----

TEST(SenderGroups, AnEmptyHistoryHasNoGroups) {
    // Groups come from entries, not from paired devices: a device that has sent nothing adds no
    // group, even when the history is empty.
    EXPECT_TRUE(
        buildSenderGroups({}, {paired("p1", "Pixel", {}, DeviceType::android)}, DeviceType::linux)
            .isEmpty());
}

TEST(SenderGroups, PairedSendersComeFirstThenOthersByNewestFileThenThisDevice) {
    // The entries are interleaved so that order and counts cannot come out right by chance. p2 is
    // newer than p1 yet must follow it, u1 has two unread files in separate places, and this
    // device's e2 is second newest but its group must still come last.
    const HistoryList history{
        entry("e1", "u1", "Laptop", true),    entry("e2", std::nullopt, std::nullopt, true),
        entry("e3", "p2", "Old name", false), entry("e4", "u2", std::nullopt, true),
        entry("e5", "p1", "Phone", true),     entry("e6", "u1", "Laptop before", true),
        entry("e7", "p2", "Old name", true),  entry("e8", std::nullopt, std::nullopt, false),
        entry("e9", "u3", "Tablet", false),
    };
    // The order of this list sets the order of the paired groups. An edited alias wins over the
    // device's own, so p1 becomes My phone, and p3 has no entries and must leave no gap or empty
    // group.
    const QList<FavoriteDevice> favorites{
        paired("p1", "Pixel", "My phone", DeviceType::android),
        paired("p3", "Never sent", std::nullopt, DeviceType::mac),
        paired("p2", "Desk", std::nullopt, DeviceType::windows),
    };
    // Unpaired senders take the name on their newest entry, so u1 is Laptop and not Laptop before.
    // One without an alias is shown as Unknown. A group stays even when its files are all read, as
    // u3 does with 0.
    const QList<SenderGroup> expected{
        group("p1", "My phone", DeviceType::android, 1),
        group("p2", "Desk", DeviceType::windows, 1),
        group("u1", "Laptop", std::nullopt, 2),
        group("u2", "Unknown", std::nullopt, 1),
        group("u3", "Tablet", std::nullopt, 0),
        group(std::nullopt, "This Device", DeviceType::linux, 1),
    };
    EXPECT_EQ(buildSenderGroups(history, favorites, DeviceType::linux), expected);
}

TEST(SenderGroups, APairedDeviceListedTwiceIsNamedByTheFirstAndKeepsPairedSendersAhead) {
    const HistoryList history{
        entry("e1", "a", "a's alias", true),
        entry("e2", "x", "Stranger", true),
        entry("e3", "b", "b's alias", false),
    };
    // The second record for a differs in name, edited alias and type, so any field taken from it
    // would show. The duplicate must not make a second group, nor disturb the place of b ahead of
    // the unpaired x.
    const QList<FavoriteDevice> favorites{
        paired("a", "First", std::nullopt, DeviceType::ios),
        paired("a", "Second", "Edited second", DeviceType::mac),
        paired("b", "Bee", std::nullopt, DeviceType::linux),
    };
    const QList<SenderGroup> expected{
        group("a", "First", DeviceType::ios, 1),
        group("b", "Bee", DeviceType::linux, 0),
        group("x", "Stranger", std::nullopt, 1),
    };
    EXPECT_EQ(buildSenderGroups(history, favorites, DeviceType::windows), expected);
}

TEST(SenderGroups, OwnFilesAloneMakeOneGroupInTheCurrentLanguage) {
    const HistoryList history{entry("e1", std::nullopt, "ignored", true)};
    // The own group's name is looked up when the groups are built, so the locale has to be set
    // before that call. The alias on the entry, ignored, must not be used for own files.
    applyLocale(AppLocale::de);
    const QList<SenderGroup> groups = buildSenderGroups(history, {}, DeviceType::mac);
    const QString germanName = deviceTypeName(DeviceType::thisDevice);
    // English comes back before the first assertion, since ASSERT_EQ leaves the test at once on
    // failure and would otherwise leave German set for the tests that follow. This test has no
    // fixture to undo it.
    applyLocale(AppLocale::en);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_NE(germanName, "This Device");
    EXPECT_EQ(groups[0], group(std::nullopt, germanName, DeviceType::mac, 1));
}

// addNewestEntry works from the existing groups and the one added entry, without the history. The
// full build over the longer history serves as the reference, so a change to the grouping rules
// has to be made in both functions.
TEST(SenderGroups, ANewestEntryChangesTheGroupsAsBuildingThemAnewWould) {
    const HistoryList history{
        entry("e1", "u1", "Laptop", true), entry("e2", std::nullopt, std::nullopt, false),
        entry("e3", "p2", "Desk", false),  entry("e4", "u2", std::nullopt, true),
        entry("e5", "p3", "Mac", true),    entry("e6", "u1", "Laptop before", true),
    };
    // p1 is listed twice and has no entries in the history, so its first file tests two things: it
    // must take the first record's name, and its group must go in at index 0, ahead of p2 and p3.
    const QList<FavoriteDevice> favorites{
        paired("p1", "Pixel", "My phone", DeviceType::android),
        paired("p2", "Desk", std::nullopt, DeviceType::windows),
        paired("p1", "Pixel again", std::nullopt, DeviceType::ios),
        paired("p3", "Mac", std::nullopt, DeviceType::mac),
    };
    struct Case {
        const char* name;
        HistoryList history;
        HistoryEntry added;
    };
    // With no paired and no own group present, an insertion has no neighbour of its own kind to go
    // by: p2 must land before u1, and this device after it.
    const HistoryList othersOnly{entry("e1", "u1", "Laptop", false)};
    const std::vector<Case> cases{
        {"a paired sender seen before", history, entry("n", "p2", "Other name", true)},
        {"a paired sender seen before, read", history, entry("n", "p3", "Mac", false)},
        {"a paired sender's first file goes before the later paired ones", history,
         entry("n", "p1", "Phone", true)},
        {"an unpaired sender's newer file moves it first and names it", history,
         entry("n", "u2", "Now named", true)},
        {"an unpaired sender without a name", history, entry("n", "u1", std::nullopt, true)},
        {"an unpaired sender's first file", history, entry("n", "u9", "New", false)},
        {"this device's files, seen before", history, entry("n", std::nullopt, "x", true)},
        {"this device's first file", othersOnly, entry("n", std::nullopt, std::nullopt, true)},
        {"the first file of all", {}, entry("n", "p3", "Mac", true)},
        {"a paired sender after unpaired ones only", othersOnly, entry("n", "p2", "Desk", true)},
    };
    for (const Case& c : cases) {
        HistoryList longer = c.history;
        // The history runs newest first, so the added entry belongs at the front. Appending it
        // would make it the oldest, and the two sides would differ for the unpaired senders.
        longer.prepend(c.added);
        EXPECT_EQ(addNewestEntry(buildSenderGroups(c.history, favorites, DeviceType::linux),
                                 c.added, favorites, DeviceType::linux),
                  buildSenderGroups(longer, favorites, DeviceType::linux))
            << c.name;
    }
}

// ---- the group shown ----

const QList<SenderGroup> threeGroups{group("A", "A", std::nullopt, 2),
                                     group("B", "B", DeviceType::ios, 1),
                                     group(std::nullopt, "This Device", DeviceType::linux, 4)};

TEST(GroupChoice, TheRememberedSenderIsFoundByFingerprintOrForgotten) {
    const QList<SenderGroup> one{group("A", "A", std::nullopt, 0)};
    const QList<SenderGroup> othersOnly{group("A", "A", std::nullopt, 0),
                                        group("B", "B", std::nullopt, 0)};
    // Each case gives the groups, the memory going in, and the index shown together with the
    // memory that remains. An index of -1 stands for all senders.
    struct Case {
        const char* name;
        QList<SenderGroup> groups;
        RememberedGroup remembered;
        GroupChoice choice;
    };
    // The remembered index is not used as a position: {0, B} finds B at 1, and the memory keeps
    // its old 0. It does tell a remembered own group from no memory, as both lack a fingerprint. A
    // single group is shown at 0 whatever is remembered, but a sender that no longer has a group
    // is forgotten there too.
    const std::vector<Case> cases{
        {"no groups", {}, {}, {-1, {}}},
        {"no groups, a sender remembered", {}, {1, "A"}, {-1, {}}},
        {"one group, nothing remembered", one, {}, {0, {}}},
        {"one group, its sender remembered", one, {3, "A"}, {0, {3, "A"}}},
        {"one group, a vanished sender remembered", one, {1, "gone"}, {0, {}}},
        {"all chosen", threeGroups, {}, {-1, {}}},
        {"sender at a new index", threeGroups, {0, "B"}, {1, {0, "B"}}},
        {"sender whose files are gone", threeGroups, {1, "gone"}, {-1, {}}},
        {"own group found again", threeGroups, {0, std::nullopt}, {2, {0, std::nullopt}}},
        {"own group without own files", othersOnly, {1, std::nullopt}, {-1, {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseShownGroup(c.groups, c.remembered), c.choice) << c.name;
    }
}

TEST(GroupChoice, AChoiceIsRememberedOnlyAmongSeveralGroups) {
    const QList<SenderGroup> one{group("A", "A", std::nullopt, 0)};
    struct Case {
        QList<SenderGroup> groups;
        int index;
        RememberedGroup remembered;
    };
    // With three groups the valid indexes are 0 to 2, so 3 is past the end and, like -1, leaves
    // nothing remembered. The only group of a list is not a choice either: remembering it would
    // keep the view on that sender once a second one arrives.
    const std::vector<Case> cases{
        {threeGroups, 1, {1, "B"}},
        {threeGroups, 2, {2, std::nullopt}},
        {threeGroups, -1, {}},
        {threeGroups, 3, {}},
        {one, 0, {}},
        {{}, -1, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rememberChoice(c.groups, c.index), c.remembered) << c.index;
    }
}

TEST(GroupChoice, AChosenSenderComesBackAfterNewSendersPushItAlong) {
    const RememberedGroup remembered = rememberChoice(threeGroups, 1);
    QList<SenderGroup> later = threeGroups;
    // B moves from index 1 to 2 while the memory still says 1, which is now A. Looking it up by
    // index would silently switch the view to another sender.
    later.prepend(group("C", "C", std::nullopt, 1));
    EXPECT_EQ(chooseShownGroup(later, remembered).selectedGroupIndex, 2);
}

TEST(ShownEntries, OnlyTheChosenSendersEntriesInHistoryOrder) {
    const HistoryList history{entry("e1", "A", {}, true), entry("e2", std::nullopt, {}, true),
                              entry("e3", "B", {}, false), entry("e4", "A", {}, true),
                              entry("e5", std::nullopt, {}, false)};
    // None of the senders is paired, so the groups are A, B and this device, in that order,
    // although e2 is newer than B's e3. The indexes in the cases below depend on this.
    const QList<SenderGroup> groups = buildSenderGroups(history, {}, DeviceType::linux);
    ASSERT_EQ(groups.size(), 3);
    struct Case {
        int index;
        QStringList ids;
        int unread;
    };
    // The list and the unread count come from different inputs, the entries and the groups' own
    // counters, so each case checks that they agree. For -1 the counters add up: 2 + 0 + 1 = 3.
    const std::vector<Case> cases{
        {-1, {"e1", "e2", "e3", "e4", "e5"}, 3},
        {0, {"e1", "e4"}, 2},
        {1, {"e3"}, 0},
        {2, {"e2", "e5"}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(idsOf(shownEntries(history, groups, c.index)), c.ids) << c.index;
        EXPECT_EQ(unreadInView(groups, c.index), c.unread) << c.index;
    }
}

TEST(ShownEntries, ASingleGroupShowsEverything) {
    const HistoryList history{entry("e1", "A", {}, true), entry("e2", "A", {}, false)};
    const QList<SenderGroup> groups = buildSenderGroups(history, {}, DeviceType::linux);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(idsOf(shownEntries(history, groups, 0)), QStringList({"e1", "e2"}));
    EXPECT_EQ(unreadInView(groups, 0), 1);
    EXPECT_TRUE(entryInGroup(*history[0], groups[0]));
    // An entry without a fingerprint is this device's own and belongs to no sender's group. The
    // missing value must not act as a wildcard.
    EXPECT_FALSE(entryInGroup(entry("e3", std::nullopt, {}, true), groups[0]));
}

// ---- the receive card ----

ReceivingFile receiving(const QString& id, qint64 size, FileStatus status,
                        std::optional<QString> desiredName = std::nullopt) {
    return ReceivingFile{.file = FileDto{.id = id, .fileName = id, .size = size},
                         .status = status,
                         .desiredName = std::move(desiredName)};
}

// The files are listed with ascending ids throughout, so the order given here and the order by key
// are the same. Keep to that in new cases, because the current file depends on the order.
ReceiveSessionState sessionOf(std::initializer_list<ReceivingFile> files) {
    ReceiveSessionState session{.sessionId = "s1",
                                .status = SessionStatus::sending,
                                .sender = Device{.fingerprint = "p1", .alias = "Sender alias"}};
    for (const ReceivingFile& f : files) session.files.insert(f.file.id, f);
    return session;
}

TEST(ReceiveCard, SkippedFilesCountNeitherInTheFilesNorInTheTotal) {
    const ReceiveSessionState session = sessionOf({
        receiving("f1", 1000, FileStatus::finished),
        receiving("f2", 3000, FileStatus::skipped),
        receiving("f3", 2000, FileStatus::sending, "b.txt"),
        receiving("f4", 500, FileStatus::sending, "c.txt"),
        receiving("f5", 100, FileStatus::failed),
        receiving("f6", 400, FileStatus::queue),
    });
    // Progress is a fraction for each file id. f6 has no entry and counts as nothing received; f5
    // failed halfway, and its bytes still count.
    const QHash<QString, double> progress{{"f1", 1.0}, {"f3", 0.25}, {"f4", 0.5}, {"f5", 0.5}};
    // Without f2 there are 1000 + 2000 + 500 + 100 + 400 = 4000 bytes, of which 1000 + 500 + 250 +
    // 50 = 1800 are received, hence 0.45. A failed file is done just as a finished one is, so done
    // is 2 and the position is the next file, 3 of 5. The sizes are rounded to whole KB: 1800 /
    // 1024 = 1.76 shows as 2 KB.
    const ReceiveCardFigures expected{.senderName = "My phone",
                                      .current = "b.txt",
                                      .fileCount = 5,
                                      .done = 2,
                                      .received = 1800,
                                      .total = 4000,
                                      .fraction = 0.45,
                                      .percent = 45,
                                      .positionText = "3 of 5",
                                      .bytesText = "2 KB of 4 KB"};
    EXPECT_EQ(receiveCardFigures(session, progress,
                                 {paired("p0", "Other", std::nullopt, DeviceType::ios),
                                  paired("p1", "Pixel", "My phone", DeviceType::android)}),
              expected);
}

TEST(ReceiveCard, TheSenderIsNamedByItsPairedDeviceElseByItsOwnAlias) {
    const ReceiveSessionState session = sessionOf({receiving("f1", 10, FileStatus::queue)});
    struct Case {
        QList<FavoriteDevice> favorites;
        QString name;
    };
    // The sender's fingerprint is p1. The third case has a paired device with another fingerprint
    // but a usable name, which shows that the match goes by fingerprint and not by there being
    // just one device.
    const std::vector<Case> cases{
        {{paired("p1", "Pixel", "My phone", DeviceType::android)}, "My phone"},
        {{paired("p1", "Pixel", std::nullopt, DeviceType::android)}, "Pixel"},
        {{paired("p2", "Pixel", "Not this one", DeviceType::android)}, "Sender alias"},
        {{}, "Sender alias"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(receiveCardFigures(session, {}, c.favorites).senderName.toStdString(),
                  c.name.toStdString());
    }
}

TEST(ReceiveCard, NothingToReceiveIsZeroPercent) {
    const ReceiveSessionState skippedOnly = sessionOf(
        {receiving("f1", 500, FileStatus::skipped), receiving("f2", 0, FileStatus::queue)});
    // Progress recorded for the skipped f1 still enters the received bytes, 500 x 0.5 = 250, while
    // its size stays out of the total. With a total of 0 the fraction must be 0 and not the result
    // of a division, and no file is sending, so the current name is empty.
    const ReceiveCardFigures card = receiveCardFigures(skippedOnly, {{"f1", 0.5}}, {});
    EXPECT_EQ(card.fileCount, 1);
    EXPECT_EQ(card.total, 0);
    EXPECT_EQ(card.received, 250);
    EXPECT_EQ(card.fraction, 0.0);
    EXPECT_EQ(card.percent, 0);
    EXPECT_EQ(card.positionText.toStdString(), "1 of 1");
    EXPECT_EQ(card.bytesText.toStdString(), "250 B of 0 B");
    EXPECT_EQ(card.current.toStdString(), "");
}

TEST(ReceiveCard, BytesAndPercentRoundHalvesAwayFromZero) {
    struct Case {
        qint64 size;
        double progress;
        qint64 received;
        int percent;
    };
    // The percentage is taken from the bytes after they are rounded: 8 x 0.0625 = 0.5 becomes 1
    // byte, and 1 / 8 = 12.5 becomes 13, not the 6 that the raw progress would give. Eighths have
    // an exact binary form, so the halves are true halves; rounding them to even would give 0
    // bytes here and 12 percent for one byte of eight.
    const std::vector<Case> cases{
        {8, 0.125, 1, 13},  {8, 0.375, 3, 38}, {8, 0.625, 5, 63}, {8, 0.875, 7, 88},
        {8, 0.0625, 1, 13}, {8, 1.0, 8, 100},  {8, 0.0, 0, 0},    {3, 0.5, 2, 67},
    };
    for (const Case& c : cases) {
        const ReceiveCardFigures card =
            receiveCardFigures(sessionOf({receiving("f", c.size, FileStatus::sending, "f.bin")}),
                               {{"f", c.progress}}, {});
        EXPECT_EQ(card.received, c.received) << c.size << " at " << c.progress;
        EXPECT_EQ(card.percent, c.percent) << c.size << " at " << c.progress;
    }
}

TEST(ReceiveCard, TheCurrentFileIsTheFirstSendingOneEvenWithoutAName) {
    const ReceiveSessionState session = sessionOf({
        receiving("f1", 10, FileStatus::finished, "done.txt"),
        receiving("f2", 10, FileStatus::sending),
        receiving("f3", 10, FileStatus::sending, "later.txt"),
    });
    // f2 has no desired name, and the result stays empty. Skipping on to later.txt would name a
    // file that is not the first one being received.
    EXPECT_EQ(receiveCardFigures(session, {}, {}).current.toStdString(), "");
}

// ---- subtitles and paths ----

class HistoryText : public ::testing::Test {
protected:
    // Timestamps are shown in local time, so the expected texts hold only in a known zone,
    // whatever the machine is set to.
    void SetUp() override { setZone("UTC"); }
    void TearDown() override {
        setZone("UTC");
        applyLocale(AppLocale::en);
    }
    // Changing TZ is not enough by itself: tzset makes the C library read it again. Both act on
    // the whole process, so tests that use this cannot run beside others in threads.
    static void setZone(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }
};

QDateTime utc(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

TEST_F(HistoryText, SubtitleWithAndWithoutAlias) {
    HistoryEntry e = entry("e1", "A", "Pixel", true);
    e.fileSize = 1048576;
    e.timestamp = utc(2024, 3, 5, 7, 8);
    // The entry carries the alias Pixel, yet it does not appear: the name shown is the one passed
    // in, so the caller decides whether a row names its sender.
    EXPECT_EQ(historyEntrySubtitle(e, std::nullopt).toStdString(),
              "1.0 MB \u2022 3/5/2024 7:08" + nnbsp + "AM");
    EXPECT_EQ(historyEntrySubtitle(e, "My phone").toStdString(),
              "My phone \u2022 1.0 MB \u2022 3/5/2024 7:08" + nnbsp + "AM");
}

TEST_F(HistoryText, SubtitleFollowsTheAppsCurrentLocale) {
    HistoryEntry e = entry("e1", "A", "Pixel", true);
    e.fileSize = 2048;
    e.timestamp = utc(2024, 3, 5, 7, 8);
    applyLocale(AppLocale::de);
    EXPECT_EQ(historyEntrySubtitle(e, std::nullopt).toStdString(), "2 KB \u2022 5.3.2024 07:08");
}

TEST_F(HistoryText, EachLocaleWritesDateAndTimeItsOwnWay) {
    struct Case {
        AppLocale locale;
        std::string text;
    };
    const std::vector<Case> cases{
        {AppLocale::en, "3/5/2024 7:08" + nnbsp + "AM"},
        {AppLocale::de, "5.3.2024 07:08"},
        {AppLocale::fi, "5.3.2024 7.08"},
        {AppLocale::zhHans, "2024/3/5 07:08"},
        {AppLocale::zhHant, "2024/3/5 \u4E0A\u53487:08"},
        {AppLocale::ko, "2024. 3. 5. \uC624\uC804 7:08"},
    };
    for (const Case& c : cases) {
        // Twice: the second call takes the cached formatters.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(formatHistoryTimestamp(utc(2024, 3, 5, 7, 8), c.locale).toStdString(), c.text)
                << languageTag(c.locale).toStdString();
        }
    }
}

TEST_F(HistoryText, TimestampsAreShownInLocalTime) {
    // In this notation a minus sign means east of Greenwich. 7:08 becomes 16:08, 20:30 becomes
    // 5:30 on the next day, and 15:00 on the last day of the year becomes midnight of the new one,
    // so the date has to be converted along with the time.
    setZone("XYZ-9");  // nine hours ahead of UTC, no daylight saving
    struct Case {
        QDateTime timestamp;
        std::string text;
    };
    const std::vector<Case> cases{
        {utc(2024, 3, 5, 7, 8), "3/5/2024 4:08" + nnbsp + "PM"},
        {utc(2024, 3, 5, 20, 30), "3/6/2024 5:30" + nnbsp + "AM"},
        {utc(2023, 12, 31, 15, 0), "1/1/2024 12:00" + nnbsp + "AM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatHistoryTimestamp(c.timestamp, AppLocale::en).toStdString(), c.text)
            << c.timestamp.toString(Qt::ISODate).toStdString();
    }
    // An invalid time gives an empty text. The comparison does not tell a null QString from an
    // empty one.
    EXPECT_EQ(formatHistoryTimestamp(QDateTime(), AppLocale::en), QString());
}

TEST(ReceivedFilePath, NamesStayInsideTheReceiveFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // This makes the path absolute and tidy but does not resolve symbolic links, so the expected
    // paths keep the folder's name as it was given.
    const QString root = QDir::cleanPath(QFileInfo(dir.path()).absoluteFilePath());
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // The link lies inside the folder but leads out of it. Comparing path texts alone would accept
    // link/a.jpg, so this case needs the link to be followed on disk.
    ASSERT_TRUE(QFile::link(outside.path(), root + "/link"));
    struct Case {
        QString fileName;
        QString path;
    };
    // None of the named files exists, so a path is given for a file that is yet to be written.
    // Dots are resolved before the check: photos/../a.jpg ends up inside and is allowed,
    // photos/../../a.jpg ends up outside and is not. An empty result means refused, as for an
    // absolute name, an empty name or the parent folder itself.
    const std::vector<Case> cases{
        {"a.jpg", root + "/a.jpg"},
        {"photos/2024/a.jpg", root + "/photos/2024/a.jpg"},
        {"photos/../a.jpg", root + "/a.jpg"},
        {"../a.jpg", ""},
        {"photos/../../a.jpg", ""},
        {"..", ""},
        {"/etc/passwd", ""},
        {"link/a.jpg", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(receivedFilePath(dir.path(), c.fileName).toStdString(), c.path.toStdString())
            << c.fileName.toStdString();
    }
    // Without a receive folder there is nothing to resolve against, so even a plain name gives no
    // path rather than one relative to the working directory.
    EXPECT_EQ(receivedFilePath("", "a.jpg"), QString());
}

}  // namespace
}  // namespace quendrel
