/*
 * Places the window at start-up, then watches it through an event filter. Moves and resizes set
 * flags and start a timer, and when it fires the current geometry is saved; a close request is
 * held back, saves everything and then hides the window or quits. Saving and quitting are
 * coroutines, so code after an await checks that the controller still exists before it touches
 * members. setupWindow has to run first: until then m_window is null, and the window methods do
 * nothing or answer false.
 */
#include "ui/window/window_controller.h"

#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "core/log/logger.h"
#include "core/state/settings_notifier.h"
#include "core/util/detached.h"
#include "ui/tray/tray_helper.h"
#include "ui/window/window_geometry_service.h"
#include "ui/window/window_placement.h"

namespace quendrel {

WindowController::WindowController(WindowGeometryService& geometry, SettingsNotifier& settings,
                                   TrayHelper& tray, std::function<QCoro::Task<>()> announceExit,
                                   std::function<void()> leaveEventLoop, QObject* parent)
    : QObject(parent),
      m_geometry(geometry),
      m_settings(settings),
      m_tray(tray),
      m_announceExit(std::move(announceExit)),
      m_leaveEventLoop(std::move(leaveEventLoop)),
      m_geometryTimer(this) {
    // Calling an empty std::function throws, and quitApp calls this one unchecked. m_announceExit
    // gets no default because quitApp tests it.
    if (!m_leaveEventLoop) m_leaveEventLoop = [] { QCoreApplication::exit(0); };
    // Each write is a commit to disk; a drag sends dozens of moves a second.
    m_geometryTimer.setSingleShot(true);
    m_geometryTimer.setInterval(geometrySaveIntervalMs);
    connect(&m_geometryTimer, &QTimer::timeout, this, &WindowController::saveGeometryChanges);
}

void WindowController::setupWindow(QWindow* window) {
    m_window = window;
    window->setMinimumSize(minimumWindowSize.toSize());
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QSizeF available = primary ? QSizeF(primary->availableSize()) : largestDefaultWindowSize;
    WindowGeometry stored = m_geometry.storedGeometry();
    if (!m_geometry.positionsKnown()) {
        // Without positions only the size is kept; the system places the window.
        const QSizeF size = stored.size.value_or(defaultWindowSize(available));
        window->resize(size.toSize());
    } else {
        // A returned position is a stored one that lies on a display; without one the window is
        // centred below.
        const WindowPlacement placement =
            placeWindow(stored, available, WindowGeometryService::screenSizes());
        window->resize(placement.size.toSize());
        if (placement.position) {
            window->setPosition(placement.position->toPoint());
        } else if (primary) {
            const QRect area = primary->availableGeometry();
            // Centring uses the size just set. On a free area of 1920x1040 at the origin the
            // centre is (959, 519), so a 620x860 window goes to (649, 89).
            window->setPosition(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
    }
    // Installed last, so events sent while the window is being sized and placed aren't taken for
    // changes to save.
    window->installEventFilter(this);
}

bool WindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) return false;
    const QString logger = QStringLiteral("WindowWatcher");
    switch (event->type()) {
        case QEvent::Move:
            m_moved = true;
            // A running timer isn't restarted, so a long drag is saved as it goes and not only
            // after it stops. Moves at 0, 100 and 400 ms lead to one write at 500 ms, with the
            // position the window has by then.
            if (!m_geometryTimer.isActive()) m_geometryTimer.start();
            break;
        case QEvent::Resize:
            m_resized = true;
            if (!m_geometryTimer.isActive()) m_geometryTimer.start();
            break;
        case QEvent::Close:
            // The decision comes only after an asynchronous save, so the window must stay open
            // meanwhile. Returning true also keeps the event from reaching the window itself.
            event->ignore();
            startDetached(this, handleWindowClose(), logger, QStringLiteral("Closing the window"));
            return true;
        default:
            break;
    }
    return false;
}

void WindowController::saveGeometryChanges() {
    // quitApp calls this directly, when the timer may still be running.
    m_geometryTimer.stop();
    if (!m_window) return;
    const QString logger = QStringLiteral("WindowWatcher");
    // The flag is cleared before the write starts, so a move during the write sets it again and
    // gets a write of its own.
    if (std::exchange(m_moved, false)) {
        startDetached(this, m_geometry.saveWindowPosition(m_window->position()), logger,
                      QStringLiteral("Saving the window position"));
    }
    if (std::exchange(m_resized, false)) {
        startDetached(this, m_geometry.saveWindowSize(m_window->size()), logger,
                      QStringLiteral("Saving the window size"));
    }
}

bool WindowController::closeHidesWindow() const {
    return m_settings.value().closeToTray && m_tray.reachable();
}

// Drops the pending changes, since the full save below covers both position and size. If the close
// ends in quitApp, its own call to saveGeometryChanges then finds nothing left to write.
QCoro::Task<> WindowController::handleWindowClose() {
    if (!m_window) co_return;
    m_geometryTimer.stop();
    m_moved = m_resized = false;
    const QPointer<WindowController> self(this);
    co_await m_geometry.saveWindowGeometry(m_window->position(), m_window->size());
    // The controller may have been destroyed during the save; `self` lives in the coroutine and
    // can still be asked.
    if (!self) co_return;
    try {
        if (closeHidesWindow()) {
            hideWindow();
        } else {
            co_await quitApp();
        }
    } catch (const std::exception& e) {
        Logger(QStringLiteral("WindowWatcher"))
            .warning(QStringLiteral("Failed to close window"), QString::fromUtf8(e.what()));
    }
}

bool WindowController::isMinimized() const {
    return m_window && (m_window->windowStates() & Qt::WindowMinimized);
}

bool WindowController::isVisible() const {
    return m_window && m_window->isVisible();
}

bool WindowController::isFocused() const {
    return m_window && m_window->isActive();
}

void WindowController::showWindow() {
    if (!m_window) return;
    // show() alone would leave a minimized window minimized, so that state is cleared first.
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(Qt::WindowNoState);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void WindowController::hideWindow() {
    if (m_window) m_window->hide();
}

// Starts the writes still pending, without waiting for them, and removes the tray icon before the
// goodbye, so no tray click can come in while that is awaited. If the controller goes away in the
// meantime, the event loop isn't left from here.
QCoro::Task<> WindowController::quitApp() {
    saveGeometryChanges();
    m_tray.destroyTray();
    const QPointer<WindowController> self(this);
    if (m_announceExit) co_await m_announceExit();
    if (self) m_leaveEventLoop();
}

}  // namespace quendrel
