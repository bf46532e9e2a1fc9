#include "state/selected_files_notifier.h"

namespace quendrel {

SelectedFilesNotifier::SelectedFilesNotifier(std::function<void()> onEmptied, QObject* parent)
    : Holder({}, parent), m_onEmptied(std::move(onEmptied)) {}

// Files without a path (held in memory) are never duplicates of each other.
bool SelectedFilesNotifier::isSelected(const CrossFile& file) const {
    if (!file.path || file.path->isEmpty()) return false;
    return std::any_of(value().begin(), value().end(),
                       [&](const CrossFile& selected) { return selected.path == file.path; });
}

void SelectedFilesNotifier::removeAt(qsizetype index) {
    if (index < 0 || index >= value().size()) return;
    QList<CrossFile> next = value();
    next.removeAt(index);
    const bool empty = next.isEmpty();
    replace(std::move(next));
    if (empty && m_onEmptied) m_onEmptied();
}

void SelectedFilesNotifier::clearSelection() {
    replace({});
    if (m_onEmptied) m_onEmptied();
}

}  // namespace quendrel
