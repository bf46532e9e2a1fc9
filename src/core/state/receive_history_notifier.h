#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/history_entry.h"
#include "core/state/holder.h"
#include "core/state/task_queue.h"

namespace quendrel {

class ImageCache;
class PersistenceService;
class SettingsNotifier;

// The received files, newest first. Every change writes the whole list and
// only then replaces the value; changes run one after another, each from
// the list its predecessor left.
class ReceiveHistoryNotifier : public Holder<HistoryList> {
public:
    using EntryTest = std::function<bool(const HistoryEntry&)>;

    ReceiveHistoryNotifier(PersistenceService& persistence, SettingsNotifier& settings,
                           ImageCache& imageCache, QObject* parent = nullptr);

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

    // The file of an entry, or none when its name would leave the folder.
    static std::optional<QString> fileInside(const QString& folder, const QString& fileName);

private:
    QCoro::Task<> write(HistoryList next);
    void forgetName(const QString& fileName);
    void deleteReceivedFile(const QString& fileName) const;

    PersistenceService& m_persistence;
    SettingsNotifier& m_settings;
    ImageCache& m_imageCache;
    TaskQueue m_queue;
    // How many entries carry each name, so that adding a file does not
    // compare its name with every entry.
    QHash<QString, int> m_nameCounts;
};

}  // namespace quendrel
