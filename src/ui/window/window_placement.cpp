/*
 * Works out the opening size and position from stored values and display sizes alone, without
 * touching a window. placeWindow trusts the stored size only together with a visible position.
 */
#include "ui/window/window_placement.h"

#include <algorithm>

namespace quendrel {

// The minimum is applied last and so wins: a free area of 1366x728 gives 620x728, while 300x400
// gives 400x500.
QSizeF defaultWindowSize(QSizeF available) {
    return QSizeF(std::max(minimumWindowSize.width(),
                           std::min(available.width(), largestDefaultWindowSize.width())),
                  std::max(minimumWindowSize.height(),
                           std::min(available.height(), largestDefaultWindowSize.height())));
}

bool isWindowPositionVisible(std::optional<QPointF> position, const QList<QSizeF>& displays) {
    if (!position) return false;
    double width = 0;
    double height = 0;
    for (const QSizeF& display : displays) {
        width += display.width();
        height = std::max(height, display.height());
        // Right and bottom edges are exclusive. With displays of 1920x1080 and 2560x1440, the
        // corner (2000, 1200) fails the first round and passes the second, when the bounds are
        // 4480x1440.
        if (position->x() >= 0 && position->x() < width && position->y() >= 0 &&
            position->y() < height) {
            return true;
        }
    }
    return false;
}

WindowPlacement placeWindow(const WindowGeometry& stored, QSizeF primaryAvailable,
                            const QList<QSizeF>& displays) {
    const QSizeF fallback = defaultWindowSize(primaryAvailable);
    if (!isWindowPositionVisible(stored.position, displays)) return {fallback, std::nullopt};
    // A visible position stored without a size is kept and gets the default size.
    return {stored.size.value_or(fallback), stored.position};
}

}  // namespace quendrel
