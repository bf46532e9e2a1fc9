/*
 * Turns Qt's list of screens into display records, read afresh on each call and without awaiting
 * anything.
 */
#include "core/platform/display_service.h"

#include <QGuiApplication>
#include <QScreen>

namespace quendrel {

QCoro::Task<std::optional<QList<DisplayInfo>>> ScreenDisplayService::readDisplays() {
    std::optional<QList<DisplayInfo>> displays;
    // Under a plain QCoreApplication, or with no application at all, the cast gives null and the
    // answer stays none, which differs from an empty list.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        displays.emplace();
        // Ids are positions in this one list, counted from 0, so they can shift when screens
        // change.
        int id = 0;
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect visible = screen->availableGeometry();
            displays->append(DisplayInfo{.id = id++,
                                         .name = screen->name(),
                                         .size = QSizeF(screen->geometry().size()),
                                         .visiblePosition = QPointF(visible.topLeft()),
                                         .visibleSize = QSizeF(visible.size()),
                                         .scaleFactor = screen->devicePixelRatio()});
        }
    }
    co_return displays;
}

}  // namespace quendrel
