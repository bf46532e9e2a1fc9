/*
 * Changes the selection by building a new list and handing it to replace(), then runs the callback
 * if nothing is left.
 */
#include "core/state/selected_files_notifier.h"

namespace quendrel {

SelectedFilesNotifier::SelectedFilesNotifier(std::function<void()> onEmptied, QObject* parent)
    : Holder({}, parent), m_onEmptied(std::move(onEmptied)) {}

// addFiles() builds this set once for a batch, so files are compared with the earlier selection
// but not with each other.
QSet<QString> SelectedFilesNotifier::selectedPaths() const {
    QSet<QString> paths;
    paths.reserve(value().size());
    for (const CrossFile& file : value()) {
        if (file.path) paths.insert(*file.path);
    }
    return paths;
}

// Files without a path (held in memory) are never duplicates of each other.
bool SelectedFilesNotifier::isSelectedIn(const QSet<QString>& paths, const CrossFile& file) {
    return file.path && !file.path->isEmpty() && paths.contains(*file.path);
}

void SelectedFilesNotifier::removeAt(qsizetype index) {
    if (index < 0 || index >= value().size()) return;
    QList<CrossFile> next = value();
    next.removeAt(index);
    // Noted now, because `next` is moved away before the callback is due.
    const bool empty = next.isEmpty();
    replace(std::move(next));
    if (empty && m_onEmptied) m_onEmptied();
}

void SelectedFilesNotifier::clearSelection() {
    replace({});
    if (m_onEmptied) m_onEmptied();
}

}  // namespace quendrel
