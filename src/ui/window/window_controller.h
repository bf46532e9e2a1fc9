#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include "core/platform/window_control.h"

namespace quendrel {

class SettingsNotifier;
class TrayHelper;
class WindowGeometryService;

// The one window of a desktop: where it opens, what is remembered while it
// moves and resizes, and what closing it means.
class WindowController : public QObject, public WindowControl {
    Q_OBJECT
public:
    // Moving or resizing writes the geometry at most this often; closing writes it at once.
    static constexpr int geometrySaveIntervalMs = 500;

    // `leaveEventLoop` ends the program once quitting is done; the application's exit by
    // default.
    WindowController(WindowGeometryService& geometry, SettingsNotifier& settings, TrayHelper& tray,
                     std::function<QCoro::Task<>()> announceExit,
                     std::function<void()> leaveEventLoop = {}, QObject* parent = nullptr);

    // Sizes and places `window` and starts watching it.
    void setupWindow(QWindow* window);

    bool isMinimized() const override;
    bool isVisible() const override;
    bool isFocused() const override;
    void showWindow() override;
    void hideWindow();
    // Removes the tray icon, says goodbye to the network and ends the program.
    QCoro::Task<> quitApp();

    // Closing hides to the tray only when closing to the tray is on and a
    // tray exists to bring the window back from.
    bool closeHidesWindow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> handleWindowClose();
    // Writes what moved or resized since the last write, as the window is now.
    void saveGeometryChanges();

    WindowGeometryService& m_geometry;
    SettingsNotifier& m_settings;
    TrayHelper& m_tray;
    std::function<QCoro::Task<>()> m_announceExit;
    std::function<void()> m_leaveEventLoop;
    QPointer<QWindow> m_window;
    QTimer m_geometryTimer;
    bool m_moved = false;
    bool m_resized = false;
};

}  // namespace quendrel
