#pragma once

#include <memory>

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace quendrel {

// The tray icon with its two entries. Clicks become requests; the window
// controller decides what they do.
class TrayHelper : public QObject {
    Q_OBJECT
public:
    explicit TrayHelper(QObject* parent = nullptr);
    ~TrayHelper() override;

    // (Re)creates the icon with the current locale's labels; never throws.
    void initTray();
    void destroyTray();
    // False when the desktop has no tray to show the icon in.
    bool available() const;
    bool shown() const { return m_icon != nullptr; }
    // An icon sits in a tray, so a hidden window can be brought back from it.
    bool reachable() const { return shown() && available(); }

signals:
    // Both come once the menu has closed, so a receiver may destroy the tray.
    void showRequested();
    void quitRequested();

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
};

}  // namespace quendrel
