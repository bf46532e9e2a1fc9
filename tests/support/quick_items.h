#pragma once

#include <functional>

#include <QList>
#include <QQuickItem>
#include <QQuickWindow>

namespace quendrel::testing {

// The item's centre in window coordinates.
inline QPoint centreOf(const QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Every item of that name in the visual tree below `root`, by default the whole window with
// its popups (delegates included), in tree order.
inline QList<QQuickItem*> namedItems(QQuickWindow* window, const char* name,
                                     QQuickItem* root = nullptr) {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String(name)) found << item;
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    if (!root && window) root = window->contentItem();
    if (root) walk(root);
    return found;
}

}  // namespace quendrel::testing
