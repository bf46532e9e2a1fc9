/*
 * Checks how PersistenceService keeps lists as rows in its store, where a write should touch only
 * the rows that differ. The tests write a list, compare row ids, positions and commit counts
 * before and after, and open a second service on the same storage to see what was really stored.
 * They go on to splicing, rows that cannot be read, and loading a long history in parts, each
 * compared with the list a plain write and read would give.
 */
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "core/records/record_json.h"
#include "core/util/blocking_wait.h"
#include "support/store_fixture.h"

namespace quendrel {
namespace {

using testing::StoreFixture;

// The fields depend on n alone, so two calls with the same number give equal entries and different
// numbers give different ids.
HistoryEntry entry(int n) {
    return HistoryEntry{.id = QStringLiteral("id%1").arg(n),
                        .fileName = QStringLiteral("file-%1.png").arg(n),
                        .fileType = FileType::image,
                        .fileSize = n,
                        .timestamp = QDateTime::fromMSecsSinceEpoch(1700000000000 + n, Qt::UTC),
                        .alias = "Phone"};
}

// The upper bound is left out: entries(0, 3) holds 0, 1 and 2.
HistoryList entries(int from, int to) {
    HistoryList out;
    for (int n = from; n < to; ++n) out << entry(n);
    return out;
}

class PersistedListTest : public ::testing::Test {
protected:
    void write(const HistoryList& list) { blockingWait(service->setReceiveHistory(list)); }
    // Opens another service, so the list comes from storage and not from what the first service
    // holds in memory.
    HistoryList reread() { return fx.open()->getReceiveHistory(); }
    std::vector<ListRow> rows() { return service->store().readList("files"); }

    // Must stay above service, whose initializer calls fx.open().
    StoreFixture fx;
    std::unique_ptr<PersistenceService> service = fx.open();
};

TEST_F(PersistedListTest, EmptyListIsStoredAsAnEmptyList) {
    blockingWait(service->setFavorites({}));
    // An empty list reads back the same as one never written, so the store is asked whether the
    // list exists.
    EXPECT_TRUE(service->store().hasList("devices"));
    EXPECT_TRUE(fx.open()->getFavorites().isEmpty());
}

TEST_F(PersistedListTest, AddingAtTheHeadInsertsOneRowAndLeavesTheRestAlone) {
    write(entries(0, 1000));
    const auto before = rows();
    const qint64 commits = service->store().commitCount();

    HistoryList next = entries(0, 1000);
    next.prepend(entry(1000));
    write(next);

    const auto after = rows();
    ASSERT_EQ(after.size(), 1001u);
    EXPECT_EQ(service->store().commitCount(), commits + 1);
    // The new entry takes the first row, so old row i is now at i + 1, with its id, position and
    // text as before.
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i + 1].id, before[i].id);
        EXPECT_EQ(after[i + 1].pos, before[i].pos);
        EXPECT_EQ(after[i + 1].text, before[i].text);
    }
    EXPECT_EQ(reread(), next);
}

TEST_F(PersistedListTest, ChangingOneEntryRewritesOnlyThatRow) {
    write(entries(0, 100));
    const auto before = rows();
    HistoryList next = entries(0, 100);
    next[40] = with(*next[40], &HistoryEntry::unread, false);
    write(next);
    const auto after = rows();
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    // A rewritten entry gets a new row id, so counting the ids that differ counts the rewritten
    // rows.
    for (size_t i = 0; i < after.size(); ++i) changed += after[i].id != before[i].id;
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(reread()[40]->unread);
}

TEST_F(PersistedListTest, RandomEditsAlwaysReadBackAsWritten) {
    // The fixed seed repeats the same edits on each run, so a failing step can be reproduced.
    std::mt19937 random(20261216);
    HistoryList expected = entries(0, 30);
    write(expected);
    int next = 30;
    for (int step = 0; step < 400; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 6)(random);
        // Picks an index from 0 to size - 1. The max keeps the upper bound from going below zero,
        // which the distribution does not allow.
        auto at = [&](qsizetype size) {
            return std::uniform_int_distribution<qsizetype>(
                0, std::max<qsizetype>(size - 1, 0))(random);
        };
        if (op == 0 || expected.isEmpty()) {
            // Asking for size + 1 makes the end a possible place too, and gives 0 for an empty
            // list. As next only grows, no id is used twice.
            expected.insert(at(expected.size() + 1), entry(next++));
        } else if (op == 1) {
            expected.removeAt(at(expected.size()));
        } else if (op == 2) {
            expected.move(at(expected.size()), at(expected.size()));
        } else if (op == 3) {
            const qsizetype i = at(expected.size());
            expected[i] = with(*expected[i], &HistoryEntry::unread, !expected[i]->unread);
        } else if (op == 4) {
            // Same place again and again: narrows one gap until it must be renumbered.
            expected.insert(std::min<qsizetype>(1, expected.size()), entry(next++));
        } else if (op == 5) {
            std::reverse(expected.begin(), expected.end());
        } else {
            expected.prepend(entry(next++));
        }
        write(expected);
        ASSERT_EQ(service->getReceiveHistory(), expected) << "step " << step;
        // Reopening is done at every fiftieth step only; the service's own answer is compared each
        // time.
        if (step % 50 == 0) {
            ASSERT_EQ(reread(), expected) << "step " << step;
        }
    }
    EXPECT_EQ(reread(), expected);
    // Equal lists could still hide leftover rows, since unreadable ones are skipped, so the rows
    // are counted as well.
    EXPECT_EQ(rows().size(), static_cast<size_t>(expected.size()));
}

// A file received again goes first and its old entry goes: one row written and one deleted,
// the others untouched, and what is read back is what a whole write would have stored.
TEST_F(PersistedListTest, SplicingWritesOnlyTheRowsThatComeAndGo) {
    struct Case {
        const char* name;
        bool front;
        // Indexes into the list as it stands before the splice, in ascending order.
        std::vector<qsizetype> removedAt;
    };
    const std::vector<Case> cases{
        {"a new entry first", true, {}},
        {"one replaced deep down", true, {900}},
        {"the first replaced", true, {0}},
        {"the last replaced", true, {999}},
        {"several taken out, nothing added", false, {3, 4, 500}},
        {"one taken out", false, {10}},
    };
    int next = 1000;
    HistoryList expected = entries(0, 1000);
    write(expected);
    // Each case starts from what the one before left: 1001 entries after the first, 998 after
    // three are taken out, then 997.
    for (const Case& c : cases) {
        const auto before = rows();
        const std::optional<Shared<HistoryEntry>> front =
            c.front ? std::optional<Shared<HistoryEntry>>(entry(next++)) : std::nullopt;
        std::vector<qint64> goneIds;
        for (qsizetype at : c.removedAt) goneIds.push_back(before[static_cast<size_t>(at)].id);
        // Removing from the back keeps the smaller indexes valid: 500 goes first, then 4, then 3.
        // The new entry is put in front only afterwards, because it would shift them all.
        for (auto it = c.removedAt.rbegin(); it != c.removedAt.rend(); ++it) expected.removeAt(*it);
        if (front) expected.prepend(*front);
        const qint64 commits = service->store().commitCount();

        service->spliceReceiveHistory(front, c.removedAt);

        // Removing and inserting share one commit, however many rows go.
        EXPECT_EQ(service->store().commitCount(), commits + 1) << c.name;
        EXPECT_EQ(service->getReceiveHistory(), expected) << c.name;
        const auto after = rows();
        ASSERT_EQ(after.size(), static_cast<size_t>(expected.size())) << c.name;
        // The rows that stay keep their ids, positions and texts.
        size_t kept = 0;
        for (const ListRow& row : before) {
            if (std::find(goneIds.begin(), goneIds.end(), row.id) != goneIds.end()) continue;
            // The surviving rows follow each other in their old order, one place further on if a
            // new entry went in front.
            const ListRow& same = after[kept + (front ? 1 : 0)];
            EXPECT_EQ(same.id, row.id) << c.name;
            EXPECT_EQ(same.pos, row.pos) << c.name;
            EXPECT_EQ(same.text, row.text) << c.name;
            ++kept;
        }
        EXPECT_EQ(reread(), expected) << c.name;
    }
}

TEST_F(PersistedListTest, AnUnreadableEntryIsSkippedButNeverLost) {
    write(entries(0, 3));
    // Halfway between the first two positions, so the broken row sorts between two good ones.
    const qint64 between = (rows()[0].pos + rows()[1].pos) / 2;
    service->store().editList("files",
                              ListEdit{.insertedRows = {{between, "{\"id\":\"broken\"}"}}});

    // The row was written straight to the store, so a new service is opened to read the list with
    // it in place.
    service = fx.open();
    EXPECT_EQ(service->getReceiveHistory(), entries(0, 3));

    HistoryList next = entries(0, 3);
    next.prepend(entry(9));
    write(next);
    for (int i = 0; i < 30; ++i) {
        next.insert(1, entry(100 + i));  // forces the positions to be spread anew
        write(next);
    }
    // The empty list takes away every entry the service could read, and the row it skipped has to
    // remain.
    write({});

    auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text, "{\"id\":\"broken\"}");
    EXPECT_TRUE(reread().isEmpty());
}

// Read a part at a time, as the window reads a long history, the history is the one read whole
// whatever the parts' size: rows that share a position, unreadable rows and a last part that ends
// on the last row included. The unreadable rows are still kept by the writes that follow.
TEST_F(PersistedListTest, AHistoryReadInPartsIsTheOneReadWhole) {
    struct Case {
        const char* name;
        int count;
        qsizetype part;
        bool oddRows;  // a row of another's position and an unreadable row
        int parts;     // how many calls it takes
    };
    // Loading ends with the first part that comes up short. Seven entries by four take two calls,
    // 4 and 3; eight take three, 4, 4 and an empty one; an empty history still takes one.
    const Case cases[] = {
        {"empty", 0, 4, false, 1},
        {"one", 1, 4, false, 1},
        {"a part short of the last", 7, 4, false, 2},
        {"ends on a part's edge", 8, 4, false, 3},
        {"parts of one", 5, 1, false, 6},
        {"odd rows across the parts", 9, 2, true, 6},
        {"odd rows in one part", 9, 100, true, 1},
    };
    const QByteArray broken = "{\"id\":\"broken\"}";
    for (const Case& c : cases) {
        StoreFixture store;
        std::unique_ptr<PersistenceService> writer = store.open();
        blockingWait(writer->setReceiveHistory(entries(0, c.count)));
        if (c.oddRows) {
            const auto stored = writer->store().readList("files");
            // A readable entry that will share the position of the third row, so a part must not
            // treat positions as unique.
            const QByteArray sharing = QByteArray::fromStdString(toJsonText(entry(50)));
            writer->store().editList(
                "files", ListEdit{.insertedRows = {{stored[2].pos, sharing},
                                                   {(stored[4].pos + stored[5].pos) / 2, broken}}});
        }
        const HistoryList whole = store.open()->getReceiveHistory();
        // Of the two odd rows only the one sharing a position can be read, hence one more entry
        // and not two.
        ASSERT_EQ(whole.size(), c.count + (c.oddRows ? 1 : 0)) << c.name;

        PersistenceOptions later = store.options();
        // Puts off reading the history at initialization, so that the calls below load it part by
        // part.
        later.historyOnFirstUse = true;
        std::unique_ptr<PersistenceService> reader =
            blockingWait(PersistenceService::initialize(later));
        // Starts at one because the call that returns true ends the loop without being counted in
        // it.
        int parts = 1;
        while (!reader->loadReceiveHistoryPart(c.part)) ++parts;
        EXPECT_EQ(parts, c.parts) << c.name;
        EXPECT_TRUE(reader->receiveHistoryLoaded()) << c.name;
        EXPECT_EQ(reader->getReceiveHistory(), whole) << c.name;
        EXPECT_TRUE(reader->loadReceiveHistoryPart(c.part)) << c.name;  // read once

        // Writes through the service that loaded in parts, which shows that it knows the stored
        // rows well enough to change them and to leave the broken one.
        HistoryList next = whole;
        next.prepend(entry(99));
        blockingWait(reader->setReceiveHistory(next));
        EXPECT_EQ(store.open()->getReceiveHistory(), next) << c.name;
        const auto rows = reader->store().readList("files");
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                [&](const ListRow& row) { return row.text == broken; }),
                  c.oddRows ? 1 : 0)
            << c.name;
    }
}

// The devices share address, port and alias and differ only in id and fingerprint. The two moves
// turn 0 1 2 3 4 into 4 0 1 2 3 and then 4 0 2 1 3, an order that no sorting by id would give.
TEST_F(PersistedListTest, FavoritesKeepTheUsersOrder) {
    QList<FavoriteDevice> devices;
    for (int i = 0; i < 5; ++i) {
        devices << FavoriteDevice{.id = QString::number(i),
                                  .fingerprint = "f" + QString::number(i),
                                  .ip = "10.0.0.1",
                                  .port = 1,
                                  .alias = "d",
                                  .deviceType = DeviceType::linux};
    }
    blockingWait(service->setFavorites(devices));
    devices.move(4, 0);
    devices.move(2, 3);
    blockingWait(service->setFavorites(devices));
    EXPECT_EQ(fx.open()->getFavorites(), devices);
}

}  // namespace
}  // namespace quendrel
