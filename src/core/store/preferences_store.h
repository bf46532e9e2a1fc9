#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace quendrel {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry of a stored list. Lists are kept as rows ordered by `pos`, so a
// change to a long list touches only the rows that changed.
struct ListRow {
    qint64 id = 0;
    qint64 pos = 0;
    QByteArray text;
};

// A change to one stored list, applied as a single transaction.
struct ListEdit {
    std::vector<qint64> removedIds;
    std::vector<std::pair<qint64, qint64>> movedRows;         // id, new pos
    std::vector<std::pair<qint64, QByteArray>> insertedRows;  // pos, text
};

// The persistent key-value store under the settings: an SQLite database
// whose entries are all read into memory when it opens. Readers answer from
// memory; every writer returns once its change is committed, so a crash or a
// kill never leaves half a write behind. Writing what is already stored
// commits nothing.
class PreferencesStore {
public:
    enum class Kind { text = 1, integer = 2, real = 3, boolean = 4, list = 5 };

    // Opens or creates the database file (mode 0600: it holds the private
    // key). Fails with StoreError naming the file, also when the file can
    // only be read.
    static std::unique_ptr<PreferencesStore> open(const QString& path);
    ~PreferencesStore();

    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    const QString& path() const { return m_path; }

    bool contains(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    bool hasList(const QString& key) const;
    // The rows of a list in order, read from the database.
    std::vector<ListRow> readList(const QString& key) const;
    // The same rows handed to `each` one at a time as they are read, so that a long list is never
    // held twice (as text and as records); `text` is valid during the call only.
    void readList(
        const QString& key,
        const std::function<void(qint64 id, qint64 pos, std::string_view text)>& each) const;
    // At most `count` rows of a list that follow the row at (`afterPos`, `afterId`) in its order
    // (from the first row when none is given), handed to `each` as readList does: a long list
    // read a part at a time, with nothing held open between the parts. Gives how many were read.
    qsizetype readListPart(
        const QString& key, std::optional<std::pair<qint64, qint64>> after, qsizetype count,
        const std::function<void(qint64 id, qint64 pos, std::string_view text)>& each) const;
    // Gives back the pages the database keeps in memory from earlier reads (a long list read
    // once fills its cache); they are read again when needed.
    void releaseMemory();

    void setString(const QString& key, const QString& value);
    void setInt(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setBool(const QString& key, bool value);
    void remove(const QString& key);
    // Marks `key` as a list and applies the edit; gives the ids of the
    // inserted rows in the order of `edit.insertedRows`.
    std::vector<qint64> editList(const QString& key, const ListEdit& edit);
    // Removes every entry and every list.
    void clear();
    // Runs `writes` (calls of the setters above, remove and editList) as one
    // commit: every change is stored, or, when one of them or the commit
    // fails, none is and the entries read as before.
    void writeTogether(const std::function<void()>& writes);

    // How many writes have been committed since the store was opened.
    qint64 commitCount() const { return m_commitCount; }

private:
    using Value = std::variant<QString, qint64, double, bool, std::monostate>;

    explicit PreferencesStore(const QString& path);
    void openDatabase();
    void loadEntries();
    void writeEntry(const QString& key, Kind kind, const Value& value);
    void exec(const char* sql);
    // Runs one statement that gives no rows, from the cache.
    void step(const char* sql);
    // The statement for `sql`, a string literal, compiled on first use and
    // kept until the store closes.
    sqlite3_stmt* prepare(const char* sql) const;
    [[noreturn]] void fail(const QString& what) const;

    class Transaction;
    // What a writeTogether has changed so far; none marks a removed entry.
    struct Batch {
        std::map<QString, std::optional<Value>> changes;
        bool begun = false;
    };
    // The entry as the writes under way see it.
    const Value* find(const QString& key) const;
    // Records a written (or, as none, a removed) entry once its commit is
    // made, or at the end of the batch it belongs to.
    void keep(const QString& key, std::optional<Value> value);

    QString m_path;
    sqlite3* m_db = nullptr;
    std::map<QString, Value> m_entries;
    qint64 m_commitCount = 0;
    Batch* m_batch = nullptr;
    mutable std::map<const char*, sqlite3_stmt*> m_statements;
};

}  // namespace quendrel
