#include <optional>
#include <vector>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/view_model_services.h"
#include "core/state/favorites_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/state_container.h"
#include "core/util/blocking_wait.h"
#include "support/event_loop.h"
#include "support/fake_dialog_service.h"
#include "support/state_fixture.h"
#include "ui/home/home_view_model.h"
#include "ui/inbox/inbox_tab_view_model.h"

namespace quendrel {
namespace {

// What a change of the history told the views of a model, by kind.
struct Told {
    QSignalSpy inserted, removed, changed, reset;
    explicit Told(QAbstractItemModel* m)
        : inserted(m, &QAbstractItemModel::rowsInserted),
          removed(m, &QAbstractItemModel::rowsRemoved),
          changed(m, &QAbstractItemModel::dataChanged),
          reset(m, &QAbstractItemModel::modelReset) {}
    QList<std::pair<int, int>> insertedRows() const {
        QList<std::pair<int, int>> found;
        for (const auto& args : inserted) found.append({args.at(1).toInt(), args.at(2).toInt()});
        return found;
    }
};

struct Sent {
    QString name;
    std::optional<QString> fingerprint;
    std::optional<QString> alias;
};

QStringList rowIds(const InboxEntriesModel& model) {
    QStringList ids;
    for (const auto& row : model.rows()) ids << row.entry->id;
    return ids;
}

// The Inbox over a real container's history, compared with an Inbox made afresh over the same
// history and sender: what a file's arrival changed in place must be what a rebuild shows.
class InboxHistoryViewModelTest : public ::testing::Test {
protected:
    InboxHistoryViewModelTest() { fx.container->changeTab(HomeTab::inbox); }

    testing::ContainerFixture fx;
    FakeDialogService dialogs;
    InboxTabViewModel vm{inboxServices(*fx.container), dialogs};

    ReceiveHistoryNotifier& history() { return fx.container->receiveHistoryProvider(); }
    // The history's changes reach the rows once per frame.
    void settle() {
        ASSERT_TRUE(testing::waitUntil([&] { return !vm.changesPending(); }));
    }
    void arrive(const Sent& s) {
        blockingWait(history().addEntry(s.alias, s.name, 10, FileType::text, s.fingerprint));
    }
    void receive(const Sent& s) {
        arrive(s);
        settle();
    }
    void pair(const QString& fingerprint, const QString& alias) {
        blockingWait(fx.container->favoritesProvider().dispatch(AddFavoriteAction{FavoriteDevice{
            .id = fingerprint + QStringLiteral("-id"),
            .fingerprint = fingerprint,
            .ip = QStringLiteral("127.0.0.9"),
            .port = 1,
            .alias = alias,
            .deviceType = DeviceType::windows,
        }}));
    }
    int groupOf(const InboxTabViewModel& inbox, const std::optional<QString>& fingerprint) const {
        for (int i = 0; i < inbox.groups().size(); ++i) {
            if (inbox.groups().at(i).fingerprint == fingerprint) return i;
        }
        return -1;
    }
    void expectAsRebuilt(const std::optional<QString>& chosen, const char* name) {
        InboxTabViewModel fresh{inboxServices(*fx.container), dialogs};
        if (chosen) fresh.selectSenderGroup(groupOf(fresh, chosen));
        EXPECT_EQ(vm.groups(), fresh.groups()) << name;
        EXPECT_EQ(vm.selectedGroupIndex(), fresh.selectedGroupIndex()) << name;
        EXPECT_EQ(vm.chips()->chips(), fresh.chips()->chips()) << name;
        EXPECT_EQ(rowIds(*vm.entries()), rowIds(*fresh.entries())) << name;
        // Names, sizes and times as a rebuild writes them.
        for (int i = 0; i < fresh.entries()->count(); ++i) {
            const QModelIndex at = fresh.entries()->index(i);
            EXPECT_EQ(vm.entries()->data(vm.entries()->index(i), InboxEntriesModel::subtitleRole),
                      fresh.entries()->data(at, InboxEntriesModel::subtitleRole))
                << name << " row " << i;
        }
        EXPECT_EQ(vm.entries()->rows(), fresh.entries()->rows()) << name;
    }
};

TEST_F(InboxHistoryViewModelTest,
       AnArrivingFileInsertsOneRowInFrontOrNoneAndShowsWhatARebuildWould) {
    struct Case {
        const char* name;
        std::vector<Sent> before;
        std::optional<QString> chosen;  // the sender chosen, none for all
        Sent arriving;
        int rowsInserted;
    };
    const std::vector<Sent> mixed{{"a.txt", "u1", "Laptop"},
                                  {"b.txt", "p1", "Phone"},
                                  {"c.txt", std::nullopt, std::nullopt},
                                  {"d.txt", "u2", "Tablet"}};
    const std::vector<Case> cases{
        {"a known sender, all shown", mixed, std::nullopt, {"n.txt", "u1", "Laptop"}, 1},
        {"the older unpaired sender moves first",
         mixed,
         std::nullopt,
         {"n.txt", "u2", "Tablet"},
         1},
        {"a paired sender", mixed, std::nullopt, {"n.txt", "p1", "Whatever"}, 1},
        {"a new sender", mixed, std::nullopt, {"n.txt", "u3", "Watch"}, 1},
        {"this device", mixed, std::nullopt, {"n.txt", std::nullopt, std::nullopt}, 1},
        {"the chosen sender", mixed, "u2", {"n.txt", "u2", "Tablet"}, 1},
        {"another than the chosen sender", mixed, "u2", {"n.txt", "u1", "Laptop"}, 0},
        {"a paired sender's first file pushes the chosen one along",
         mixed,
         "u2",
         {"n.txt", "p2", "Desk"},
         0},
        {"the one sender again",
         {{"a.txt", "u1", "Laptop"}},
         std::nullopt,
         {"n.txt", "u1", "Laptop"},
         1},
    };
    pair(QStringLiteral("p1"), QStringLiteral("Phone"));
    pair(QStringLiteral("p2"), QStringLiteral("Desk"));
    for (const Case& c : cases) {
        blockingWait(fx.container->receiveHistoryProvider().clearEntries());
        settle();
        for (auto it = c.before.rbegin(); it != c.before.rend(); ++it) receive(*it);
        if (c.chosen) vm.selectSenderGroup(groupOf(vm, c.chosen));
        settle();
        Told rows(vm.entries());
        Told chips(vm.chips());
        receive(c.arriving);
        if (c.rowsInserted) {
            EXPECT_EQ(rows.insertedRows(), (QList<std::pair<int, int>>{{0, 0}})) << c.name;
        } else {
            EXPECT_TRUE(rows.inserted.isEmpty()) << c.name;
        }
        EXPECT_EQ(rows.removed.size(), 0) << c.name;
        EXPECT_EQ(rows.changed.size(), 0) << c.name;
        EXPECT_EQ(rows.reset.size(), 0) << c.name;
        EXPECT_FALSE(chips.changed.isEmpty() && chips.reset.isEmpty()) << c.name;
        expectAsRebuilt(c.chosen, c.name);
        vm.selectSenderGroup(-1);
    }
}

// Arrivals, files received again under their names and deletions, one at a time and several
// within one frame, with every sender shown and with one chosen: after each step the rows, the
// chips and the unread counts are what a rebuild from the history shows, reached without
// rebuilding the rows.
TEST_F(InboxHistoryViewModelTest, ArrivalsReplacementsAndDeletionsShowWhatARebuildWould) {
    struct Step {
        const char* name;
        std::vector<Sent> arriving;            // in this order, within one frame
        std::vector<const char*> deleted;      // then the files of these names, in the same frame
        std::optional<QString> deletedSender;  // and then every file of this sender
    };
    const std::vector<Step> steps{
        {"first files", {{"a.txt", "u1", "Laptop"}, {"b.txt", "u1", "Laptop"}}},
        {"a second sender", {{"c.txt", "u2", "Tablet"}}},
        {"a name received again", {{"a.txt", "u1", "Laptop"}}},
        {"an older name received again by the other sender", {{"b.txt", "u2", "Tablet"}}},
        {"names again and new ones in one frame",
         {{"c.txt", "u2", "Tablet"}, {"d.txt", "u2", "Tablet"}, {"a.txt", "u2", "Tablet"}}},
        {"a name twice in one frame", {{"e.txt", "u2", "Tablet"}, {"e.txt", "u2", "Tablet"}}},
        {"this device's own files", {{"f.txt", std::nullopt, std::nullopt}}},
        {"a paired sender", {{"g.txt", "p1", "Phone"}, {"h.txt", "p1", "Phone"}}},
        {"an old row deleted", {}, {"b.txt"}},
        {"the newest row deleted", {}, {"h.txt"}},
        {"rows deleted around an arrival", {{"i.txt", "u1", "Laptop"}}, {"c.txt", "e.txt"}},
        {"an unpaired sender's newest file deleted", {}, {"i.txt"}},
        {"this device's last file deleted", {{"j.txt", "u2", "Tablet"}}, {"f.txt"}},
        {"a sender's files all deleted", {{"k.txt", "u1", "Laptop"}}, {}, "u2"},
        {"a name of a deleted sender again", {{"d.txt", "u1", "Laptop"}}},
    };
    pair(QStringLiteral("p1"), QStringLiteral("Phone"));
    HomeViewModel home(homeServices(*fx.container), dialogs);
    for (const std::optional<QString>& chosen :
         {std::optional<QString>(), std::optional<QString>("u2")}) {
        blockingWait(history().clearEntries());
        settle();
        for (const Step& step : steps) {
            const std::string name = std::string(step.name) + (chosen ? ", one sender chosen" : "");
            for (const Sent& sent : step.arriving) arrive(sent);
            for (const char* deleted : step.deleted) {
                const QString fileName = QString::fromUtf8(deleted);
                blockingWait(history().removeEntries(
                    [&](const HistoryEntry& e) { return e.fileName == fileName; }));
            }
            if (step.deletedSender) {
                blockingWait(history().removeEntries(
                    [&](const HistoryEntry& e) { return e.fingerprint == step.deletedSender; }));
            }
            settle();
            // The sender is chosen as soon as there are two to choose from.
            if (chosen && vm.selectedGroupIndex() == -1 && groupOf(vm, chosen) >= 0 &&
                vm.groups().size() > 1) {
                vm.selectSenderGroup(groupOf(vm, chosen));
            }
            expectAsRebuilt(chosen, name.c_str());
            int unread = 0;
            for (const auto& entry : history().value()) unread += entry->unread;
            EXPECT_EQ(home.unreadCount(), unread) << name;
        }
        vm.selectSenderGroup(-1);
    }
}

TEST_F(InboxHistoryViewModelTest, PairingAndRenamingSendersStillShowWhatARebuildWould) {
    // These change other rows than the new one: the list is followed as a whole.
    pair(QStringLiteral("p1"), QStringLiteral("Phone"));
    receive({"a.txt", "u1", "Laptop"});
    receive({"b.txt", "u2", "Tablet"});
    receive({"c.txt", "u1", "Laptop renamed"});
    expectAsRebuilt(std::nullopt, "an unpaired sender renamed by its newest file");
    receive({"d.txt", "p1", "Phone"});
    expectAsRebuilt(std::nullopt, "a paired sender's first file");
    pair(QStringLiteral("u2"), QStringLiteral("Tablet paired"));
    settle();
    expectAsRebuilt(std::nullopt, "a sender paired afterwards");
}

TEST_F(InboxHistoryViewModelTest, ASecondSenderNamesEveryRowAndASelectionSurvivesArrivals) {
    receive({"a.txt", "u1", "Laptop"});
    receive({"b.txt", "u1", "Laptop"});
    vm.longPressEntry(1);
    ASSERT_EQ(vm.selectedCount(), 1);
    receive({"c.txt", "u1", "Laptop"});
    EXPECT_EQ(vm.selectedIds(), QStringList{fx.container->receiveHistoryProvider().value()[2]->id});
    EXPECT_FALSE(vm.entries()->rows().at(0).selected);
    EXPECT_TRUE(vm.entries()->rows().at(2).selected);
    // Alone, the sender's rows carry no name; beside another, every row does.
    receive({"d.txt", "u2", "Tablet"});
    for (const auto& row : vm.entries()->rows()) {
        const bool tablet = row.entry->fingerprint == QStringLiteral("u2");
        EXPECT_EQ(row.alias, QString::fromLatin1(tablet ? "Tablet" : "Laptop"));
    }
}

TEST_F(InboxHistoryViewModelTest, DeletingAndReplacingFilesShowTheRemainingRows) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
        receive({name, "u1", "Laptop"});
    }
    receive({"e.txt", "u2", "Tablet"});
    const HistoryList history = fx.container->receiveHistoryProvider().value();
    Told rows(vm.entries());
    blockingWait(fx.container->receiveHistoryProvider().removeEntry(history.at(2)->id));
    settle();
    EXPECT_EQ(rows.removed.size(), 1);
    EXPECT_EQ(rowIds(*vm.entries()), (QStringList{history.at(0)->id, history.at(1)->id,
                                                  history.at(3)->id, history.at(4)->id}));
    expectAsRebuilt(std::nullopt, "one file deleted");
    // A file received again under its name replaces its entry.
    receive({"b.txt", "u1", "Laptop"});
    EXPECT_EQ(vm.entries()->count(), 4);
    EXPECT_EQ(vm.entries()->rows().at(0).entry->fileName, "b.txt");
    expectAsRebuilt(std::nullopt, "a file replaced");
    // The last file of the other sender goes: one sender, no names.
    blockingWait(fx.container->receiveHistoryProvider().removeEntry(history.at(0)->id));
    settle();
    expectAsRebuilt(std::nullopt, "a sender's last file deleted");
    EXPECT_FALSE(vm.entries()->rows().at(0).alias.has_value());
    blockingWait(fx.container->receiveHistoryProvider().clearEntries());
    settle();
    EXPECT_EQ(vm.entries()->count(), 0);
    receive({"f.txt", "u1", "Laptop"});
    expectAsRebuilt(std::nullopt, "the first file after a clear");
}

// While the window shows another tab, the Inbox's rows are left alone however many files come:
// no row is made for a file nobody sees. They are all there, as a rebuild shows them, once the
// tab is shown.
TEST_F(InboxHistoryViewModelTest, FilesArrivingBehindAnotherTabAreShownWithTheTab) {
    receive({"a.txt", "u1", "Laptop"});
    fx.container->changeTab(HomeTab::send);
    Told rows(vm.entries());
    for (const char* name : {"b.txt", "c.txt", "a.txt", "d.txt"}) arrive({name, "u1", "Laptop"});
    testing::spin(100);
    EXPECT_TRUE(rows.inserted.isEmpty());
    EXPECT_TRUE(rows.removed.isEmpty());
    EXPECT_EQ(vm.entries()->count(), 1);
    fx.container->changeTab(HomeTab::inbox);
    EXPECT_EQ(rows.insertedRows(), (QList<std::pair<int, int>>{{0, 3}}));
    expectAsRebuilt(std::nullopt, "after the tab came");
}

}  // namespace
}  // namespace quendrel
