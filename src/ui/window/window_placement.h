#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QSizeF>

#include "core/store/persistence_service.h"

namespace quendrel {

inline constexpr QSizeF minimumWindowSize{400, 500};
inline constexpr QSizeF largestDefaultWindowSize{620, 860};

// The default size for a primary display whose free area is `available`.
QSizeF defaultWindowSize(QSizeF available);

// Whether a stored top-left corner lies on the displays, taken as placed
// side by side from the origin in the order given (only their sizes are
// known): widths add up, the height is the tallest display's so far.
bool isWindowPositionVisible(std::optional<QPointF> position, const QList<QSizeF>& displays);

struct WindowPlacement {
    QSizeF size;
    std::optional<QPointF> position;  // none: centre the window
};

// Where the window opens: the stored geometry when its position is on a
// display, else the default size, centred.
WindowPlacement placeWindow(const WindowGeometry& stored, QSizeF primaryAvailable,
                            const QList<QSizeF>& displays);

}  // namespace quendrel
