/*
 * Checks the plain functions behind the device list, which place a dropped row, choose the nearby
 * devices to offer and split a typed address, and then the row model that feeds the view. The
 * function tests run tables of cases and print the failing input. The model tests build rows from
 * keys with rowsOf, pass them to setRows and read the order back with keysOf, while signal spies
 * and persistent indexes show how the model got there.
 */
#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ui/devices/device_rows_model.h"
#include "ui/devices/device_rules.h"

namespace quendrel {
namespace {

// Gaps are counted with the dragged row still in the list, so with three rows gap 3 lies below the
// last. Row 0 dropped at gap 3 lands at 2, because taking it out moves the later gaps up by one;
// row 2 dropped at gap 0 needs no such shift. Gaps 1 and 2 both touch row 1 and leave it in place.
TEST(DeviceRules, ADroppedRowLandsAboveTheGapItWasDroppedAt) {
    struct Case {
        int oldIndex;
        int gap;
        int landed;
    };
    for (const Case& c : {Case{0, 3, 2}, Case{2, 0, 0}, Case{0, 2, 1}, Case{1, 1, 1}, Case{1, 2, 1},
                          Case{2, 3, 2}, Case{1, 0, 0}}) {
        EXPECT_EQ(droppedRowIndex(c.oldIndex, c.gap), c.landed) << c.oldIndex << " to " << c.gap;
    }
}

TEST(DeviceRules, PhonesOfferOnlyComputersAndNobodyOffersAPairedDevice) {
    // The stored entry is given only an id and a fingerprint, so the fingerprint is what has to
    // match for a device to count as paired.
    const QList<FavoriteDevice> paired{FavoriteDevice{.id = "1", .fingerprint = "paired"}};
    struct Case {
        DeviceType type;
        QString fingerprint;
        bool onDesktop;
        bool onPhone;
    };
    for (const Case& c :
         {Case{DeviceType::android, "a", true, false}, Case{DeviceType::ios, "b", true, false},
          Case{DeviceType::windows, "c", true, true}, Case{DeviceType::linux, "d", true, true},
          Case{DeviceType::unknown, "e", true, true},
          Case{DeviceType::windows, "paired", false, false},
          Case{DeviceType::android, "paired", false, false}}) {
        const Device device{.ip = "10.0.0.2", .fingerprint = c.fingerprint, .deviceType = c.type};
        // The last argument is true on a desktop. There phones are offered too, while a phone is
        // offered no Android or iOS device; an unknown type is offered on both.
        EXPECT_EQ(isPairableNearby(device, paired, true), c.onDesktop)
            << c.fingerprint.toStdString();
        EXPECT_EQ(isPairableNearby(device, paired, false), c.onPhone)
            << c.fingerprint.toStdString();
    }
}

TEST(DeviceRules, ATypedAddressTakesItsPortOnlyFromANumberAfterTheFirstColon) {
    struct Case {
        QString text;
        std::optional<TypedAddress> address;
    };
    // The port ends at a second colon, so "1:2" gives 1, and blanks or a plus sign around the
    // number are accepted. Without a number the default passed in below is used. Blanks in the
    // host are kept, and an empty host before a colon is still an address; only empty text gives
    // none.
    const std::vector<Case> cases{
        {"192.168.0.7", TypedAddress{"192.168.0.7", 53317}},
        {"192.168.0.7:50000", TypedAddress{"192.168.0.7", 50000}},
        {"192.168.0.7:abc", TypedAddress{"192.168.0.7", 53317}},
        {"192.168.0.7: 42", TypedAddress{"192.168.0.7", 42}},
        {"192.168.0.7:+42 ", TypedAddress{"192.168.0.7", 42}},
        {"192.168.0.7:70000", TypedAddress{"192.168.0.7", 70000}},
        {"192.168.0.7:1:2", TypedAddress{"192.168.0.7", 1}},
        {"192.168.0.7:", TypedAddress{"192.168.0.7", 53317}},
        {" host ", TypedAddress{" host ", 53317}},
        {":50000", TypedAddress{"", 50000}},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseTypedAddress(c.text, 53317), c.address) << c.text.toStdString();
    }
}

QStringList keysOf(const DeviceRowsModel& model) {
    QStringList keys;
    for (const auto& row : model.rows()) keys << row.key;
    return keys;
}

// The suffix changes the names but not the keys, so the same keys can be passed again as renamed
// rows.
QList<DeviceRowsModel::Row> rowsOf(const QStringList& keys, const QString& suffix = {}) {
    QList<DeviceRowsModel::Row> rows;
    for (const QString& key : keys) rows.append({key, key + suffix, "computer"});
    return rows;
}

// A view keeps its row items (and a drag in progress) only while rows keep their identity.
TEST(DeviceRows, ANewListMovesRowsByKeyInsteadOfStartingOver) {
    struct Case {
        QStringList before;
        QStringList after;
    };
    for (const Case& c :
         {Case{{"a", "b", "c"}, {"b", "c", "a"}}, Case{{"a", "b", "c"}, {"c", "a"}},
          Case{{"a", "b"}, {"x", "b", "a", "y"}}, Case{{}, {"a"}}, Case{{"a", "b", "c"}, {}}}) {
        DeviceRowsModel model;
        // Created before the first setRows, so that it watches each change the model announces and
        // stops the test at an inconsistent one.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setRows(rowsOf(c.before));
        // Persistent indexes follow their rows through moves and turn invalid on removal. Removing
        // a row and inserting it again would lose its index even if the final order were right.
        std::vector<std::pair<QString, QPersistentModelIndex>> tracked;
        for (int i = 0; i < model.count(); ++i) tracked.emplace_back(c.before[i], model.index(i));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setRows(rowsOf(c.after));
        EXPECT_EQ(keysOf(model), c.after);
        EXPECT_EQ(resets.count(), 0);
        for (const auto& [key, index] : tracked) {
            // A key missing from the new list gives -1, the same as an invalid index. From a, b, c
            // to c, a the index of b must be invalid and that of a must be at row 1.
            const int at = static_cast<int>(c.after.indexOf(key));
            EXPECT_EQ(index.isValid() ? index.row() : -1, at) << key.toStdString();
        }
    }
}

TEST(DeviceRows, ARenamedRowChangesInPlaceAndAMovedRowLandsWhereAsked) {
    DeviceRowsModel model;
    model.setRows(rowsOf({"a", "b", "c"}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRows(rowsOf({"a", "b", "c"}, " renamed"));
    // One signal for each renamed row; neighbouring rows are not joined into one range.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(model.data(model.index(1), DeviceRowsModel::NameRole).toString(), "b renamed");

    // The second argument is the row's final index, not a gap: 2 puts the first of three rows
    // last.
    model.moveRow(0, 2);
    EXPECT_EQ(keysOf(model), (QStringList{"b", "c", "a"}));
    model.moveRow(2, 0);
    EXPECT_EQ(keysOf(model), (QStringList{"a", "b", "c"}));
}

}  // namespace
}  // namespace quendrel
