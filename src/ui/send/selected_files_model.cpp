/*
 * Presents the selected files as list rows and keeps its own copy of them, from which data()
 * derives texts and preview sources. sync() compares that copy with a new list and reports the
 * smallest single block of removed and inserted rows. The two setters change an input of one
 * derived role, so they announce that role alone over the existing rows.
 */
#include "ui/send/selected_files_model.h"

#include "core/platform/platform.h"
#include "ui/common/file_label.h"
#include "ui/common/formatting.h"
#include "ui/common/thumbnail_provider.h"

namespace quendrel {

SelectedFilesModel::SelectedFilesModel(QObject* parent) : QAbstractListModel(parent) {}

int SelectedFilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant SelectedFilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_files.size()) return {};
    const CrossFile& file = m_files.at(index.row());
    const QString path = file.path.value_or(QString());
    switch (role) {
        case nameRole:
            return file.name;
        case pathRole:
            return path;
        case sizeTextRole:
            return formatFileSize(file.size);
        case tooltipRole:
            // A file without a path, or one on a phone, falls back to its name.
            return isDesktop() && !path.isEmpty() ? path : file.name;
        case labelRole:
            return extensionLabel(file.name, m_genericWord);
        case showsPreviewRole:
            return m_showPreviews && !path.isEmpty() && file.fileType == FileType::image;
        case previewSourceRole:
            return path.isEmpty() ? QString() : ThumbnailProvider::sourceFor(path);
        default:
            return {};
    }
}

QHash<int, QByteArray> SelectedFilesModel::roleNames() const {
    return {
        {nameRole, "name"},
        {pathRole, "path"},
        {sizeTextRole, "sizeText"},
        {tooltipRole, "tooltip"},
        {labelRole, "label"},
        {showsPreviewRole, "showsPreview"},
        {previewSourceRole, "previewSource"},
    };
}

// Example: going from a, b, c, d to a, x, y, d gives a head of 1 and a tail of 1, so rows 1 to 2
// are removed and rows 1 to 2 inserted, while a and d stay.
void SelectedFilesModel::sync(const QList<CrossFile>& files) {
    const qsizetype oldCount = m_files.size();
    const qsizetype newCount = files.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && m_files.at(head) == files.at(head)) ++head;
    qsizetype tail = 0;
    // Counting the tail within what the head left over keeps a row from being matched twice: from
    // a, a to a the head is 1, the tail stays 0, and row 1 goes.
    while (tail < oldCount - head && tail < newCount - head &&
           m_files.at(oldCount - 1 - tail) == files.at(newCount - 1 - tail)) {
        ++tail;
    }
    if (oldCount - tail > head) {
        beginRemoveRows(QModelIndex(), int(head), int(oldCount - tail - 1));
        m_files.remove(head, oldCount - tail - head);
        endRemoveRows();
    }
    if (newCount - tail > head) {
        beginInsertRows(QModelIndex(), int(head), int(newCount - tail - 1));
        // Its head and tail are the list's already: taking the list whole inserts the middle
        // without moving the rows after it once per inserted file.
        m_files = files;
        endInsertRows();
    }
}

void SelectedFilesModel::setShowPreviews(bool show) {
    if (show == m_showPreviews) return;
    m_showPreviews = show;
    // An empty list has no first or last index to report.
    if (!m_files.isEmpty()) emit dataChanged(index(0), index(rowCount() - 1), {showsPreviewRole});
}

void SelectedFilesModel::setGenericWord(const QString& word) {
    if (word == m_genericWord) return;
    m_genericWord = word;
    if (!m_files.isEmpty()) emit dataChanged(index(0), index(rowCount() - 1), {labelRole});
}

}  // namespace quendrel
