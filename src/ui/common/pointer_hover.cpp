#include "ui/common/pointer_hover.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHoverEvent>
#include <QQuickWindow>

namespace quendrel {

void PointerHover::dropIfAway(QQuickItem* item) const {
    if (!item || !item->window() || item->isUnderMouse()) return;
    const QPointF global = QCursor::pos();
    const QPointF scene = item->window()->mapFromGlobal(global);
    QHoverEvent leave(QEvent::HoverLeave, scene, global, scene);
    QCoreApplication::sendEvent(item, &leave);
}

}  // namespace quendrel
