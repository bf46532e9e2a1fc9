/*
 * Runs the settings service against a real SQLite file in the fixture's temporary folder. Opening
 * the store a second time through the same fixture plays the part of a restart, so a test writes
 * or damages entries with one service and reads the result with the next. Two counters serve as
 * evidence: commitCount on a store tells how many commits that opened store made, and
 * identitiesMade on the fixture tells how often start-up had to create a security identity. The
 * first-start flag is static in the service and outlives its objects, so tests that look at it
 * after a second start clear it by hand.
 */
#include <sys/stat.h>

#include <functional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "core/store/persistence_service.h"
#include "core/store/preferences_store.h"
#include "support/store_fixture.h"

namespace quendrel {
namespace {

using testing::StoreFixture;

// A file that cannot be opened gives the same empty array as an empty file, so a caller that
// compares contents has to establish separately that the file is there.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Overwrites the pages that hold the stored lists, leaving the entries
// readable, as a disk that lost part of the file would.
void spoilListPages(const QString& path) {
    sqlite3* db = nullptr;
    // A fatal assertion returns from the function it stands in, which is why this helper returns
    // void. It ends the helper only; the calling test carries on.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    std::vector<qint64> pages;
    qint64 pageSize = 0;
    sqlite3_stmt* stmt = nullptr;
    // tbl_name matches the table and its indexes alike, so the root page of each of these b-trees
    // is collected. Schema rows without a b-tree of their own have no positive rootpage and are
    // left out.
    sqlite3_prepare_v2(db,
                       "SELECT rootpage FROM sqlite_schema WHERE tbl_name = 'list_rows' AND "
                       "rootpage > 0",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) pageSize = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    // Both statements are finalized by now, as sqlite3_close refuses to close a connection that
    // still has one open. Closing comes before the file is changed behind SQLite's back.
    sqlite3_close(db);
    // With no pages or no page size the loop below would damage nothing, and the caller would go
    // on with a healthy store.
    ASSERT_FALSE(pages.empty());
    ASSERT_GT(pageSize, 0);

    QFile file(path);
    // ReadWrite keeps the present content; WriteOnly alone would truncate the file and lose the
    // entries that have to stay readable.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    for (qint64 page : pages) {
        // SQLite counts pages from 1, so with 4096-byte pages, page 5 starts at byte 4 * 4096 =
        // 16384.
        ASSERT_TRUE(file.seek((page - 1) * pageSize));
        // The first byte of a b-tree page gives its type, and 0xee is none of the valid ones, so
        // reading the list has to fail instead of giving no rows.
        file.write(QByteArray(pageSize, '\xee'));
    }
}

class PersistenceServiceTest : public ::testing::Test {
protected:
    // Without this, a first start seen by one test would still be reported in the next test of the
    // same process.
    void SetUp() override { PersistenceService::setFirstStart(false); }
    // GoogleTest builds a new fixture object for each test, so no test sees entries left by
    // another.
    StoreFixture fx;
};

// Separates what start-up stores from what is merely read as a default: seven keys are written,
// and the other settings answer without an entry of their own being committed.
TEST_F(PersistenceServiceTest, FirstStartWritesExactlyTheFirstStartKeys) {
    auto service = fx.open();
    PreferencesStore& store = service->store();

    for (const char* key :
         {"version", "upload_path", "key", "cert", "fingerprint", "instance_token", "alias"}) {
        EXPECT_TRUE(store.contains(key)) << key;
    }
    // One commit for each of the seven keys above. An eighth would mean that start-up had stored
    // something more, such as a default.
    EXPECT_EQ(store.commitCount(), 7);
    EXPECT_TRUE(PersistenceService::isFirstStart());
    EXPECT_EQ(store.getInt("version"), 1);
    EXPECT_EQ(service->getUploadPath(), QDir(fx.dir.path()).filePath("Inbox"));
    EXPECT_EQ(service->get(setting::alias), "workstation");
    EXPECT_TRUE(QRegularExpression("^[a-z0-9]{24}$")
                    .match(*service->get(setting::instanceToken))
                    .hasMatch());
    // The fixture numbers the identities it makes, so the ending 1 shows that this is the first
    // one.
    EXPECT_EQ(service->getSecurityContext().certificateHash, "fingerprint1");

    // From here on the values come from defaults, since the commit count above leaves no room for
    // them in the store.
    EXPECT_EQ(service->get(setting::port), 49284);
    EXPECT_EQ(service->get(setting::multicastGroup), "224.0.0.192");
    EXPECT_TRUE(service->get(setting::multicastScan));
    EXPECT_TRUE(service->get(setting::fullNetScan));
    EXPECT_TRUE(service->get(setting::autostart));
    EXPECT_TRUE(service->get(setting::closeToTray));
    EXPECT_TRUE(service->get(setting::filePreviews));
    EXPECT_TRUE(service->get(setting::gridView));
    EXPECT_TRUE(service->get(setting::uploadInfo));
    EXPECT_FALSE(service->get(setting::deleteSaved));
    EXPECT_FALSE(service->get(setting::passwordNum));
    EXPECT_EQ(service->get(setting::themeMode), ThemeMode::system);
    // This setting and the two after it are optional: false means that no value is present, not
    // that a value is false.
    EXPECT_FALSE(service->get(setting::locale));
    EXPECT_FALSE(service->get(setting::passwordHash));
    EXPECT_FALSE(service->get(setting::multicastPort));
    EXPECT_EQ(service->get(setting::hideDeviceTypes), 0);
    EXPECT_TRUE(service->getFavorites().isEmpty());
    EXPECT_TRUE(service->getReceiveHistory().isEmpty());

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fx.storePath()).constData(), &info), 0);
    // The mask drops the file type bits from st_mode. What is left must let the owner read and
    // write and give group and others nothing, as the store holds the private key.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PersistenceServiceTest, SecondStartWritesNothing) {
    // The service is a temporary that ends with this statement, so the token is copied out and the
    // first store is closed before the second start.
    const QString token = *fx.open()->get(setting::instanceToken);
    // The first open has set the flag. Unless it is cleared here, the check below could not tell
    // what the second open did to it.
    PersistenceService::setFirstStart(false);
    auto again = fx.open();
    // The count belongs to the newly opened store, so the commits of the first start are not part
    // of it.
    EXPECT_EQ(again->store().commitCount(), 0);
    EXPECT_FALSE(PersistenceService::isFirstStart());
    EXPECT_EQ(again->get(setting::instanceToken), token);
    EXPECT_EQ(fx.identitiesMade, 1);
}

TEST_F(PersistenceServiceTest, AnIncompleteIdentityIsReplacedWhole) {
    // Only the certificate goes; key and fingerprint stay. The checks below expect all three to
    // end in 2, because an old key beside a new certificate would not be a matching set.
    fx.open()->store().remove("cert");
    auto again = fx.open();
    EXPECT_EQ(fx.identitiesMade, 2);
    const auto identity = again->getSecurityContext();
    EXPECT_EQ(identity.privateKey, "key2");
    EXPECT_EQ(identity.certificate, "cert2");
    EXPECT_EQ(identity.certificateHash, "fingerprint2");
}

// Each damaged file is opened twice, first as on Linux and then as on Windows. The order matters:
// the Linux attempt must fail and leave the file in place, so that the Windows attempt meets the
// same bytes, sets them aside under another name and starts afresh.
TEST_F(PersistenceServiceTest, UnreadableStoreFailsNamingTheFileExceptOnWindows) {
    struct Case {
        const char* name;
        std::function<void(StoreFixture&)> spoil;
    };
    const Case cases[] = {
        {"not a database",
         [](StoreFixture& store) {
             QFile file(store.storePath());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // A SQLite file begins with a fixed header text, which a run of one letter cannot
             // match, so the file is refused as a database.
             file.write(QByteArray(4096, 'G'));
         }},
        {"a stored list that cannot be read",
         [](StoreFixture& store) {
             // Creates a valid store and closes it at once, as the result is dropped; the pages
             // are overwritten only after that.
             store.open();
             spoilListPages(store.storePath());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, and the Windows open of the previous case has left
        // the flag set.
        PersistenceService::setFirstStart(false);
        StoreFixture store;
        c.spoil(store);
        // Taken before either open, so that the copy set aside can be compared with the damaged
        // file as it was.
        const QByteArray stored = contentsOf(store.storePath());
        try {
            store.open(Platform::linux);
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "an unreadable store was opened";
        } catch (const StoreError& e) {
            EXPECT_TRUE(QString(e.what()).contains(store.storePath())) << e.what();
            EXPECT_TRUE(QString(e.what()).contains("could not be initialised")) << e.what();
        }

        auto service = store.open(Platform::windows);
        EXPECT_TRUE(PersistenceService::isFirstStart());
        EXPECT_TRUE(service->store().contains("fingerprint"));
        const QStringList kept =
            QDir(store.dir.path()).entryList({"preferences.sqlite3.unreadable-*"});
        // Fatal because first() below needs an entry. A count of one also shows that the failed
        // Linux attempt set nothing aside.
        ASSERT_EQ(kept.size(), 1) << kept.join(",").toStdString();
        EXPECT_EQ(contentsOf(QDir(store.dir.path()).filePath(kept.first())), stored);
    }
}

// An identity entry that exists but is not text must be treated like a removed one: the whole
// identity is made anew, not just the entry concerned.
TEST_F(PersistenceServiceTest, IdentityEntriesOfTheWrongKindCountAsMissing) {
    struct Case {
        const char* key;
        std::function<void(PreferencesStore&, const QString&)> spoil;
    };
    const Case cases[] = {
        {"key", [](PreferencesStore& s, const QString& key) { s.setInt(key, 7); }},
        {"cert", [](PreferencesStore& s, const QString& key) { s.setBool(key, true); }},
        {"fingerprint", [](PreferencesStore& s, const QString& key) { s.setDouble(key, 1.5); }},
        {"fingerprint",
         [](PreferencesStore& s, const QString& key) {
             // The text entry is removed first, so that the key exists only as a list with one
             // row.
             s.remove(key);
             s.editList(key, ListEdit{.insertedRows = {{1, "{}"}}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        StoreFixture store;
        // The temporary service lives until the end of this statement, which keeps the store
        // reference valid while the entry is spoiled.
        c.spoil(store.open()->store(), c.key);
        auto again = store.open();
        EXPECT_EQ(store.identitiesMade, 2);
        EXPECT_EQ(again->getSecurityContext(),
                  (StoredSecurityContext{"key2", "cert2", "fingerprint2"}));
        // One more open tells a stored replacement from one made at each start, which would give
        // fingerprint3 here.
        EXPECT_EQ(store.open()->getSecurityContext().certificateHash, "fingerprint2");
    }
}

TEST_F(PersistenceServiceTest, AnUploadPathOfTheWrongKindReadsAsTheDefaultFolder) {
    const QString inbox = QDir(fx.dir.path()).filePath("Inbox");
    auto service = fx.open();
    service->store().setInt("upload_path", 3);
    EXPECT_EQ(service->getUploadPath(), inbox);
    service->store().setBool("upload_path", false);
    // The earlier check read through the running service; this one also covers start-up, which
    // must cope with the wrong kind of entry.
    EXPECT_EQ(fx.open()->getUploadPath(), inbox);
}

TEST_F(PersistenceServiceTest, WritingAnUnchangedValueCommitsNothing) {
    using Write = std::function<QCoro::Task<>(PersistenceService&)>;
    // Each write is a callable so that the loop can run it twice. The order counts for the
    // multicast port: storing no value is a change only because the entry before it has stored
    // 5002.
    const std::pair<const char*, Write> writes[] = {
        {"alias", [](PersistenceService& s) { return s.store(setting::alias, "Desk"); }},
        {"port", [](PersistenceService& s) { return s.store(setting::port, 5001); }},
        {"multicast port",
         [](PersistenceService& s) { return s.store(setting::multicastPort, 5002); }},
        {"no multicast port",
         [](PersistenceService& s) { return s.store(setting::multicastPort, std::nullopt); }},
        {"scan range",
         [](PersistenceService& s) { return s.store(setting::scanIpRange, "10.0.0.0/24"); }},
        {"theme",
         [](PersistenceService& s) { return s.store(setting::themeMode, ThemeMode::dark); }},
        {"colour",
         [](PersistenceService& s) {
             return s.store(setting::primaryColor, QColor::fromRgba(0xff4caf50));
         }},
        {"locale", [](PersistenceService& s) { return s.store(setting::locale, AppLocale::de); }},
        {"password",
         [](PersistenceService& s) { return s.store(setting::passwordHash, QString("ab12")); }},
        {"switch", [](PersistenceService& s) { return s.store(setting::gridView, false); }},
        {"hidden kinds",
         [](PersistenceService& s) { return s.store(setting::hideDeviceTypes, 6); }},
        {"window x", [](PersistenceService& s) { return s.store(setting::windowX, 12.5); }},
        {"window width", [](PersistenceService& s) { return s.store(setting::windowWidth, 800); }},
        {"favorites",
         [](PersistenceService& s) {
             return s.setFavorites({FavoriteDevice{.id = "e", .fingerprint = "f", .alias = "a"}});
         }},
    };
    auto service = fx.open();
    PersistenceService& s = *service;
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        // Read anew in each round, since all writes go through one store and the count keeps
        // growing.
        const qint64 commits = s.store().commitCount();
        blockingWait(write(s));
        EXPECT_EQ(s.store().commitCount(), commits + 1);
        blockingWait(write(s));
        // The repeated write finds the value already there. For the port the count goes from n to
        // n + 1 on the first 5001 and stays there on the second.
        EXPECT_EQ(s.store().commitCount(), commits + 1);
    }

    auto reopened = fx.open();
    EXPECT_EQ(reopened->get(setting::alias), "Desk");
    EXPECT_EQ(reopened->get(setting::port), 5001);
    EXPECT_EQ(reopened->get(setting::primaryColor), QColor::fromRgba(0xff4caf50));
    // Only the width has been stored so far. A size needs both parts, so it appears once the
    // height is written below.
    EXPECT_EQ(reopened->getWindowGeometry().size, std::nullopt);
    blockingWait(reopened->store(setting::windowHeight, 600));
    EXPECT_EQ(reopened->getWindowGeometry().size, QSizeF(800, 600));
}

TEST_F(PersistenceServiceTest, WritersAndTheirReaders) {
    auto service = fx.open();
    PersistenceService& s = *service;
    blockingWait(s.store(setting::multicastPort, 5000));
    EXPECT_EQ(s.get(setting::multicastPort), 5000);
    blockingWait(s.store(setting::multicastPort, std::nullopt));
    EXPECT_FALSE(s.get(setting::multicastPort));
    // Storing no value removes the entry instead of keeping an empty one.
    EXPECT_FALSE(s.store().contains("multicast_port"));

    blockingWait(s.store(setting::hideDeviceTypes,
                         (1 << int(DeviceType::mac)) | (1 << int(DeviceType::windows))));
    // The set is kept as one bit per device type: the two types here take the bits 4 and 8, which
    // add up to 12.
    EXPECT_EQ(s.store().getInt("hide_device_types"), 12);

    blockingWait(s.store(setting::themeMode, ThemeMode::dark));
    EXPECT_EQ(s.store().getString("theme_mode"), QString("dark"));
    // Written past the typed setting, as a damaged or foreign entry would be. Text that names no
    // theme reads as the system theme.
    s.store().setString("theme_mode", "bright");
    EXPECT_EQ(s.get(setting::themeMode), ThemeMode::system);

    blockingWait(s.store(setting::locale, AppLocale::zhHans));
    EXPECT_EQ(s.store().getString("locale"), QString("zh-Hans"));
    EXPECT_EQ(s.get(setting::locale), AppLocale::zhHans);
    // A tag that is not one of the stored forms is not shortened to its language: en-US does not
    // read as English but as no choice.
    s.store().setString("locale", "en-US");
    EXPECT_FALSE(s.get(setting::locale));

    blockingWait(s.store(setting::primaryColor, QColor::fromRgba(0xff2196f3)));
    // With its alpha of ff the colour is 4280391411, above the largest signed 32-bit number. It
    // must be stored as that positive 64-bit value, not as a negative one.
    EXPECT_EQ(s.store().getInt("primary_color"), 0xff2196f3LL);
    EXPECT_EQ(s.get(setting::primaryColor)->rgba(), 0xff2196f3u);

    blockingWait(
        s.store(setting::passwordHash, QString("5bc321d213e91c51bdc9f308e3206873acf1293f")));
    EXPECT_TRUE(s.get(setting::passwordHash));
    blockingWait(s.store(setting::passwordHash, std::nullopt));
    EXPECT_FALSE(s.store().contains("password_hash"));

    blockingWait(s.store(setting::windowWidth, 800));
    blockingWait(s.store(setting::windowHeight, 600));
    blockingWait(s.store(setting::windowX, 10));
    // Width and height are stored but only x of the position, so the size is present and the
    // position is not.
    const auto geometry = s.getWindowGeometry();
    EXPECT_EQ(geometry.size, QSizeF(800, 600));
    EXPECT_FALSE(geometry.position);

    // Everything written survives a restart.
    auto reopened = fx.open();
    EXPECT_EQ(reopened->get(setting::hideDeviceTypes), 12);
    // The entry still holds en-US from above, which reads as no choice after a restart too.
    EXPECT_EQ(reopened->get(setting::locale), std::nullopt);
    EXPECT_EQ(reopened->getWindowGeometry().size, QSizeF(800, 600));
}

TEST_F(PersistenceServiceTest, SettingsWrittenTogetherAreStoredInOneCommitOrNotAtAll) {
    auto service = fx.open();
    PersistenceService& s = *service;
    // The multicast port is set last on purpose: when its write is refused, port and group have
    // already had their turn and must be undone.
    const auto together = [](int port, QString group, std::optional<int> multicastPort) {
        return SettingsChange()
            .set(setting::port, port)
            .set(setting::multicastGroup, group)
            .set(setting::multicastPort, multicastPort);
    };
    const qint64 commits = s.store().commitCount();
    blockingWait(s.store(together(5001, "224.0.0.1", 5002)));
    EXPECT_EQ(s.store().commitCount(), commits + 1);
    blockingWait(s.store(together(5001, "224.0.0.1", 5002)));
    EXPECT_EQ(s.store().commitCount(), commits + 1);

    // The last of the three fails: the two before it are not kept either.
    ASSERT_TRUE(fx.refuseWritesOf("multicast_port"));
    // Covers both ways the last write can fail: 6002 replaces the stored 5002, and the empty value
    // would remove it.
    for (const std::optional<int> multicastPort :
         {std::optional<int>(6002), std::optional<int>()}) {
        SCOPED_TRACE(multicastPort.value_or(-1));
        EXPECT_THROW(blockingWait(s.store(together(6001, "224.0.0.2", multicastPort))), StoreError);
        const auto reopened = fx.open();
        // The running service must not report values that were refused, and the reopened one shows
        // what the file really holds.
        for (const PersistenceService* read : {&s, reopened.get()}) {
            EXPECT_EQ(read->get(setting::port), 5001);
            EXPECT_EQ(read->get(setting::multicastGroup), "224.0.0.1");
            EXPECT_EQ(read->get(setting::multicastPort), 5002);
        }
    }
    // The two refused changes add nothing to the count.
    EXPECT_EQ(s.store().commitCount(), commits + 1);
    // The store goes on working.
    blockingWait(s.store(setting::port, 6001));
    // The refusal concerns multicast_port alone, so the port can now take the 6001 that was undone
    // together with it before.
    EXPECT_EQ(fx.open()->get(setting::port), 6001);
}

TEST_F(PersistenceServiceTest, StoredLocaleIsAppliedAtStart) {
    fx.locale.setDeviceLocaleSource([] { return QStringLiteral("de-DE"); });
    auto service = fx.open();
    // With no stored choice the device decides, and its de-DE is matched to the supported de.
    EXPECT_EQ(fx.locale.currentLocale(), AppLocale::de);
    EXPECT_TRUE(fx.locale.followsDeviceLocale());

    blockingWait(service->store(setting::locale, AppLocale::zhHant));
    fx.open();
    EXPECT_EQ(fx.locale.currentLocale(), AppLocale::zhHant);
    EXPECT_FALSE(fx.locale.followsDeviceLocale());

    service->store().setString("locale", "xx");
    fx.open();
    // An unknown stored tag gives English, not the German of the device: only a missing entry
    // makes the program follow the device.
    EXPECT_EQ(fx.locale.currentLocale(), AppLocale::en);
    EXPECT_FALSE(fx.locale.followsDeviceLocale());
}

TEST_F(PersistenceServiceTest, ClearRemovesEverything) {
    auto service = fx.open();
    blockingWait(service->setFavorites(
        {FavoriteDevice{.id = "e", .fingerprint = "f", .ip = "1.1.1.1", .alias = "a"}}));
    blockingWait(service->clear());
    EXPECT_FALSE(service->store().contains("fingerprint"));
    EXPECT_TRUE(service->getFavorites().isEmpty());
    // Reading through a new service shows that the list is gone from the file and not just from
    // the running service.
    EXPECT_TRUE(fx.open()->getFavorites().isEmpty());
}

}  // namespace
}  // namespace quendrel
