/*
 * Checks how the inbox list model turns a whole new list of rows into signals for its views. Each
 * list test fills the model, then attaches signal spies, then calls setRows again and compares the
 * recorded row ranges with the expected ones. The spies have to come after the first fill, or its
 * signals would be counted too. The last test reads roles directly and uses no spies.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ui/inbox/inbox_entries_model.h"

namespace quendrel {
namespace {

using Row = InboxEntriesModel::Row;

// Each call makes a new entry stamped with the current time, so two rows with the same id can
// still differ in timestamp.
Row rowOf(const QString& id, bool unread = true) {
    return Row{Shared<HistoryEntry>(HistoryEntry{.id = id,
                                                 .fileName = id + QStringLiteral(".txt"),
                                                 .fileSize = 10,
                                                 .timestamp = QDateTime::currentDateTimeUtc(),
                                                 .unread = unread})};
}

// Ids are the decimal positions "0" to count - 1, so a test can turn an id back into its original
// index with toInt.
QList<Row> rowsOf(int count) {
    QList<Row> rows;
    for (int i = 0; i < count; ++i) rows << rowOf(QString::number(i));
    return rows;
}

QStringList idsOf(const InboxEntriesModel& model) {
    QStringList ids;
    for (int i = 0; i < model.rowCount(); ++i) {
        ids << model.data(model.index(i), InboxEntriesModel::idRole).toString();
    }
    return ids;
}

// What a list change told the views, by kind.
struct Changes {
    QSignalSpy inserted, removed, changed, reset;
    explicit Changes(InboxEntriesModel& m)
        : inserted(&m, &QAbstractItemModel::rowsInserted),
          removed(&m, &QAbstractItemModel::rowsRemoved),
          changed(&m, &QAbstractItemModel::dataChanged),
          reset(&m, &QAbstractItemModel::modelReset) {}
    // Both rowsInserted and rowsRemoved carry (parent, first, last), so arguments 1 and 2 are the
    // inclusive range; a single row at the top reads as {0, 0}.
    QList<std::pair<int, int>> ranges(QSignalSpy& spy) const {
        QList<std::pair<int, int>> found;
        for (const auto& args : spy) found.append({args.at(1).toInt(), args.at(2).toInt()});
        return found;
    }
    // dataChanged carries two model indexes instead of row numbers. A plain QModelIndex is not
    // adjusted by later insertions or removals, so this gives the rows as they stood when the
    // signal was sent.
    QList<std::pair<int, int>> changedRows() const {
        QList<std::pair<int, int>> found;
        for (const auto& args : changed) {
            found.append({args.at(0).toModelIndex().row(), args.at(1).toModelIndex().row()});
        }
        return found;
    }
};

TEST(InboxEntriesModel, AFileArrivingInALongHistoryInsertsOneRow) {
    InboxEntriesModel model;
    QList<Row> rows = rowsOf(10000);
    model.setRows(rows);
    Changes changes(model);
    // The old rows are carried over, not built again, so the arrival is the only difference
    // between the two lists.
    rows.prepend(rowOf(QStringLiteral("new")));
    model.setRows(rows);
    EXPECT_EQ(changes.ranges(changes.inserted), (QList<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(changes.removed.size(), 0);
    EXPECT_EQ(changes.changed.size(), 0);
    EXPECT_EQ(changes.reset.size(), 0);
    EXPECT_EQ(model.rowCount(), 10001);
}

TEST(InboxEntriesModel, RemovedRunsAndChangedRowsAreToldAsSuch) {
    InboxEntriesModel model;
    QList<Row> rows = rowsOf(10);
    model.setRows(rows);
    Changes changes(model);
    // 2 and 3 go, 7 goes, 5 is read, one new file comes between 0 and 1.
    QList<Row> next;
    for (const Row& row : rows) {
        const int i = row.entry->id.toInt();
        if (i == 2 || i == 3 || i == 7) continue;
        if (i == 1) next << rowOf(QStringLiteral("new"));
        next << (i == 5 ? rowOf(QStringLiteral("5"), false) : row);
    }
    model.setRows(next);
    // Removals are expected from the back, which keeps the earlier positions valid: taking out 7
    // first leaves 2 and 3 where they were.
    EXPECT_EQ(changes.ranges(changes.removed), (QList<std::pair<int, int>>{{7, 7}, {2, 3}}));
    // After the removals the list is 0, 1, 4, 5, 6, 8, 9, so the new row goes in at 1 and pushes
    // id 5 from row 3 to row 4.
    EXPECT_EQ(changes.ranges(changes.inserted), (QList<std::pair<int, int>>{{1, 1}}));
    // Only the row that was read, where it stands after the insertion.
    EXPECT_EQ(changes.changedRows(), (QList<std::pair<int, int>>{{4, 4}}));
    EXPECT_EQ(changes.reset.size(), 0);
    EXPECT_EQ(idsOf(model), (QStringList{"0", "new", "1", "4", "5", "6", "8", "9"}));
    EXPECT_FALSE(model.data(model.index(4), InboxEntriesModel::unreadRole).toBool());
}

TEST(InboxEntriesModel, AnotherOrderIsANewList) {
    InboxEntriesModel model;
    model.setRows(rowsOf(3));
    Changes changes(model);
    QList<Row> reversed = rowsOf(3);
    std::reverse(reversed.begin(), reversed.end());
    model.setRows(reversed);
    // A pure reordering is expected as one reset, not as a series of moves or of removals and
    // insertions.
    EXPECT_EQ(changes.reset.size(), 1);
    EXPECT_EQ(idsOf(model), (QStringList{"2", "1", "0"}));
}

TEST(InboxEntriesModel, PathsAndPreviewsFollowTheSettings) {
    InboxEntriesModel model;
    model.setUploadPath(QStringLiteral("/home/me/Inbox"));
    QList<Row> rows{rowOf(QStringLiteral("a"))};
    // The subfolder in the file name has to survive when it is joined to the upload path.
    rows << Row{Shared<HistoryEntry>(HistoryEntry{.id = QStringLiteral("p"),
                                                  .fileName = QStringLiteral("sub/p.png"),
                                                  .fileType = FileType::image})};
    model.setRows(rows);
    EXPECT_EQ(model.data(model.index(1), InboxEntriesModel::filePathRole).toString(),
              "/home/me/Inbox/sub/p.png");
    EXPECT_TRUE(model.data(model.index(1), InboxEntriesModel::showsPreviewRole).toBool());
    EXPECT_FALSE(model.data(model.index(0), InboxEntriesModel::showsPreviewRole).toBool());
    // The setting has to reach rows already in the model, as setRows is not called again before
    // the role is read.
    model.setShowPreviews(false);
    EXPECT_FALSE(model.data(model.index(1), InboxEntriesModel::showsPreviewRole).toBool());
    EXPECT_EQ(model.data(model.index(0), InboxEntriesModel::labelRole).toString(), "TXT");
}

}  // namespace
}  // namespace quendrel
