/*
 * Serves rows of received files to a view and announces removals, insertions and changes as they
 * are made. setRows compares a whole new list with the present one by entry id, while prependRow
 * and spliceRows rely on the caller to know what changed. Data is worked out when a role is read;
 * only subtitles are cached, and a cached one must be forgotten when its alias, size, time or the
 * locale changes. Each insertion or removal has to stand between its begin and end calls, by which
 * Qt views keep their indexes right.
 */
#include "ui/inbox/inbox_entries_model.h"

#include <QHash>

#include "ui/common/file_label.h"
#include "ui/common/formatting.h"
#include "ui/common/thumbnail_provider.h"
#include "ui/inbox/history_subtitle.h"

namespace quendrel {

InboxEntriesModel::InboxEntriesModel(QObject* parent) : QAbstractListModel(parent) {}

int InboxEntriesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant InboxEntriesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Row& row = m_rows.at(index.row());
    const HistoryEntry& entry = *row.entry;
    switch (role) {
        case idRole:
            return entry.id;
        case fileNameRole:
            return entry.fileName;
        case filePathRole:
            return receivedFilePath(m_uploadPath, entry.fileName);
        case sizeTextRole:
            return formatFileSize(entry.fileSize);
        case subtitleRole:
            return subtitleAt(index.row());
        case labelRole:
            return extensionLabel(entry.fileName, m_genericWord);
        case showsPreviewRole:
            // The path is checked as well, so an image whose name leads out of the receive folder
            // gets no preview.
            return m_showPreviews && entry.fileType == FileType::image &&
                   !receivedFilePath(m_uploadPath, entry.fileName).isEmpty();
        case previewSourceRole: {
            const QString path = receivedFilePath(m_uploadPath, entry.fileName);
            // A file received under the name of an earlier one comes with a new entry.
            return path.isEmpty() ? QString() : ThumbnailProvider::sourceFor(path, entry.id);
        }
        case unreadRole:
            return entry.unread;
        case selectedRole:
            return row.selected;
        default:
            return {};
    }
}

QHash<int, QByteArray> InboxEntriesModel::roleNames() const {
    return {
        {idRole, "entryId"},
        {fileNameRole, "fileName"},
        {filePathRole, "filePath"},
        {sizeTextRole, "sizeText"},
        {subtitleRole, "subtitle"},
        {labelRole, "label"},
        {showsPreviewRole, "showsPreview"},
        {previewSourceRole, "previewSource"},
        {unreadRole, "unread"},
        {selectedRole, "selected"},
    };
}

// Const, yet it fills the mutable cache. A full cache is emptied as a whole: at 512 subtitles the
// next miss starts again with one.
QString InboxEntriesModel::subtitleAt(int row) const {
    const Row& shown = m_rows.at(row);
    const auto cached = m_subtitles.constFind(shown.entry->id);
    if (cached != m_subtitles.cend()) return *cached;
    // Only the rows on screen are asked for; what scrolled by is made again when it comes back.
    if (m_subtitles.size() >= subtitlesKept) m_subtitles.clear();
    return *m_subtitles.insert(shown.entry->id, historyEntrySubtitle(*shown.entry, shown.alias));
}

void InboxEntriesModel::changedRange(int first, int last, const QList<int>& roles) {
    // An empty model passes 0 and -1 and stops here. An empty role list tells views that every
    // role may have changed.
    if (first > last) return;
    emit dataChanged(index(first), index(last), roles);
}

// Works in three passes: rows whose id is not wanted go, the order of the rest is checked, then
// new and changed rows are merged in from the top. After the first pass m_rows holds only ids
// found in the new list.
void InboxEntriesModel::setRows(QList<Row> rows) {
    const int countBefore = count();
    if (m_rows.isEmpty()) {
        // The first rows, a whole history maybe: taken as they are, without room to spare.
        if (rows.isEmpty()) return;
        beginInsertRows({}, 0, static_cast<int>(rows.size()) - 1);
        m_rows = std::move(rows);
        m_subtitles.clear();
        endInsertRows();
        emit countChanged();
        return;
    }
    QHash<QString, int> wanted;
    wanted.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) wanted.insert(rows.at(i).entry->id, i);

    // Rows that go, in runs from the bottom, so the indexes above stay valid.
    for (int i = count() - 1; i >= 0;) {
        if (wanted.contains(m_rows.at(i).entry->id)) {
            --i;
            continue;
        }
        // Example: with A B C D and B, C unwanted, i is 2 and first becomes 1; rows 1 to 2 go in
        // one signal and the scan goes on at 0.
        int first = i;
        while (first > 0 && !wanted.contains(m_rows.at(first - 1).entry->id)) --first;
        beginRemoveRows({}, first, i);
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    // The history only ever puts new files first and drops old ones, so the rows that stay keep
    // their order; anything else (another sender chosen) is a new list.
    int last = -1;
    bool inOrder = true;
    for (const Row& row : std::as_const(m_rows)) {
        // value cannot fall back to its default 0 here, since rows with unwanted ids are gone.
        // Example: A B becoming B A gives positions 1, then 0, and so a reset.
        const int at = wanted.value(row.entry->id);
        if (at < last) {
            inOrder = false;
            break;
        }
        last = at;
    }
    if (!inOrder) {
        beginResetModel();
        m_rows = std::move(rows);
        m_subtitles.clear();
        endResetModel();
        if (count() != countBefore) emit countChanged();
        return;
    }

    // New rows in runs, and the rows that stay but changed.
    int changedFirst = -1;
    for (int i = 0; i < rows.size();) {
        // Up to i both lists agree, and m_rows.at(i) is the next kept row. Example: A B becoming X
        // A Y B inserts at 0, passes A at 1, inserts at 2 and passes B at 3.
        if (i < count() && m_rows.at(i).entry->id == rows.at(i).entry->id) {
            if (!(m_rows.at(i) == rows.at(i))) {
                // A change of selection or read mark alone leaves the cached subtitle as it is.
                if (m_rows.at(i).alias != rows.at(i).alias ||
                    m_rows.at(i).entry->fileSize != rows.at(i).entry->fileSize ||
                    m_rows.at(i).entry->timestamp != rows.at(i).entry->timestamp) {
                    m_subtitles.remove(rows.at(i).entry->id);
                }
                m_rows[i] = rows.at(i);
                if (changedFirst < 0) changedFirst = i;
            } else if (changedFirst >= 0) {
                changedRange(changedFirst, i - 1);
                changedFirst = -1;
            }
            ++i;
            continue;
        }
        // The run of changed rows must end before the insertion, or its range would take in the
        // new rows.
        if (changedFirst >= 0) {
            changedRange(changedFirst, i - 1);
            changedFirst = -1;
        }
        int end = i;
        const QString nextKept = i < count() ? m_rows.at(i).entry->id : QString();
        while (end < rows.size() && rows.at(end).entry->id != nextKept) ++end;
        beginInsertRows({}, i, end - 1);
        // Opens the whole gap with copies of one row and then fills it, so the rows behind are
        // moved once for the run.
        m_rows.insert(i, end - i, Row{rows.at(i).entry});
        for (int j = i; j < end; ++j) {
            m_rows[j] = rows.at(j);
            // One shown before, under another sender's name maybe.
            if (!m_subtitles.isEmpty()) m_subtitles.remove(rows.at(j).entry->id);
        }
        endInsertRows();
        i = end;
    }
    if (changedFirst >= 0) changedRange(changedFirst, count() - 1);
    if (count() != countBefore) emit countChanged();
}

void InboxEntriesModel::prependRow(Row row) {
    beginInsertRows({}, 0, 0);
    m_rows.prepend(std::move(row));
    endInsertRows();
    emit countChanged();
}

// Needs distinct row numbers. Walked from the back, the lower numbers stay valid: 2, 3, 7 removes
// row 7, then rows 2 to 3.
void InboxEntriesModel::spliceRows(const std::vector<int>& removedAt, QList<Row> front) {
    const int countBefore = count();
    for (auto last = removedAt.rbegin(); last != removedAt.rend();) {
        auto first = last;
        while (std::next(first) != removedAt.rend() && *std::next(first) == *first - 1) ++first;
        beginRemoveRows({}, *first, *last);
        m_rows.remove(*first, *last - *first + 1);
        endRemoveRows();
        last = std::next(first);
    }
    if (!front.isEmpty()) {
        // Prepending reverses the order, so the loop below starts with the last element: B and
        // then A gives A, B.
        beginInsertRows({}, 0, static_cast<int>(front.size()) - 1);
        // QList keeps room in front, so each of these is as cheap as an append.
        for (qsizetype i = front.size(); i-- > 0;) m_rows.prepend(std::move(front[i]));
        endInsertRows();
    }
    if (count() != countBefore) emit countChanged();
}

void InboxEntriesModel::setUploadPath(const QString& path) {
    if (path == m_uploadPath) return;
    m_uploadPath = path;
    changedRange(0, count() - 1, {filePathRole, showsPreviewRole, previewSourceRole});
}

void InboxEntriesModel::setShowPreviews(bool show) {
    if (show == m_showPreviews) return;
    m_showPreviews = show;
    changedRange(0, count() - 1, {showsPreviewRole});
}

void InboxEntriesModel::setGenericWord(const QString& word) {
    if (word == m_genericWord) return;
    m_genericWord = word;
    changedRange(0, count() - 1, {labelRole});
}

void InboxEntriesModel::refreshTexts() {
    m_subtitles.clear();
    changedRange(0, count() - 1, {subtitleRole, sizeTextRole});
}

}  // namespace quendrel
