/*
 * Checks OrderedMap, a string-keyed map that iterates in insertion order and keeps its values in
 * blocks. The maps are filled past three blocks, so edits can hit the first, a middle and the
 * last, partly filled block. The tests look for three things: a changed copy never shows in the
 * original, equality ignores order, and removal leaves the other entries in order and findable.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include "core/records/ordered_map.h"

#include "core/records/value_traits.h"

namespace quendrel {
namespace {

// Enough entries to fill several blocks and start one more.
constexpr int many = int(OrderedMap<int>::blockSize) * 3 + 5;

OrderedMap<int> numbered(int count) {
    OrderedMap<int> map;
    for (int i = 0; i < count; ++i) map.insert(QString::number(i), i);
    return map;
}

QList<int> valuesOf(const OrderedMap<int>& map) {
    QList<int> out;
    for (const auto& [key, value] : map) out.push_back(value);
    return out;
}

TEST(OrderedMap, ACopyChangedAnywhereLeavesTheOriginalAsItWas) {
    const OrderedMap<int> original = numbered(many);
    // First block, a middle one, the last (partly filled) one, and an append.
    for (const QString& key : QStringList{"0", "100", QString::number(many - 1)}) {
        OrderedMap<int> copy = original;
        copy.insert(key, -1);
        *copy.find("1") = -2;
        copy.insert("new", -3);
        // Each key in a numbered map is its value written as text, so the key itself gives the
        // value expected here.
        EXPECT_EQ(*original.find(key), key.toInt());
        EXPECT_EQ(*original.find("1"), 1);
        EXPECT_FALSE(original.contains("new"));
        EXPECT_EQ(original.size(), many);
        EXPECT_EQ(*copy.find(key), -1);
        // Inserting under an existing key replaces the value in place; only "new" adds an entry.
        EXPECT_EQ(copy.size(), many + 1);
        EXPECT_EQ(copy.keys().last(), "new");
    }
}

TEST(OrderedMap, EqualityLooksAtValuesWhateverTheOrderOrSharing) {
    const OrderedMap<int> a = numbered(many);
    OrderedMap<int> b = a;
    EXPECT_TRUE(a == b);
    b.insert("100", 100);  // the same value in a block of its own now
    EXPECT_TRUE(a == b);
    b.insert("100", 7);
    EXPECT_FALSE(a == b);

    OrderedMap<int> reversed;
    for (int i = many - 1; i >= 0; --i) reversed.insert(QString::number(i), i);
    EXPECT_TRUE(a == reversed);
    reversed.insert("0", 1);
    EXPECT_FALSE(a == reversed);
    EXPECT_FALSE(a == numbered(many - 1));
}

TEST(OrderedMap, RemovingKeepsTheOrderAndTheLookupsOfTheRest) {
    OrderedMap<int> map = numbered(many);
    const OrderedMap<int> before = map;
    EXPECT_TRUE(map.remove("3"));
    EXPECT_FALSE(map.remove("3"));
    QList<int> expected = valuesOf(before);
    expected.removeAt(3);
    EXPECT_EQ(valuesOf(map), expected);
    // The last entry has moved up by one place, and its lookup has to follow.
    EXPECT_EQ(*map.find(QString::number(many - 1)), many - 1);
    EXPECT_FALSE(map.contains("3"));
    EXPECT_EQ(before.size(), many);
    // A key that was removed and inserted again goes to the end, not back to its old place.
    map.insert("3", 3);
    EXPECT_EQ(map.keys().last(), "3");
}

}  // namespace
}  // namespace quendrel
