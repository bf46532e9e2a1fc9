#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QHash>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/records/history_entry.h"
#include "core/state/holder.h"
#include "core/state/task_queue.h"

namespace quendrel {

class ImageCache;
class PersistenceService;
class SettingsNotifier;

// What one change of the history did, for a watcher that follows the list step by step instead
// of comparing it with the one before: the records taken out, by their index in the list before
// (ascending), and whether a new record went first. Any other change (read marks, a clear) is
// not followed: the list is then to be read as a whole.
struct HistoryChange {
    bool followed = false;
    std::vector<qsizetype> removedAt;
    HistoryList removed;                        // the records at removedAt
    std::optional<Shared<HistoryEntry>> added;  // now first
};

// The received files, newest first. Every change writes the whole list and
// only then replaces the value; changes run one after another, each from
// the list its predecessor left.
//
// Over a store that reads its history on first use, the holder starts empty and reads it only
// when told to (loadStored()), so that a window can show first; changes asked for meanwhile
// (a file that arrived) wait for it and then apply to the whole history.
class ReceiveHistoryNotifier : public Holder<HistoryList> {
public:
    using EntryTest = std::function<bool(const HistoryEntry&)>;

    ReceiveHistoryNotifier(PersistenceService& persistence, SettingsNotifier& settings,
                           ImageCache& imageCache, QObject* parent = nullptr);

    // Reads the stored history, when it was not yet: watchers then hear of the whole list.
    void loadStored();
    // The same read a part at a time, the event loop running between the parts, so that a long
    // history does not hold the window still; watchers hear of the whole list once it is read.
    void loadStoredInParts();
    bool loaded() const { return !m_loadTurn; }
    // How many entries each part of loadStoredInParts reads at most before it looks at the time.
    static constexpr qsizetype rowsPerPart = 256;

    // A new entry goes first; entries of the same name are replaced.
    QCoro::Task<> addEntry(std::optional<QString> alias, QString fileName, qint64 fileSize,
                           FileType fileType, std::optional<QString> fingerprint);
    QCoro::Task<> markAsRead(EntryTest test);
    // Also deletes the file, inside the receive folder only.
    QCoro::Task<> removeEntry(QString id);
    QCoro::Task<> removeEntries(EntryTest test);
    // Empties the list and forgets every preview, leaving the files where they are: for a reset,
    // which deals with the receive folder itself.
    QCoro::Task<> clearEntries();

    // What the change watchers are being told of did; read while `changed` is emitted.
    const HistoryChange& lastChange() const { return m_lastChange; }

    // The file of an entry, or none when its name would leave the folder.
    static std::optional<QString> fileInside(const QString& folder, const QString& fileName);

private:
    QCoro::Task<> write(HistoryList next);
    // Takes the entries at `removedAt` (ascending) out and puts `front`, when given, first:
    // in place, writing only those entries, when the store holds the list shown.
    QCoro::Task<> splice(std::optional<Shared<HistoryEntry>> front,
                         std::vector<qsizetype> removedAt);
    std::vector<qsizetype> indexesOfName(const QString& fileName) const;
    void rememberName(const Shared<HistoryEntry>& entry);
    void forgetName(const Shared<HistoryEntry>& entry);
    void deleteReceivedFile(const QString& fileName) const;
    // Reads parts of the stored history for a turn of the loop; true once it is read whole.
    bool readParts();
    // Takes the stored history as read; the changes that waited for it run next.
    void takeStored();

    PersistenceService& m_persistence;
    SettingsNotifier& m_settings;
    ImageCache& m_imageCache;
    TaskQueue m_queue;
    // How many entries carry each name and, while it is one, which: adding a file then finds
    // the entry it replaces without comparing its name with every entry. Kept by the name's hash,
    // a smaller key than the name in a table as long as the history; names of one hash are told
    // apart by comparing them.
    struct NameUse {
        int count = 0;
        std::optional<Shared<HistoryEntry>> only;
    };
    QHash<size_t, NameUse> m_names;
    HistoryChange m_lastChange;
    // Held until the stored history is read, so that no change runs on the empty list before.
    std::optional<TaskQueue::Turn> m_loadTurn;
    // While the history is read in parts: the entries whose names are remembered.
    qsizetype m_namesRemembered = 0;
    QTimer* m_partReader = nullptr;
};

}  // namespace quendrel
