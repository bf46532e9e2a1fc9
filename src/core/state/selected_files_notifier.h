#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include "core/records/cross_file.h"
#include "core/state/holder.h"
#include "core/util/loop_turns.h"

namespace quendrel {

// The files selected for sending, in the order they were added.
class SelectedFilesNotifier : public Holder<QList<CrossFile>> {
public:
    // Runs when the selection has become empty (it clears the caches).
    explicit SelectedFilesNotifier(std::function<void()> onEmptied, QObject* parent = nullptr);

    // Converts each item in turn and appends the files not selected yet
    // (same path). A failing converter adds nothing of the batch. A long
    // batch lets the event loop run between its files.
    template <class Item>
    QCoro::Task<> addFiles(QList<Item> items, std::function<CrossFile(Item)> converter) {
        const QPointer<SelectedFilesNotifier> self(this);
        QList<CrossFile> converted;
        converted.reserve(items.size());
        LoopTurns turns;
        for (Item& item : items) {
            converted.append(converter(std::move(item)));
            if (turns.due()) {
                co_await turns.giveTurn();
                if (!self) co_return;
            }
        }
        const QSet<QString> selected = selectedPaths();
        QList<CrossFile> next = value();
        // Grown once: ten thousand appends to a list that grows as it goes move every file
        // again at each growth.
        next.reserve(next.size() + converted.size());
        for (CrossFile& file : converted) {
            if (!isSelectedIn(selected, file)) next.append(std::move(file));
        }
        replace(std::move(next));
    }

    void removeAt(qsizetype index);
    void clearSelection();

private:
    QSet<QString> selectedPaths() const;
    static bool isSelectedIn(const QSet<QString>& paths, const CrossFile& file);

    std::function<void()> m_onEmptied;
};

}  // namespace quendrel
