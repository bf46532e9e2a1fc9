#pragma once

#include <functional>

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <qcoro/qcorotask.h>

#include "core/store/persistence_service.h"

namespace quendrel {

// Remembers where the window is. A position is kept only while it lies on a
// display; the sizes of the displays come from `displays` (the screens).
class WindowGeometryService {
public:
    WindowGeometryService(PersistenceService& persistence, std::function<QList<QSizeF>()> displays,
                          bool positionsKnown = true);

    QCoro::Task<> saveWindowPosition(QPointF position);
    QCoro::Task<> saveWindowSize(QSizeF size);
    // Stores nothing, not even the size, when the position is off every display.
    QCoro::Task<> saveWindowGeometry(QPointF position, QSizeF size);

    // Some window systems (Wayland) never tell a window where it is.
    bool positionsKnown() const { return m_positionsKnown; }

    static QList<QSizeF> screenSizes();
    WindowGeometry storedGeometry() const;

private:
    PersistenceService& m_persistence;
    std::function<QList<QSizeF>()> m_displays;
    bool m_positionsKnown;
};

}  // namespace quendrel
