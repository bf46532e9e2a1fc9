/*
 * Passes the window's position and size between the window code and the persistent settings.
 * Positions are checked against the display sizes before they are written, so one that is off the
 * displays leaves the stored one untouched. Where the window system gives no positions, only the
 * size is written. Each value is stored by its own awaited call, one after the other.
 */
#include "ui/window/window_geometry_service.h"

#include <QGuiApplication>
#include <QScreen>

#include "core/store/persistence_service.h"
#include "ui/window/window_placement.h"

namespace quendrel {

WindowGeometryService::WindowGeometryService(PersistenceService& persistence,
                                             std::function<QList<QSizeF>()> displays,
                                             bool positionsKnown)
    : m_persistence(persistence),
      m_displays(std::move(displays)),
      m_positionsKnown(positionsKnown) {}

// Gives full screen sizes, including the room taken by taskbars, in the order Qt lists the
// screens. That order matters, because the visibility check lines the displays up from left to
// right.
QList<QSizeF> WindowGeometryService::screenSizes() {
    QList<QSizeF> sizes;
    for (const QScreen* screen : QGuiApplication::screens()) sizes << QSizeF(screen->size());
    return sizes;
}

WindowGeometry WindowGeometryService::storedGeometry() const {
    return m_persistence.getWindowGeometry();
}

// The displays are asked for at each save, so the check uses the list as it is then.
QCoro::Task<> WindowGeometryService::saveWindowPosition(QPointF position) {
    if (!m_positionsKnown || !isWindowPositionVisible(position, m_displays())) co_return;
    co_await m_persistence.store(setting::windowX, position.x());
    co_await m_persistence.store(setting::windowY, position.y());
}

// A size has no visibility check, so a resize is saved even while the window's corner is off the
// displays.
QCoro::Task<> WindowGeometryService::saveWindowSize(QSizeF size) {
    co_await m_persistence.store(setting::windowHeight, size.height());
    co_await m_persistence.store(setting::windowWidth, size.width());
}

QCoro::Task<> WindowGeometryService::saveWindowGeometry(QPointF position, QSizeF size) {
    if (!m_positionsKnown) {
        co_await saveWindowSize(size);
        co_return;
    }
    // With a single 1920x1080 display, a corner at (-20, 100) ends the call here.
    if (!isWindowPositionVisible(position, m_displays())) co_return;
    co_await m_persistence.store(setting::windowX, position.x());
    co_await m_persistence.store(setting::windowY, position.y());
    co_await m_persistence.store(setting::windowHeight, size.height());
    co_await m_persistence.store(setting::windowWidth, size.width());
}

}  // namespace quendrel
