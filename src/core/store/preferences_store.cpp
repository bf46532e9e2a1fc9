/*
 * Keeps typed key-value entries and ordered lists in an SQLite file, with a copy of the entries in
 * m_entries. Opening prepares the file and schema, then loads the entries; list rows stay in the
 * database and are read on request. A write goes through a Transaction to the database first, and
 * keep changes the copy only after the commit, so memory doesn't run ahead of the disk. Within
 * writeTogether the changes gather in a Batch instead and reach m_entries after the shared commit.
 * Statements come from a cache tied to the connection, and failures surface as StoreError.
 */
#include "core/store/preferences_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace quendrel {

namespace {

// The value column has no declared type, so SQLite keeps each value as it was bound: the text "12"
// stays text and 3.0 stays a real. A list is a marker row in entries plus its rows in list_rows,
// which lets an empty list differ from a missing one. Several rows may share a pos; id then
// decides their order, and the index delivers that order without a sort.
constexpr const char* schema = R"(
CREATE TABLE IF NOT EXISTS entries (
    key TEXT PRIMARY KEY NOT NULL,
    kind INTEGER NOT NULL,
    value
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS list_rows (
    id INTEGER PRIMARY KEY,
    key TEXT NOT NULL,
    pos INTEGER NOT NULL,
    text TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS list_rows_order ON list_rows (key, pos, id);
)";

// A cached prepared statement, made ready for its next use when it goes out
// of scope.
struct Statement {
    sqlite3_stmt* handle;
    ~Statement() {
        // The handle belongs to m_statements and is not finalized here. The reset ends a read that
        // stopped midway, for instance because a callback threw; an unfinished read would keep its
        // snapshot of the database open.
        sqlite3_reset(handle);
        sqlite3_clear_bindings(handle);
    }
    operator sqlite3_stmt*() const { return handle; }
};

void bindText(sqlite3_stmt* stmt, int index, const QString& text) {
    // The UTF-8 copy dies when this function returns, so SQLITE_TRANSIENT has SQLite make its own
    // copy during the bind.
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
}

// Binds as text, not as a blob, so the bytes are taken to be UTF-8 already.
void bindBytes(sqlite3_stmt* stmt, int index, const QByteArray& utf8) {
    sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
}

QByteArray columnBytes(sqlite3_stmt* stmt, int column) {
    // The text must be asked for before its length: sqlite3_column_text settles the UTF-8 form
    // that sqlite3_column_bytes then measures. A NULL column gives a null pointer and length 0,
    // hence an empty array.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QByteArray(data, sqlite3_column_bytes(stmt, column));
}

// Hands each row of a list's "SELECT id, pos, text" to `each`; false when the
// statement failed before its last row.
bool eachListRow(sqlite3_stmt* stmt,
                 const std::function<void(qint64 id, qint64 pos, std::string_view text)>& each,
                 qsizetype* read = nullptr) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // This pointer is SQLite's own memory and lasts until the next step, which is why a
        // receiver that wants to keep the text must copy it.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        each(
            sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1),
            std::string_view(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 2))));
        if (read) ++*read;
    }
    // Rows read before a failure have already been handed over by now, so the callers turn false
    // into an exception instead of letting a shortened list pass as whole.
    return rc == SQLITE_DONE;
}

// Creates the file owner-only before SQLite does (its journal files copy the
// mode), and gives an existing one and its journal files back to their
// owner: SQLite opens a file its owner may not write read-only, without a
// word, and every later write would fail.
void restrictToOwner(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes this fail on an existing file, which is expected and leaves its content alone;
    // the chmod below deals with that case. A file created here has mode 0600 from its first
    // moment, and SQLite accepts the empty file as a new database.
    const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    // Journal files that are not there need nothing.
    for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((native + suffix).constData(), 0600);
}

}  // namespace

// Commits on success; rolls back when an exception leaves the scope. Inside
// a writeTogether it joins the batch's transaction, begun by its first write,
// and leaves the commit or the roll-back to the batch.
class PreferencesStore::Transaction {
public:
    explicit Transaction(PreferencesStore& store) : m_store(store), m_joined(store.m_batch) {
        if (m_joined && m_store.m_batch->begun) return;
        // IMMEDIATE takes the write lock at the start, so a database locked by someone else fails
        // here, before anything has changed. If this throws, the object was never constructed and
        // its destructor does not run.
        m_store.step("BEGIN IMMEDIATE");
        // Set only after BEGIN has succeeded, so that writeTogether neither commits nor rolls back
        // a transaction that does not exist.
        if (m_joined) m_store.m_batch->begun = true;
    }
    ~Transaction() {
        // A joined transaction must leave the roll-back alone even on failure, because earlier
        // writes of the same batch share it.
        if (!m_done && !m_joined) rollback(m_store);
    }
    void commit() {
        m_done = true;
        // The batch counts as one commit, which writeTogether makes and counts itself.
        if (m_joined) return;
        m_store.step("COMMIT");
        ++m_store.m_commitCount;
    }
    static void rollback(PreferencesStore& store) {
        // The result is ignored on purpose: this runs while an exception is unwinding, where a
        // second throw would end the program, and SQLite may already have rolled back by itself
        // after errors such as a full disk.
        sqlite3_exec(store.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    PreferencesStore& m_store;
    bool m_joined;
    bool m_done = false;
};

PreferencesStore::PreferencesStore(const QString& path) : m_path(path) {}

PreferencesStore::~PreferencesStore() {
    // Statements are finalized before the connection closes, since sqlite3_close_v2 keeps a
    // connection alive for as long as any of its statements remain.
    for (const auto& [sql, stmt] : m_statements) sqlite3_finalize(stmt);
    if (m_db) sqlite3_close_v2(m_db);
}

std::unique_ptr<PreferencesStore> PreferencesStore::open(const QString& path) {
    // The store is owned before the first step that can throw, so a failed open still runs the
    // destructor and closes the handle. The constructor is private, which rules out
    // std::make_unique.
    std::unique_ptr<PreferencesStore> store(new PreferencesStore(path));
    store->openDatabase();
    store->loadEntries();
    return store;
}

void PreferencesStore::openDatabase() {
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        throw StoreError(QStringLiteral("Cannot create the folder of the preferences store %1")
                             .arg(m_path)
                             .toStdString());
    }
    // This closes the whole folder to other users, not just the store, so anything else kept in it
    // is affected too.
    QFile::setPermissions(info.absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    restrictToOwner(m_path);

    const QByteArray native = QFile::encodeName(m_path);
    if (sqlite3_open_v2(native.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails; fail reads the message
        // from it, and the destructor closes it.
        fail(QStringLiteral("Cannot open"));
    }
    // SQLite falls back to read-only access without an error when the file can't be opened for
    // writing. Asking here reports it at opening instead of at the first write.
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        throw StoreError(QStringLiteral("The preferences store %1 cannot be written, only read")
                             .arg(m_path)
                             .toStdString());
    }
    sqlite3_busy_timeout(m_db, 2000);
    exec("PRAGMA journal_mode=WAL");
    // A commit survives the program's crash at once and power loss from the
    // next checkpoint on; the store stays whole either way. Waiting for the
    // disk on every commit would cost each received file a disk flush for
    // its history entry, more than the file's own bytes take to write.
    exec("PRAGMA synchronous=NORMAL");
    // sqlite3_exec runs all the statements in the string, whereas prepare would compile only the
    // first.
    exec(schema);
}

void PreferencesStore::loadEntries() {
    Statement stmt{prepare("SELECT key, kind, value FROM entries")};
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString key = QString::fromUtf8(columnBytes(stmt, 0));
        // There is no default case: a row whose kind is none of these stays in the table but is
        // absent from m_entries, so the getters treat its key as missing.
        switch (static_cast<Kind>(sqlite3_column_int(stmt, 1))) {
            case Kind::text:
                m_entries[key] = QString::fromUtf8(columnBytes(stmt, 2));
                break;
            case Kind::integer:
                m_entries[key] = static_cast<qint64>(sqlite3_column_int64(stmt, 2));
                break;
            case Kind::real:
                m_entries[key] = sqlite3_column_double(stmt, 2);
                break;
            case Kind::boolean:
                m_entries[key] = sqlite3_column_int(stmt, 2) != 0;
                break;
            case Kind::list:
                // Only the list's existence is remembered, as std::monostate; its rows are fetched
                // by readList or readListPart.
                m_entries[key] = std::monostate{};
                break;
        }
    }
    // A partial load would make stored settings look unset, so the open fails instead.
    if (rc != SQLITE_DONE) fail(QStringLiteral("Cannot read"));
}

bool PreferencesStore::contains(const QString& key) const {
    // Like the typed getters, this looks at m_entries alone, so inside a writeTogether it answers
    // with the state from before the batch. The writers use find, which sees the batch's changes.
    return m_entries.count(key) > 0;
}

const PreferencesStore::Value* PreferencesStore::find(const QString& key) const {
    if (m_batch) {
        if (const auto it = m_batch->changes.find(key); it != m_batch->changes.end()) {
            // An empty optional means the batch removed the key, and it must hide the entry that
            // m_entries still holds.
            return it->second ? &*it->second : nullptr;
        }
    }
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

void PreferencesStore::keep(const QString& key, std::optional<Value> value) {
    if (m_batch) {
        // A removal is recorded as an empty optional, not erased, so that find can see it.
        // m_entries stays untouched, which means a rolled-back batch has nothing to undo in
        // memory.
        m_batch->changes[key] = std::move(value);
    } else if (value) {
        m_entries[key] = std::move(*value);
    } else {
        m_entries.erase(key);
    }
}

// Gives the value only if it is held as exactly T, with no conversion: an entry stored as a real
// reads as nothing through getInt. The map type is spelled out because Value is private to the
// class, and the two must stay the same.
template <class T>
static std::optional<T> entryAs(
    const std::map<QString, std::variant<QString, qint64, double, bool, std::monostate>>& entries,
    const QString& key) {
    const auto it = entries.find(key);
    if (it == entries.end()) return std::nullopt;
    if (const T* value = std::get_if<T>(&it->second)) return *value;
    return std::nullopt;
}

std::optional<QString> PreferencesStore::getString(const QString& key) const {
    return entryAs<QString>(m_entries, key);
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const {
    return entryAs<qint64>(m_entries, key);
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const {
    // Whole numbers are accepted as well: an entry stored as the integer 3 reads as 3.0.
    if (auto whole = entryAs<qint64>(m_entries, key)) return static_cast<double>(*whole);
    return entryAs<double>(m_entries, key);
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const {
    return entryAs<bool>(m_entries, key);
}

bool PreferencesStore::hasList(const QString& key) const {
    return entryAs<std::monostate>(m_entries, key).has_value();
}

std::vector<ListRow> PreferencesStore::readList(const QString& key) const {
    std::vector<ListRow> rows;
    // Uses the callback overload and copies each text, since the view does not outlive the call.
    readList(key, [&rows](qint64 id, qint64 pos, std::string_view text) {
        rows.push_back(
            ListRow{id, pos, QByteArray(text.data(), static_cast<qsizetype>(text.size()))});
    });
    return rows;
}

void PreferencesStore::readList(
    const QString& key,
    const std::function<void(qint64 id, qint64 pos, std::string_view text)>& each) const {
    // The cached statement is in use while `each` runs, so `each` must not start another readList
    // on the same store; both would share this one handle.
    Statement stmt{prepare("SELECT id, pos, text FROM list_rows WHERE key = ?1 ORDER BY pos, id")};
    bindText(stmt, 1, key);
    if (!eachListRow(stmt, each)) fail(QStringLiteral("Cannot read list %1 of").arg(key));
}

qsizetype PreferencesStore::readListPart(
    const QString& key, std::optional<std::pair<qint64, qint64>> after, qsizetype count,
    const std::function<void(qint64 id, qint64 pos, std::string_view text)>& each) const {
    // The row values compare pos first and then id, matching the sort order. With rows (pos, id)
    // of (10, 1), (10, 4) and (20, 2) and a count of 2, the first call gives the first two;
    // continuing after (10, 4) gives (20, 2) and returns 1. Because the place is a value and not
    // an offset, rows added or removed earlier in the list don't shift the next part. Note that
    // `after` is pos then id, while `each` receives id first.
    Statement stmt{prepare(after ? "SELECT id, pos, text FROM list_rows WHERE key = ?1 AND "
                                   "(pos, id) > (?2, ?3) ORDER BY pos, id LIMIT ?4"
                                 : "SELECT id, pos, text FROM list_rows WHERE key = ?1 "
                                   "ORDER BY pos, id LIMIT ?4")};
    bindText(stmt, 1, key);
    if (after) {
        sqlite3_bind_int64(stmt, 2, after->first);
        sqlite3_bind_int64(stmt, 3, after->second);
    }
    // Both forms of the query number the limit ?4, so this one bind serves either. SQLite takes a
    // negative limit as no limit.
    sqlite3_bind_int64(stmt, 4, count);
    qsizetype read = 0;
    if (!eachListRow(stmt, each, &read)) fail(QStringLiteral("Cannot read list %1 of").arg(key));
    return read;
}

void PreferencesStore::releaseMemory() {
    sqlite3_db_release_memory(m_db);
}

void PreferencesStore::writeEntry(const QString& key, Kind kind, const Value& value) {
    // An unchanged value costs no commit and no sync to the disk.
    if (const Value* stored = find(key); stored && *stored == value) return;
    Transaction transaction(*this);
    Statement stmt{
        prepare("INSERT OR REPLACE INTO entries (key, kind, value) VALUES (?1, ?2, ?3)")};
    bindText(stmt, 1, key);
    sqlite3_bind_int(stmt, 2, static_cast<int>(kind));
    // Each branch is compiled only for its own type, which `if constexpr` makes possible, and the
    // visitor has to cover every alternative of Value.
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, QString>) {
                bindText(stmt, 3, v);
            } else if constexpr (std::is_same_v<V, qint64>) {
                sqlite3_bind_int64(stmt, 3, v);
            } else if constexpr (std::is_same_v<V, double>) {
                sqlite3_bind_double(stmt, 3, v);
            } else if constexpr (std::is_same_v<V, bool>) {
                sqlite3_bind_int(stmt, 3, v ? 1 : 0);
            } else {
                sqlite3_bind_null(stmt, 3);
            }
        },
        value);
    if (sqlite3_step(stmt) != SQLITE_DONE) fail(QStringLiteral("Cannot write %1 to").arg(key));
    transaction.commit();
    // Comes after the commit, so a failed write leaves the remembered entry as it was.
    keep(key, value);
}

void PreferencesStore::setString(const QString& key, const QString& value) {
    writeEntry(key, Kind::text, value);
}

void PreferencesStore::setInt(const QString& key, qint64 value) {
    writeEntry(key, Kind::integer, value);
}

void PreferencesStore::setDouble(const QString& key, double value) {
    writeEntry(key, Kind::real, value);
}

void PreferencesStore::setBool(const QString& key, bool value) {
    writeEntry(key, Kind::boolean, value);
}

void PreferencesStore::remove(const QString& key) {
    // A key that isn't there costs no transaction. Within a batch, this includes a key the batch
    // has already removed.
    if (!find(key)) return;
    Transaction transaction(*this);
    // Both tables are cleared in one transaction, so a list can't lose its marker and keep its
    // rows. For a plain value the second statement matches nothing.
    for (const char* sql :
         {"DELETE FROM entries WHERE key = ?1", "DELETE FROM list_rows WHERE key = ?1"}) {
        Statement stmt{prepare(sql)};
        bindText(stmt, 1, key);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            fail(QStringLiteral("Cannot remove %1 from").arg(key));
    }
    transaction.commit();
    keep(key, std::nullopt);
}

std::vector<qint64> PreferencesStore::editList(const QString& key, const ListEdit& edit) {
    Transaction transaction(*this);
    // The marker is written only if the key isn't a list yet. This happens even for an empty edit,
    // which therefore creates an empty list.
    if (const Value* stored = find(key);
        !stored || !std::holds_alternative<std::monostate>(*stored)) {
        Statement marker{
            prepare("INSERT OR REPLACE INTO entries (key, kind, value) VALUES (?1, ?2, NULL)")};
        bindText(marker, 1, key);
        sqlite3_bind_int(marker, 2, static_cast<int>(Kind::list));
        if (sqlite3_step(marker) != SQLITE_DONE)
            fail(QStringLiteral("Cannot write %1 to").arg(key));
    }
    if (!edit.removedIds.empty()) {
        // Matching the key too confines the edit to this list: an id from another list, or one
        // already gone, matches no row and is passed over without an error.
        Statement stmt{prepare("DELETE FROM list_rows WHERE id = ?1 AND key = ?2")};
        for (qint64 id : edit.removedIds) {
            // A statement that has run must be reset before it takes new bindings. The scope guard
            // does this only once, after the loop.
            sqlite3_reset(stmt);
            sqlite3_bind_int64(stmt, 1, id);
            bindText(stmt, 2, key);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                fail(QStringLiteral("Cannot edit %1 in").arg(key));
        }
    }
    if (!edit.movedRows.empty()) {
        Statement stmt{prepare("UPDATE list_rows SET pos = ?1 WHERE id = ?2 AND key = ?3")};
        for (const auto& [id, pos] : edit.movedRows) {
            sqlite3_reset(stmt);
            sqlite3_bind_int64(stmt, 1, pos);
            sqlite3_bind_int64(stmt, 2, id);
            bindText(stmt, 3, key);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                fail(QStringLiteral("Cannot edit %1 in").arg(key));
        }
    }
    std::vector<qint64> ids;
    if (!edit.insertedRows.empty()) {
        Statement stmt{prepare("INSERT INTO list_rows (key, pos, text) VALUES (?1, ?2, ?3)")};
        ids.reserve(edit.insertedRows.size());
        for (const auto& [pos, text] : edit.insertedRows) {
            sqlite3_reset(stmt);
            bindText(stmt, 1, key);
            sqlite3_bind_int64(stmt, 2, pos);
            bindBytes(stmt, 3, text);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                fail(QStringLiteral("Cannot edit %1 in").arg(key));
            // Must be read right after its own insert, as the connection remembers only the latest
            // one. The id column is the table's rowid, so this is the new row's id.
            ids.push_back(sqlite3_last_insert_rowid(m_db));
        }
    }
    transaction.commit();
    keep(key, Value(std::monostate{}));
    return ids;
}

void PreferencesStore::clear() {
    // A batch records changes key by key and has no way to note that everything is gone.
    if (m_batch) throw StoreError("The preferences store cannot be cleared within a batch");
    Transaction transaction(*this);
    exec("DELETE FROM entries");
    exec("DELETE FROM list_rows");
    transaction.commit();
    m_entries.clear();
}

void PreferencesStore::writeTogether(const std::function<void()>& writes) {
    // A batch inside a batch is part of the outer one.
    if (m_batch) {
        // An exception from here passes to the outer call, which rolls back the whole batch.
        writes();
        return;
    }
    Batch batch;
    m_batch = &batch;
    try {
        writes();
        // If every write found its value already stored, no transaction was begun and there is
        // nothing to commit. The COMMIT sits inside the try so that its failure is rolled back as
        // well.
        if (batch.begun) {
            step("COMMIT");
            ++m_commitCount;
        }
    } catch (...) {
        // `batch` is a local variable, so the pointer must be cleared before the exception leaves
        // this function.
        m_batch = nullptr;
        if (batch.begun) Transaction::rollback(*this);
        throw;
    }
    // Must come before the loop: while m_batch is set, keep would put the changes back into the
    // batch instead of into m_entries.
    m_batch = nullptr;
    for (auto& [key, value] : batch.changes) keep(key, std::move(value));
}

void PreferencesStore::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The text is copied before the message is freed. SQLite may give no message of its own,
        // for which the connection's last error stands in.
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
        sqlite3_free(message);
        throw StoreError(
            QStringLiteral("Preferences store %1: %2").arg(m_path, text).toStdString());
    }
}

// Each statement is compiled once: a received file's history entry runs the
// same few statements, and compiling them took longer than running them.
sqlite3_stmt* PreferencesStore::prepare(const char* sql) const {
    // The map compares addresses, not text, so `sql` has to stay valid and unchanged for the
    // store's lifetime. The const list readers alter this cache too, so being const does not make
    // them independent of each other across threads.
    if (const auto it = m_statements.find(sql); it != m_statements.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        fail(QStringLiteral("Cannot prepare a statement on"));
    }
    m_statements.emplace(sql, stmt);
    return stmt;
}

void PreferencesStore::step(const char* sql) {
    Statement stmt{prepare(sql)};
    if (sqlite3_step(stmt) != SQLITE_DONE) {
        throw StoreError(QStringLiteral("Preferences store %1: %2")
                             .arg(m_path, QString::fromUtf8(sqlite3_errmsg(m_db)))
                             .toStdString());
    }
}

void PreferencesStore::fail(const QString& what) const {
    // The message is taken before the exception unwinds, because the resets and the roll-back that
    // follow can replace the connection's last error. There is no connection to ask if SQLite
    // could not even allocate one.
    const QString detail =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    throw StoreError(
        QStringLiteral("%1 the preferences store %2: %3").arg(what, m_path, detail).toStdString());
}

}  // namespace quendrel
