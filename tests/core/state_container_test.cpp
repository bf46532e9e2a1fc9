/*
 * Runs the state holders of a ContainerFixture against a real store and checks that what they hold
 * and what is stored stay the same. Setters and actions return tasks; several tests start more
 * than one before waiting, to see that overlapping changes lose nothing. The stored side is read
 * through the open service or by opening the store again. Listeners on the changed signal count
 * the announcements, and a second SQLite connection holding the write lock makes commits fail on
 * purpose.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <qcoro/qcorotimer.h>

#include "core/security/security_context.h"
#include "core/state/favorites_notifier.h"
#include "core/state/logs_notifier.h"
#include "core/state/network_state_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/selected_files_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/task_queue.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "support/state_fixture.h"

namespace quendrel {
namespace {

using testing::ContainerFixture;
using testing::spin;

// All favorites share one address and port, so they can be told apart only by what is derived from
// the name.
FavoriteDevice favorite(const QString& name) {
    return FavoriteDevice{.id = "id-" + name,
                          .fingerprint = "fp-" + name,
                          .ip = "10.0.0.1",
                          .port = 49284,
                          .alias = name,
                          .deviceType = DeviceType::android,
                          .pairId = "pair-" + name};
}

TEST(StateContainer, MustBeSuppliedHoldersFailWithTheirNames) {
    StateContainer empty(ContainerOverrides{});
    // Gives the error's text, or "no error" if the read went through. Other exception types are
    // not caught and fail the test.
    auto message = [](auto&& read) {
        try {
            read();
        } catch (const StateError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { empty.persistenceProvider(); }), "persistenceProvider not initialized");
    EXPECT_EQ(message([&] { empty.deviceRawInfoProvider(); }),
              "deviceRawInfoProvider not initialized");
    EXPECT_EQ(message([&] { empty.dynamicColorsProvider(); }), "not initialized");
    // These two have a default and work without being supplied.
    EXPECT_TRUE(empty.appArgumentsProvider().isEmpty());
    EXPECT_EQ(empty.homeTabProvider().value(), HomeTab::send);
}

TEST(SettingsNotifier, SettersKeepEachOthersFieldsAndReachTheStore) {
    ContainerFixture fx;
    SettingsNotifier& settings = fx.container->settingsProvider();
    // Both writes are started before either is waited for. If the second were built on a state
    // read before the first had ended, the device name would be lost.
    auto first = settings.set(setting::alias, "Desk");
    auto second = settings.set(setting::port, 50000);
    blockingWait(std::move(first));
    blockingWait(std::move(second));
    EXPECT_EQ(settings.value().deviceName, "Desk");
    EXPECT_EQ(settings.value().port, 50000);
    EXPECT_EQ(fx.persistence->get(setting::alias), "Desk");
    EXPECT_EQ(fx.persistence->get(setting::port), 50000);

    // Types are stored as bits: android is bit 0 and linux bit 4, so 1 + 16 = 17. An empty list
    // gives 0.
    blockingWait(settings.setHideDeviceTypes({DeviceType::android, DeviceType::linux}));
    EXPECT_EQ(settings.value().hideDeviceTypes, 17);
    blockingWait(settings.setHideDeviceTypes({}));
    EXPECT_EQ(fx.persistence->get(setting::hideDeviceTypes), 0);
}

TEST(SettingsNotifier, PasswordHashAndDigitsFlag) {
    ContainerFixture fx;
    SettingsNotifier& settings = fx.container->settingsProvider();
    struct Case {
        std::optional<QString> text;
        bool stored;
        bool digits;
    };
    // The flag looks at the characters, so leading zeros do no harm. An empty text counts as no
    // password, just like nullopt.
    const Case cases[] = {
        {QString("0042"), true, true},
        {QString("12a4"), true, false},
        {QString(""), false, false},
        {std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        blockingWait(settings.setPassword(c.text));
        EXPECT_EQ(settings.value().passwordHash.has_value(), c.stored);
        // Without a password the key itself is gone from the store; it does not stay behind with
        // an empty value.
        EXPECT_EQ(fx.persistence->store().contains("password_hash"), c.stored);
        EXPECT_EQ(settings.value().passwordNum, c.digits);
        EXPECT_EQ(fx.persistence->get(setting::passwordNum), c.digits);
    }
    // The last case removed the password, so it is set again before the hashes are compared.
    blockingWait(settings.setPassword(QString("0042")));
    EXPECT_EQ(settings.value().passwordHash, hashPassword("0042"));
    EXPECT_EQ(fx.persistence->get(setting::passwordHash), settings.value().passwordHash);

    // The hash and the flag change in one commit: never one without the other.
    const qint64 commits = fx.persistence->store().commitCount();
    // Goes from a password of digits to one of letters, so hash and flag both have to change.
    blockingWait(settings.setPassword(QString("ab")));
    EXPECT_EQ(fx.persistence->store().commitCount(), commits + 1);
    EXPECT_FALSE(fx.persistence->get(setting::passwordNum));
}

TEST(SettingsNotifier, AFailedWriteLeavesTheValueAsItWas) {
    ContainerFixture fx;
    SettingsNotifier& settings = fx.container->settingsProvider();
    int changes = 0;
    QObject::connect(&settings, &HolderBase::changed, [&] { ++changes; });

    // Another connection holds the write lock, so the store's commit fails.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fx.store.storePath()).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without writing anything.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(blockingWait(settings.set(setting::alias, "Never")), StoreError);
    // The lock is given up before the checks, and the connection closed, so it cannot disturb what
    // follows.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The name from before the attempt, in memory and in the service alike: the new value may be
    // taken over only after a commit that succeeded.
    EXPECT_EQ(settings.value().deviceName, "workstation");
    EXPECT_EQ(fx.persistence->get(setting::alias), "workstation");
    EXPECT_EQ(changes, 0);
}

// The name is taken by value because the coroutine outlives the call and keeps its own copy. Queue
// and trace are references, so the caller must keep both alive until the job has ended.
QCoro::Task<> queuedJob(TaskQueue& queue, QStringList& trace, QString name, int ms) {
    co_await queue.acquire();
    // Holds the turn until the coroutine ends, so the next job starts only after the "end" entry
    // is written.
    TaskQueue::Turn turn(queue);
    trace << name + " start";
    QTimer timer;
    timer.start(ms);
    co_await timer;
    trace << name + " end";
}

TEST(TaskQueue, RunsChangesOneAfterAnotherInOrder) {
    TaskQueue queue;
    QStringList trace;
    // A QCoro task starts running when it is called, so the three ask for their turn in this
    // order. The first takes longest: without the queue, b and c would end before it.
    auto a = queuedJob(queue, trace, "a", 30);
    auto b = queuedJob(queue, trace, "b", 1);
    auto c = queuedJob(queue, trace, "c", 1);
    blockingWait(std::move(a));
    blockingWait(std::move(b));
    blockingWait(std::move(c));
    EXPECT_EQ(trace, QStringList({"a start", "a end", "b start", "b end", "c start", "c end"}));
}

TEST(FavoritesNotifier, ConcurrentAddAndAddressUpdateBothSurvive) {
    ContainerFixture fx;
    FavoritesNotifier& favorites = fx.container->favoritesProvider();
    blockingWait(favorites.dispatch(AddFavoriteAction{favorite("A")}));

    // Started together on purpose. Each action replaces the list, so one that began from the list
    // as it was before the other would undo it.
    auto add = favorites.dispatch(AddFavoriteAction{favorite("B")});
    auto update = favorites.dispatch(UpdateFavoriteAddressAction{"fp-A", "A2", "10.0.0.9", 5000});
    blockingWait(std::move(add));
    blockingWait(std::move(update));

    // The same checks run on the held list and on the one read from a newly opened store.
    for (const auto& list : {favorites.value(), fx.store.open()->getFavorites()}) {
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(list[0].ip, "10.0.0.9");
        EXPECT_EQ(list[0].alias, "A2");
        // An address update changes alias, ip and port and must leave the pairing id alone.
        EXPECT_EQ(list[0].pairId, QString("pair-A"));
        EXPECT_EQ(list[1].fingerprint, "fp-B");
    }
}

TEST(FavoritesNotifier, AddReplacesInPlaceAndUnchangedAddressesWriteNothing) {
    ContainerFixture fx;
    FavoritesNotifier& favorites = fx.container->favoritesProvider();
    for (const char* n : {"A", "B", "C"})
        blockingWait(favorites.dispatch(AddFavoriteAction{favorite(n)}));
    // The same fingerprint with another alias replaces the entry where it stands, so B stays at
    // index 1 and the list does not grow.
    blockingWait(favorites.dispatch(
        AddFavoriteAction{with(favorite("B"), &FavoriteDevice::alias, QString("Bee"))}));
    ASSERT_EQ(favorites.value().size(), 3);
    EXPECT_EQ(favorites.value()[1].alias, "Bee");

    const qint64 commits = fx.persistence->store().commitCount();
    // Exactly the values A already has, and below a fingerprint nobody has: neither is worth a
    // commit.
    blockingWait(favorites.dispatch(UpdateFavoriteAddressAction{"fp-A", "A", "10.0.0.1", 49284}));
    blockingWait(favorites.dispatch(UpdateFavoriteAddressAction{"fp-unknown", "X", "1.1.1.1", 1}));
    EXPECT_EQ(fx.persistence->store().commitCount(), commits);

    blockingWait(favorites.dispatch(RemoveFavoriteAction{"fp-B"}));
    EXPECT_EQ(favorites.value().size(), 2);
}

TEST(FavoritesNotifier, ReorderMovesOneEntry) {
    struct Case {
        qsizetype from, to;
        const char* expected;
    };
    // The target index counts in the list without the moved entry. For 0 to 2, taking A out of
    // ABCD leaves BCD, and A at index 2 gives BCAD. For 3 to 1, D goes into ABC at index 1, giving
    // ADBC.
    for (const Case& c : {Case{0, 2, "BCAD"}, Case{3, 1, "ADBC"}, Case{1, 1, "ABCD"}}) {
        // A new fixture per case, since the order left by one would be the start of the next.
        ContainerFixture fx;
        FavoritesNotifier& favorites = fx.container->favoritesProvider();
        for (const char* n : {"A", "B", "C", "D"}) {
            blockingWait(favorites.dispatch(AddFavoriteAction{favorite(n)}));
        }
        blockingWait(favorites.dispatch(ReorderFavoritesAction{c.from, c.to}));
        QString order;
        for (const auto& f : favorites.value()) order += f.alias;
        EXPECT_EQ(order, c.expected) << c.from << "->" << c.to;
        EXPECT_EQ(fx.store.open()->getFavorites(), favorites.value());
    }
}

TEST(ReceiveHistoryNotifier, SameNameReplacesAndGoesFirst) {
    ContainerFixture fx;
    ReceiveHistoryNotifier& history = fx.container->receiveHistoryProvider();
    blockingWait(history.addEntry("Phone", "a.jpg", 1, FileType::image, "fp"));
    blockingWait(history.addEntry("Phone", "b.txt", 2, FileType::text, "fp"));
    // Marks both entries as read, so an unread one afterwards can only be the new one.
    blockingWait(history.markAsRead([](const HistoryEntry&) { return true; }));
    EXPECT_EQ(fx.imageCache.clears, 0);
    // Another sender and no fingerprint, but the same file name: the name alone decides that the
    // old entry is replaced.
    blockingWait(history.addEntry("Laptop", "a.jpg", 3, FileType::image, std::nullopt));

    const HistoryList& list = history.value();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->fileName, "a.jpg");
    EXPECT_EQ(list[0]->fileSize, 3);
    EXPECT_TRUE(list[0]->unread);
    EXPECT_EQ(list[0]->timestamp.timeSpec(), Qt::UTC);
    EXPECT_EQ(list[0]->id.size(), 32);
    EXPECT_EQ(list[1]->fileName, "b.txt");
    EXPECT_FALSE(list[1]->unread);
    EXPECT_EQ(fx.imageCache.clears, 1);  // a replaced image, previews on
    EXPECT_EQ(fx.store.open()->getReceiveHistory(), list);
}

TEST(ReceiveHistoryNotifier, ANewNameWritesOneRowAndCopiesNoList) {
    ContainerFixture fx;
    ReceiveHistoryNotifier& history = fx.container->receiveHistoryProvider();
    PreferencesStore& store = fx.persistence->store();
    // The oldest entry moves only when the list outgrows its room, not with every entry.
    int moves = 0;
    const Shared<HistoryEntry>* oldest = nullptr;
    for (int i = 0; i < 300; ++i) {
        blockingWait(history.addEntry("P", QStringLiteral("f%1").arg(i), i, FileType::other, "fp"));
        // Compares the address of the last entry with the one seen a round earlier and counts a
        // difference as one. The first round counts too, as there is no earlier address yet.
        moves += &history.value().last() != oldest;
        oldest = &history.value().last();
    }
    // A list copied for each entry would move about 300 times; growing in steps stays far below
    // that.
    EXPECT_LT(moves, 30);
    const std::vector<ListRow> before = store.readList("files");
    const qint64 commits = store.commitCount();
    int changes = 0;
    QObject::connect(&history, &HolderBase::changed, [&] { ++changes; });

    blockingWait(history.addEntry("P", "new.txt", 1, FileType::text, "fp"));

    // One row in front, the others as they were, in one commit.
    const std::vector<ListRow> after = store.readList("files");
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(store.commitCount(), commits + 1);
    // The old rows sit one place further back, with the ids and positions they had, so nothing was
    // renumbered or written again.
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i + 1].id, before[i].id);
        EXPECT_EQ(after[i + 1].pos, before[i].pos);
    }
    // The new row gets a position smaller than the first one, which puts it in front without
    // touching the others.
    EXPECT_LT(after[0].pos, before[0].pos);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(history.value().size(), 301);
    EXPECT_EQ(history.value()[0]->fileName, "new.txt");
    EXPECT_EQ(history.value()[1]->fileName, "f299");
    // The holder and the store share one list, so the next entry grows it without copying it.
    EXPECT_TRUE(history.value().isSharedWith(fx.persistence->getReceiveHistory()));
    EXPECT_EQ(fx.store.open()->getReceiveHistory(), history.value());

    // A failed write leaves both as they were and tells nobody.
    const HistoryList held = history.value();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fx.store.storePath()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // With the write lock held elsewhere the commit fails, and the entry must not have been put
    // into the shared list by then.
    EXPECT_THROW(blockingWait(history.addEntry("P", "lost.txt", 1, FileType::text, "fp")),
                 StoreError);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(history.value(), held);
    EXPECT_EQ(fx.persistence->getReceiveHistory(), held);
    // Still the one announcement from new.txt.
    EXPECT_EQ(changes, 1);
    // The failure leaves nothing blocked: the next entry goes in as usual, 301 + 1 = 302.
    blockingWait(history.addEntry("P", "later.txt", 1, FileType::text, "fp"));
    EXPECT_EQ(history.value().size(), 302);
    EXPECT_EQ(fx.store.open()->getReceiveHistory(), history.value());
}

// The program reads a long history only once its window shows; files that arrive before it is
// read wait for it and then go into the whole history, as they would into one read at start.
TEST(ReceiveHistoryNotifier, FilesArrivingBeforeALateReadGoIntoTheWholeHistory) {
    ContainerFixture fx;
    HistoryList stored;
    for (const char* name : {"a.jpg", "b.txt", "c.pdf"}) {
        stored.append(HistoryEntry{.id = QStringLiteral("id-") + name,
                                   .fileName = name,
                                   .fileSize = 1,
                                   .timestamp = QDateTime::currentDateTimeUtc(),
                                   .fingerprint = QStringLiteral("fp"),
                                   .alias = QStringLiteral("Phone")});
    }
    // Written through the first service, so that the second one finds a history in the store.
    blockingWait(fx.persistence->setReceiveHistory(stored));
    // The container goes before the service it was built on is replaced.
    fx.container.reset();
    PersistenceOptions later = fx.store.options();
    // Leaves the history unread when the service opens, so the notifier starts out empty and not
    // loaded.
    later.historyOnFirstUse = true;
    fx.persistence = blockingWait(PersistenceService::initialize(later));
    fx.container = fx.make();
    ReceiveHistoryNotifier& history = fx.container->receiveHistoryProvider();
    ASSERT_FALSE(fx.persistence->receiveHistoryLoaded());
    EXPECT_TRUE(history.value().isEmpty());
    EXPECT_FALSE(history.loaded());

    // A new name, a name the stored history holds, and a removal, all before the read.
    int changes = 0;
    QObject::connect(&history, &HolderBase::changed, [&] { ++changes; });
    // The three tasks start here but wait for the read. They must not announce anything, nor cause
    // the read themselves.
    QCoro::Task<> adding = history.addEntry("Laptop", "new.txt", 2, FileType::text, "fp2");
    QCoro::Task<> replacing = history.addEntry("Laptop", "b.txt", 3, FileType::text, "fp2");
    QCoro::Task<> removing = history.removeEntry(QStringLiteral("id-c.pdf"));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(fx.persistence->receiveHistoryLoaded());

    // Reads the history and lets the waiting changes go on, in the order they were made.
    history.loadStored();
    blockingWait(std::move(adding));
    blockingWait(std::move(replacing));
    blockingWait(std::move(removing));
    EXPECT_TRUE(history.loaded());
    QStringList names;
    for (const auto& e : history.value()) names << e->fileName;
    // From a, b, c the new name gives new, a, b, c; replacing b moves it to the front: b, new, a,
    // c; removing c leaves these three.
    EXPECT_EQ(names, (QStringList{"b.txt", "new.txt", "a.jpg"}));
    EXPECT_EQ(history.value()[0]->fileSize, 3);
    EXPECT_EQ(history.value()[2]->id, "id-a.jpg");
    EXPECT_EQ(changes, 4);  // the read, then each change
    EXPECT_EQ(fx.store.open()->getReceiveHistory(), history.value());
    // Read once: a second call changes nothing.
    history.loadStored();
    EXPECT_EQ(changes, 4);
}

// The window reads the stored history a part per turn of the loop. Read so, with files arriving
// before the read (names from the first and the last part, and a new one), the history ends as a
// read at once leaves it, and the names read in every part are found for replacing.
TEST(ReceiveHistoryNotifier, AHistoryReadInPartsEndsAsOneReadAtOnce) {
    // Three full parts and five rows more, so the read needs several parts and the last one is not
    // full.
    const int longOne = int(3 * ReceiveHistoryNotifier::rowsPerPart + 5);
    for (const bool inParts : {false, true}) {
        // Each length is read both ways against the same expectation, so the two ways of reading
        // are held to one result.
        for (const int count : {0, 3, longOne}) {
            const std::string name =
                std::string(inParts ? "in parts, " : "at once, ") + std::to_string(count);
            ContainerFixture fx;
            HistoryList stored;
            QStringList expected;
            for (int i = 0; i < count; ++i) {
                const QString file = QStringLiteral("f%1.txt").arg(i);
                stored.append(HistoryEntry{.id = QStringLiteral("id-") + file,
                                           .fileName = file,
                                           .fileSize = 1,
                                           .timestamp = QDateTime::currentDateTimeUtc(),
                                           .fingerprint = QStringLiteral("fp"),
                                           .alias = QStringLiteral("Phone")});
                expected << file;
            }
            blockingWait(fx.persistence->setReceiveHistory(stored));
            fx.container.reset();
            PersistenceOptions later = fx.store.options();
            later.historyOnFirstUse = true;
            fx.persistence = blockingWait(PersistenceService::initialize(later));
            fx.container = fx.make();
            ReceiveHistoryNotifier& history = fx.container->receiveHistoryProvider();

            int changes = 0;
            QObject::connect(&history, &HolderBase::changed, [&] { ++changes; });
            std::vector<QCoro::Task<>> adding;
            // The last stored name, a new one and the first stored name. With an empty history the
            // count gives "f-1.txt", which is then simply new, as is f0.txt.
            for (const QString& file : {QStringLiteral("f%1.txt").arg(count - 1),
                                        QStringLiteral("new.txt"), QStringLiteral("f0.txt")}) {
                adding.push_back(history.addEntry("Laptop", file, 2, FileType::text, "fp2"));
                // Works out the result by hand: an arriving name leaves its old place, if it had
                // one, and goes to the front. For three files, f0 f1 f2 ends as f0 new f2 f1.
                expected.removeAll(file);
                expected.prepend(file);
            }
            if (inParts) {
                // The parts are read over several turns of the event loop, so the test has to wait
                // for the end. A failed wait stops the test, as the tasks below could then not
                // finish.
                history.loadStoredInParts();
                ASSERT_TRUE(testing::waitUntil([&] { return history.loaded(); }, 60'000)) << name;
            } else {
                history.loadStored();
            }
            for (auto& task : adding) blockingWait(std::move(task));

            QStringList names;
            for (const auto& e : history.value()) names << e->fileName;
            EXPECT_EQ(names, expected) << name;
            // Reading an empty history announces nothing, so only the three files count then;
            // otherwise it is 1 + 3, however many parts were read.
            EXPECT_EQ(changes, (count > 0 ? 1 : 0) + 3) << name;  // the read, then each file
            EXPECT_EQ(fx.store.open()->getReceiveHistory(), history.value()) << name;
            history.loadStoredInParts();  // read once: nothing changes
            history.loadStored();
            EXPECT_EQ(changes, (count > 0 ? 1 : 0) + 3) << name;
        }
    }
}

TEST(ReceiveHistoryNotifier, RemovingDeletesOnlyInsideTheReceiveFolder) {
    ContainerFixture fx;
    ReceiveHistoryNotifier& history = fx.container->receiveHistoryProvider();
    const QString inbox = fx.persistence->getUploadPath();
    // Creates the receive folder as well, in case it is not there yet.
    QDir().mkpath(inbox + "/sub");
    auto touch = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    };
    touch(inbox + "/kept.txt");
    touch(inbox + "/sub/nested.txt");
    const QString outside = QDir(fx.store.dir.path()).filePath("outside.txt");
    touch(outside);

    blockingWait(history.addEntry("P", "sub/nested.txt", 1, FileType::text, std::nullopt));
    blockingWait(history.addEntry("P", "../outside.txt", 1, FileType::text, std::nullopt));
    // No file of this name was ever made, so removing the entry finds nothing to delete.
    blockingWait(history.addEntry("P", "gone.txt", 1, FileType::text, std::nullopt));
    blockingWait(history.addEntry("P", "kept.txt", 1, FileType::text, std::nullopt));

    // Ids are made when an entry is added, so the test looks them up by name. An unknown name
    // gives an empty string.
    auto idOf = [&](const QString& name) {
        for (const auto& e : history.value()) {
            if (e->fileName == name) return e->id;
        }
        return QString();
    };
    blockingWait(history.removeEntry(idOf("sub/nested.txt")));
    blockingWait(history.removeEntry(idOf("gone.txt")));  // already deleted by the user
    // The entry leaves the history, but the file it names lies outside the receive folder and must
    // stay on disk.
    blockingWait(
        history.removeEntries([](const HistoryEntry& e) { return e.fileName.startsWith(".."); }));
    // An unknown id removes nothing: of four entries three are gone, and kept.txt is left with its
    // file.
    blockingWait(history.removeEntry("no-such-id"));

    EXPECT_FALSE(QFile::exists(inbox + "/sub/nested.txt"));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(inbox + "/kept.txt"));
    ASSERT_EQ(history.value().size(), 1);
    EXPECT_EQ(history.value()[0]->fileName, "kept.txt");

    // An absolute path is refused, whatever the folder is.
    EXPECT_FALSE(ReceiveHistoryNotifier::fileInside(inbox, "/etc/passwd"));
    // The first ".." only cancels "a"; the second one leaves the folder.
    EXPECT_FALSE(ReceiveHistoryNotifier::fileInside(inbox, "a/../../x"));
    // The "." is dropped and the path is accepted, although no such file exists: the answer does
    // not depend on what is on disk.
    EXPECT_EQ(ReceiveHistoryNotifier::fileInside(inbox, "a/./b.txt"), inbox + "/a/b.txt");
}

TEST(NetworkStateNotifier, OneTimerHoweverOftenRestarted) {
    ContainerFixture fx;
    // A second container with a short interval of 100, so that the timer fires several times
    // during the test.
    auto container = fx.make(100);
    NetworkStateNotifier& network = container->networkStateProvider();
    fx.transfer.ips = {"192.168.1.20"};
    int changes = 0;
    QObject::connect(&network, &HolderBase::changed, [&] { ++changes; });

    // Five restarts in a row must reuse the one timer, yet each reads the addresses straight away.
    for (int i = 0; i < 5; ++i) network.refresh();
    EXPECT_EQ(fx.transfer.reads, 5);  // each restart reads at once
    EXPECT_EQ(network.findChildren<QTimer*>().size(), 1);
    EXPECT_EQ(network.value().localIps, QList<QString>{"192.168.1.20"});
    EXPECT_TRUE(network.value().initialized);

    spin(350);
    // Leaves out the five immediate reads. In 350 one timer fires about three times, with one more
    // or less allowed; five timers would come to about fifteen.
    const int ticks = fx.transfer.reads - 5;
    EXPECT_GE(ticks, 2);
    EXPECT_LE(ticks, 4);    // one timer: no burst of parallel ones
    EXPECT_EQ(changes, 1);  // unchanged addresses replace nothing

    fx.transfer.ips = {"10.0.0.7"};
    // Longer than one interval, so at least one tick picks up the new address.
    spin(150);
    EXPECT_EQ(network.value().localIps, QList<QString>{"10.0.0.7"});
}

// The reading answers inside the refresh: a notifier gone right after it, its timer armed,
// leaves nothing behind that would touch it.
TEST(NetworkStateNotifier, GoneWhileReadingTouchesNothingOfIt) {
    ContainerFixture fx;
    fx.transfer.ips = {"192.168.1.20"};
    // The interval is as short as it can be, so the timer is due almost at once after the refresh.
    auto network = std::make_unique<NetworkStateNotifier>(fx.transfer, 1);
    network->refresh();
    ASSERT_EQ(fx.transfer.reads, 1);
    EXPECT_EQ(network->value().localIps, QList<QString>{"192.168.1.20"});
    network.reset();
    // Delivers what is still queued, then lets the event loop handle due timers. A read after the
    // reset would raise the count above one.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();  // AddressSanitizer fails here on any touch of it
    EXPECT_EQ(fx.transfer.reads, 1);
}

TEST(ProgressNotifier, ValuesBySessionAndFile) {
    ProgressNotifier progress;
    int changes = 0;
    QObject::connect(&progress, &HolderBase::changed, [&] { ++changes; });
    // A session or file without a value reads as 0, here and after a removal.
    EXPECT_EQ(progress.progress("s1", "f1"), 0.0);
    progress.setProgress("s1", "f1", 0.4);
    progress.setProgress("s1", "f1", 1.0);
    progress.setProgress("s1", "f1", 0.2);  // stored as given
    progress.setProgress("s2", "f1", 0.7);
    EXPECT_EQ(progress.progress("s1", "f1"), 0.2);
    EXPECT_EQ(progress.progress("s1", "f2"), 0.0);
    progress.removeSessionProgress("s1");
    // A session nobody knows can be removed without harm, though it is still announced.
    progress.removeSessionProgress("never");
    EXPECT_EQ(progress.progress("s1", "f1"), 0.0);
    EXPECT_EQ(progress.progress("s2", "f1"), 0.7);
    // Four values set and two removals, the one for the unknown session included, make 6.
    EXPECT_EQ(changes, 6);
}

TEST(ThisDevice, StoppedServerAndNoAddress) {
    ContainerFixture fx;
    const Device& self = fx.container->thisDeviceProvider().value();
    // With the server stopped and no address known, placeholders stand in; fingerprint, type and
    // model do not depend on the server.
    EXPECT_EQ(self.ip, "-");
    EXPECT_EQ(self.port, -1);
    EXPECT_EQ(self.alias, "-");
    EXPECT_EQ(self.fingerprint, "fingerprint1");
    EXPECT_EQ(self.deviceType, DeviceType::linux);
    EXPECT_EQ(self.deviceModel, QString("Workstation"));

    // The device is derived from the server's state, so a running server's port and alias show up
    // in it without any further call.
    fx.container->serverProvider().setState(
        [](const auto&) { return ServerState{.alias = "Desk", .port = 49284}; });
    EXPECT_EQ(fx.container->thisDeviceProvider().value().port, 49284);
    EXPECT_EQ(fx.container->thisDeviceProvider().value().alias, "Desk");
}

}  // namespace
}  // namespace quendrel
