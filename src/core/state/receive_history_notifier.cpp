#include "core/state/receive_history_notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/platform/image_cache.h"
#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/uuid.h"

namespace quendrel {

ReceiveHistoryNotifier::ReceiveHistoryNotifier(PersistenceService& persistence,
                                               SettingsNotifier& settings, ImageCache& imageCache,
                                               QObject* parent)
    : Holder(persistence.getReceiveHistory(), parent),
      m_persistence(persistence),
      m_settings(settings),
      m_imageCache(imageCache) {
    for (const auto& e : value()) ++m_nameCounts[e->fileName];
}

void ReceiveHistoryNotifier::forgetName(const QString& fileName) {
    const auto it = m_nameCounts.find(fileName);
    if (it != m_nameCounts.end() && --*it <= 0) m_nameCounts.erase(it);
}

QCoro::Task<> ReceiveHistoryNotifier::write(HistoryList next) {
    co_await m_persistence.setReceiveHistory(next);
    replace(std::move(next));
}

QCoro::Task<> ReceiveHistoryNotifier::addEntry(std::optional<QString> alias, QString fileName,
                                               qint64 fileSize, FileType fileType,
                                               std::optional<QString> fingerprint) {
    co_await m_queue.acquire();
    TaskQueue::Turn turn(m_queue);
    HistoryEntry entry{
        .id = randomUuid(),
        .fileName = fileName,
        .fileType = fileType,
        .fileSize = fileSize,
        .timestamp = QDateTime::currentDateTimeUtc(),
        .fingerprint = fingerprint,
        .alias = alias,
        .unread = true,
    };
    const bool replacing = m_nameCounts.value(fileName) > 0;
    const HistoryList& stored = m_persistence.getReceiveHistory();
    if (!replacing && (value().isSharedWith(stored) || (value().isEmpty() && stored.isEmpty()))) {
        // The usual case, a new name: one row is written and the list grows in place, so the
        // ten-thousandth file of a session costs what the first did. The store's list is the
        // only other holder of this one, and lets go of it while it grows.
        const Shared<HistoryEntry> added(std::move(entry));
        edit([&](HistoryList& list) {
            list = {};
            try {
                m_persistence.prependReceiveHistory(added);
            } catch (...) {
                list = m_persistence.getReceiveHistory();
                throw;
            }
            list = m_persistence.getReceiveHistory();
            return true;
        });
        m_nameCounts[fileName] = 1;
        co_return;
    }
    HistoryList next;
    if (replacing) {
        next.reserve(value().size());
        next.append(Shared<HistoryEntry>(std::move(entry)));
        for (const auto& e : value()) {
            if (e->fileName != fileName) next.append(e);
        }
    } else {
        next = value();
        next.prepend(Shared<HistoryEntry>(std::move(entry)));
    }
    if (replacing && fileType == FileType::image && m_settings.value().filePreviews) {
        m_imageCache.clear();  // no stale thumbnail of the replaced file
    }
    co_await write(std::move(next));
    m_nameCounts[fileName] = 1;
}

QCoro::Task<> ReceiveHistoryNotifier::markAsRead(EntryTest test) {
    co_await m_queue.acquire();
    TaskQueue::Turn turn(m_queue);
    HistoryList next = value();
    for (auto& e : next) {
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
    const QString fileName = (*it)->fileName;
    HistoryList next = current;
    next.removeAt(it - current.begin());
    co_await write(std::move(next));
    forgetName(fileName);
    deleteReceivedFile(fileName);
}

QCoro::Task<> ReceiveHistoryNotifier::removeEntries(EntryTest test) {
    co_await m_queue.acquire();
    TaskQueue::Turn turn(m_queue);
    QStringList names;
    HistoryList next;
    for (const auto& e : value()) {
        if (test(*e)) {
            names << e->fileName;
        } else {
            next.append(e);
        }
    }
    co_await write(std::move(next));
    for (const QString& name : names) {
        forgetName(name);
        deleteReceivedFile(name);
    }
}

QCoro::Task<> ReceiveHistoryNotifier::clearEntries() {
    co_await m_queue.acquire();
    TaskQueue::Turn turn(m_queue);
    co_await write(HistoryList());
    m_nameCounts.clear();
    // A file received later under a name seen before is a new file with a new preview.
    m_imageCache.clear();
}

std::optional<QString> ReceiveHistoryNotifier::fileInside(const QString& folder,
                                                          const QString& fileName) {
    if (folder.isEmpty() || fileName.isEmpty() || QDir::isAbsolutePath(fileName))
        return std::nullopt;
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + fileName);
    if (!path.startsWith(root + QLatin1Char('/'))) return std::nullopt;
    // A link inside the folder must not lead the deletion out of it.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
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
