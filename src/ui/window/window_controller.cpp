#include "window/window_controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "log/logger.h"
#include "state/settings_notifier.h"
#include "tray/tray_helper.h"
#include "util/detached.h"
#include "window/window_geometry_service.h"
#include "window/window_placement.h"

namespace quendrel {

WindowController::WindowController(WindowGeometryService& geometry, SettingsNotifier& settings,
                                   TrayHelper& tray, std::function<QCoro::Task<>()> announceExit,
                                   QObject* parent)
    : QObject(parent),
      m_geometry(geometry),
      m_settings(settings),
      m_tray(tray),
      m_announceExit(std::move(announceExit)) {}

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
        const WindowPlacement placement =
            placeWindow(stored, available, WindowGeometryService::screenSizes());
        window->resize(placement.size.toSize());
        if (placement.position) {
            window->setPosition(placement.position->toPoint());
        } else if (primary) {
            const QRect area = primary->availableGeometry();
            window->setPosition(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
    }
    window->installEventFilter(this);
}

bool WindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) return false;
    const QString logger = QStringLiteral("WindowWatcher");
    switch (event->type()) {
        case QEvent::Move:
            startDetached(m_geometry.saveWindowPosition(m_window->position()), logger,
                          QStringLiteral("Saving the window position"));
            break;
        case QEvent::Resize:
            startDetached(m_geometry.saveWindowSize(m_window->size()), logger,
                          QStringLiteral("Saving the window size"));
            break;
        case QEvent::Close:
            event->ignore();
            startDetached(handleWindowClose(), logger, QStringLiteral("Closing the window"));
            return true;
        default:
            break;
    }
    return false;
}

bool WindowController::closeHidesWindow() const {
    return m_settings.value().closeToTray && m_tray.available() && m_tray.shown();
}

QCoro::Task<> WindowController::handleWindowClose() {
    if (!m_window) co_return;
    const QPointF position = m_window->position();
    const QSizeF size = m_window->size();
    co_await m_geometry.saveWindowGeometry(position, size);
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

void WindowController::showWindow() {
    if (!m_window) return;
    if (m_window->windowStates() & Qt::WindowMinimized) m_window->setWindowStates(Qt::WindowNoState);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void WindowController::hideWindow() {
    if (m_window) m_window->hide();
}

QCoro::Task<> WindowController::quitApp() {
    m_tray.destroyTray();
    if (m_announceExit) co_await m_announceExit();
    QCoreApplication::exit(0);
}

}  // namespace quendrel
