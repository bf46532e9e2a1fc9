/*
 * Keeps the received-files list in step with the store, letting changes through one at a time on
 * m_queue. A change takes its turn, reads value() only after that, stores and shows the result
 * through write() or splice(), and then brings m_names, the table by which addEntry() finds
 * entries to replace, up to date. If the store has not read its history at construction,
 * m_loadTurn blocks the queue until loadStored() or takeStored() lets go of it. m_lastChange is
 * set before watchers are told, so they can tell a followed splice from a list to be read whole.
 */
#include "core/state/receive_history_notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/log/logger.h"
#include "core/platform/image_cache.h"
#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/loop_turns.h"
#include "core/util/uuid.h"

namespace quendrel {

ReceiveHistoryNotifier::ReceiveHistoryNotifier(PersistenceService& persistence,
                                               SettingsNotifier& settings, ImageCache& imageCache,
                                               QObject* parent)
    : Holder(persistence.receiveHistoryLoaded() ? persistence.getReceiveHistory() : HistoryList(),
             parent),
      m_persistence(persistence),
      m_settings(settings),
      m_imageCache(imageCache) {
    // The queue is new, so its first turn goes to the load, and changes asked for early line up
    // behind it. The names are counted when the history is read.
    if (!persistence.receiveHistoryLoaded() && m_queue.tryAcquire()) {
        m_loadTurn.emplace(m_queue);
        return;
    }
    for (const auto& e : value()) rememberName(e);
}

void ReceiveHistoryNotifier::loadStored() {
    if (!m_loadTurn) return;
    // A read in parts may be under way; its timer goes, so that no further part runs once the
    // whole list is taken here.
    delete m_partReader;
    m_partReader = nullptr;
    m_lastChange = {};
    try {
        // Names remembered from parts read before are counted again from the whole list.
        m_names.clear();
        m_namesRemembered = 0;
        replace(m_persistence.getReceiveHistory());
        for (const auto& e : value()) rememberName(e);
    } catch (const std::exception& e) {
        Logger(QStringLiteral("History"))
            .severe(QStringLiteral("The received-files history could not be read"),
                    QString::fromUtf8(e.what()));
    }
    // The changes that waited run now, from the whole list.
    m_loadTurn.reset();
}

void ReceiveHistoryNotifier::loadStoredInParts() {
    if (!m_loadTurn || m_partReader) return;
    // The first parts are read at once, so a history that fits into one turn of the loop needs no
    // timer.
    if (readParts()) {
        takeStored();
        return;
    }
    m_partReader = new QTimer(this);
    // With an interval of zero the timer fires when the event loop has dealt with its waiting
    // events, which lets the window react between the parts.
    m_partReader->setInterval(0);
    connect(m_partReader, &QTimer::timeout, this, [this] {
        if (!readParts()) return;
        // The timer is still emitting the signal that runs this code, so its deletion is left to
        // the event loop.
        m_partReader->deleteLater();
        m_partReader = nullptr;
        takeStored();
    });
    m_partReader->start();
}

// Reads one part at least, then goes on until the store is done or the turn is used up. A history
// of 600 entries needs three parts or more, as one holds at most 256.
bool ReceiveHistoryNotifier::readParts() {
    LoopTurns turns;
    try {
        bool done = false;
        do {
            done = m_persistence.loadReceiveHistoryPart(rowsPerPart);
            // The names are remembered as the entries come, so that the last part has no pass
            // over the whole list left.
            const HistoryList& read = m_persistence.receiveHistoryReadSoFar();
            // The store gives all it has read so far, so the index goes on where the part before
            // ended: after a first part of 256 entries, the next starts at index 256.
            for (; m_namesRemembered < read.size(); ++m_namesRemembered)
                rememberName(read[m_namesRemembered]);
        } while (!done && !turns.due());
        return done;
    } catch (const std::exception& e) {
        Logger(QStringLiteral("History"))
            .severe(QStringLiteral("The received-files history could not be read"),
                    QString::fromUtf8(e.what()));
        // Names from a broken-off read would stand for entries that are not shown. Returning true
        // ends the reading, and takeStored() then replaces the value only if the store counts as
        // loaded.
        m_names.clear();
        return true;
    }
}

void ReceiveHistoryNotifier::takeStored() {
    m_lastChange = {};
    if (m_persistence.receiveHistoryLoaded()) replace(m_persistence.getReceiveHistory());
    m_namesRemembered = 0;
    // Given back last, so that a waiting change finds both the list and its names in place.
    m_loadTurn.reset();
}

// Keeps the entry itself only while it is alone under its hash. A second one drops it, and
// forgetting one of the two does not bring it back: the count is then 1 without an entry, and
// indexesOfName() compares names instead.
void ReceiveHistoryNotifier::rememberName(const Shared<HistoryEntry>& entry) {
    NameUse& use = m_names[qHash(entry->fileName)];
    ++use.count;
    if (use.count == 1) {
        use.only = entry;
    } else {
        use.only.reset();
    }
}

void ReceiveHistoryNotifier::forgetName(const Shared<HistoryEntry>& entry) {
    const auto it = m_names.find(qHash(entry->fileName));
    if (it == m_names.end()) return;
    if (--it->count <= 0) {
        m_names.erase(it);
    } else if (it->only && it->only->sameAs(entry)) {
        it->only.reset();
    }
}

// Gives the positions in ascending order, as splice() needs them. A hash that is not in the table
// settles the question with one lookup.
std::vector<qsizetype> ReceiveHistoryNotifier::indexesOfName(const QString& fileName) const {
    std::vector<qsizetype> found;
    const auto it = m_names.constFind(qHash(fileName));
    if (it == m_names.cend()) return found;
    const HistoryList& list = value();
    if (it->count == 1 && it->only) {
        // The one entry of this hash has another name: none has this one.
        if ((*it->only)->fileName != fileName) return found;
        // The remembered entry can be missing from the list: markAsRead() puts a changed copy in
        // its place without touching m_names. The search then falls through to the comparison of
        // names below.
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i].sameAs(*it->only)) {
                found.push_back(i);
                return found;
            }
        }
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i]->fileName == fileName) found.push_back(i);
    }
    return found;
}

// If the store throws, replace() is not reached and the shown list stays as it was. The name table
// is left to the caller.
QCoro::Task<> ReceiveHistoryNotifier::write(HistoryList next) {
    m_lastChange = {};
    co_await m_persistence.setReceiveHistory(next);
    replace(std::move(next));
}

QCoro::Task<> ReceiveHistoryNotifier::splice(std::optional<Shared<HistoryEntry>> front,
                                             std::vector<qsizetype> removedAt) {
    HistoryChange change{.followed = true, .removedAt = removedAt, .added = front};
    // The indexes hold for the list before the change, so the records are collected before
    // anything is taken out.
    for (qsizetype at : removedAt) change.removed.append(value().at(at));
    const HistoryList& stored = m_persistence.getReceiveHistory();
    if (value().isSharedWith(stored) || (value().isEmpty() && stored.isEmpty())) {
        // The usual case: one row written and as many deleted as go, and the list changes in
        // place, so the ten-thousandth file of a session costs what the first did. The store's
        // list is the only other holder of this one, and lets go of it meanwhile.
        edit([&](HistoryList& list) {
            list = {};
            try {
                m_persistence.spliceReceiveHistory(front, removedAt);
            } catch (...) {
                // The list was emptied above, so after a failed write it is taken back from the
                // store before the error goes on to the caller.
                list = m_persistence.getReceiveHistory();
                throw;
            }
            list = m_persistence.getReceiveHistory();
            m_lastChange = std::move(change);
            return true;
        });
        co_return;
    }
    HistoryList next = value();
    // Goes from the back so that the remaining indexes stay right: of 1 and 3, taking out 3 first
    // leaves 1 in place, while taking out 1 first would shift the other to 2.
    for (auto it = removedAt.rbegin(); it != removedAt.rend(); ++it) next.removeAt(*it);
    if (front) next.prepend(*front);
    auto storing = m_persistence.setReceiveHistory(next);
    co_await std::move(storing);
    m_lastChange = std::move(change);
    replace(std::move(next));
}

QCoro::Task<> ReceiveHistoryNotifier::addEntry(std::optional<QString> alias, QString fileName,
                                               qint64 fileSize, FileType fileType,
                                               std::optional<QString> fingerprint) {
    co_await m_queue.acquire();
    // Gives the queue back when the coroutine ends, also by an exception.
    TaskQueue::Turn turn(m_queue);
    const Shared<HistoryEntry> added(HistoryEntry{
        .id = randomUuid(),
        .fileName = fileName,
        .fileType = fileType,
        .fileSize = fileSize,
        .timestamp = QDateTime::currentDateTimeUtc(),
        .fingerprint = fingerprint,
        .alias = alias,
        .unread = true,
    });
    // Entries of the same name are replaced.
    std::vector<qsizetype> replaced = indexesOfName(fileName);
    if (!replaced.empty() && fileType == FileType::image && m_settings.value().filePreviews) {
        m_imageCache.clear();  // no stale thumbnail of the replaced file
    }
    // The entries are held here because their indexes no longer fit once splice() has changed the
    // list.
    HistoryList replacedEntries;
    for (qsizetype at : replaced) replacedEntries.append(value().at(at));
    auto adding = splice(added, std::move(replaced));
    co_await std::move(adding);
    // Runs only after the store took the change. The old entries are forgotten first: a count
    // going from 1 to 0 to 1 lets rememberName() keep the new entry, while 1 to 2 to 1 would lose
    // it.
    for (const Shared<HistoryEntry>& entry : std::as_const(replacedEntries)) forgetName(entry);
    rememberName(added);
}

QCoro::Task<> ReceiveHistoryNotifier::markAsRead(EntryTest test) {
    co_await m_queue.acquire();
    TaskQueue::Turn turn(m_queue);
    HistoryList next = value();
    for (auto& e : next) {
        // Puts a changed copy in the list instead of altering the shared record, which the shown
        // list still holds.
        if (test(*e)) e = with(*e, &HistoryEntry::unread, false);
    }
    co_await write(std::move(next));
}

QCoro::Task<> ReceiveHistoryNotifier::removeEntry(QString id) {
    co_await m_queue.acquire();
    TaskQueue::Turn turn(m_queue);
    const HistoryList& current = value();
    const auto it =
        std::find_if(current.begin(), current.end(), [&](const auto& e) { return e->id == id; });
    if (it == current.end()) co_return;
    // A handle of its own, since splice() changes the list that the iterator points into.
    const Shared<HistoryEntry> removed = *it;
    std::vector<qsizetype> removedAt{it - current.begin()};
    auto removing = splice(std::nullopt, std::move(removedAt));
    co_await std::move(removing);
    forgetName(removed);
    // Comes last, so a store that throws leaves the file where it is.
    deleteReceivedFile(removed->fileName);
}

// Collects all matches in one pass, so that many removals make one splice and the indexes come out
// ascending.
QCoro::Task<> ReceiveHistoryNotifier::removeEntries(EntryTest test) {
    co_await m_queue.acquire();
    TaskQueue::Turn turn(m_queue);
    std::vector<qsizetype> removedAt;
    HistoryList removed;
    const HistoryList& current = value();
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (test(*current[i])) {
            removedAt.push_back(i);
            removed.append(current[i]);
        }
    }
    if (removedAt.empty()) co_return;
    auto removing = splice(std::nullopt, std::move(removedAt));
    co_await std::move(removing);
    for (const Shared<HistoryEntry>& entry : std::as_const(removed)) {
        forgetName(entry);
        deleteReceivedFile(entry->fileName);
    }
}

QCoro::Task<> ReceiveHistoryNotifier::clearEntries() {
    co_await m_queue.acquire();
    TaskQueue::Turn turn(m_queue);
    co_await write(HistoryList());
    m_names.clear();
    // A file received later under a name seen before is a new file with a new preview.
    m_imageCache.clear();
}

std::optional<QString> ReceiveHistoryNotifier::fileInside(const QString& folder,
                                                          const QString& fileName) {
    if (folder.isEmpty() || fileName.isEmpty() || QDir::isAbsolutePath(fileName))
        return std::nullopt;
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + fileName);
    // The closing slash matters: /inbox/x starts with /in, but not with /in/.
    if (!path.startsWith(root + QLatin1Char('/'))) return std::nullopt;
    // A link inside the folder must not lead the deletion out of it.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    // The parent is resolved and not the file, because removing a link takes away the link and not
    // its target. The result is empty for a folder that does not exist, and the comparison is then
    // left out.
    const QString realParent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (!realRoot.isEmpty() && !realParent.isEmpty() && realParent != realRoot &&
        !realParent.startsWith(realRoot + QLatin1Char('/'))) {
        return std::nullopt;
    }
    return path;
}

// Errors (already gone, in use, outside the folder) are ignored: the entry
// is gone either way.
void ReceiveHistoryNotifier::deleteReceivedFile(const QString& fileName) const {
    if (const auto path = fileInside(m_settings.value().uploadPath, fileName)) QFile::remove(*path);
}

}  // namespace quendrel
