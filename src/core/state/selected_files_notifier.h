#pragma once

#include <functional>

#include <QList>

#include <qcoro/qcorotask.h>

#include "records/cross_file.h"
#include "state/holder.h"

namespace quendrel {

// The files selected for sending, in the order they were added.
class SelectedFilesNotifier : public Holder<QList<CrossFile>> {
public:
    // Runs when the selection has become empty (it clears the caches).
    explicit SelectedFilesNotifier(std::function<void()> onEmptied, QObject* parent = nullptr);

    // Converts each item in turn and appends the files not selected yet
    // (same path). A failing converter adds nothing of the batch.
    template <class Item>
    QCoro::Task<> addFiles(QList<Item> items,
                           std::function<QCoro::Task<CrossFile>(Item)> converter) {
        QList<CrossFile> added;
        for (Item& item : items) {
            CrossFile file = co_await converter(std::move(item));
            if (!isSelected(file)) added.append(std::move(file));
        }
        QList<CrossFile> next = value();
        next.append(added);
        replace(std::move(next));
    }

    void removeAt(qsizetype index);
    void clearSelection();

private:
    bool isSelected(const CrossFile& file) const;

    std::function<void()> m_onEmptied;
};

}  // namespace quendrel
