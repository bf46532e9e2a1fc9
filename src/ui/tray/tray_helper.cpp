/*
 * Owns a system tray icon and its two-entry menu, and turns clicks on them into the signals
 * showRequested and quitRequested. initTray first clears what an earlier call made and then builds
 * both anew, so it can run again when the labels change. A std::exception on the way is logged as
 * a warning and goes no further.
 */
#include "ui/tray/tray_helper.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "core/log/logger.h"
#include "core/platform/platform.h"
#include "i18n/locale_settings.h"

namespace quendrel {

TrayHelper::TrayHelper(QObject* parent) : QObject(parent) {}

TrayHelper::~TrayHelper() = default;

bool TrayHelper::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// The icon goes first: it holds only a plain pointer to the menu, because setContextMenu takes no
// ownership.
void TrayHelper::destroyTray() {
    m_icon.reset();
    m_menu.reset();
}

void TrayHelper::initTray() {
    if (!isDesktop()) return;
    try {
        destroyTray();
        const Translations& t = currentTranslations();
        const QString image = checkPlatform() == Platform::windows
                                  ? QStringLiteral(":/assets/img/app_icon.ico")
                                  : QStringLiteral(":/assets/img/menubar-32.png");
        QIcon icon(image);
        // A mask image is drawn by its shape alone, so macOS can recolour it for a light or dark
        // menu bar. The Windows icon keeps its own colours.
        icon.setIsMask(checkPlatform() != Platform::windows);
        m_icon = std::make_unique<QSystemTrayIcon>(icon);
        m_menu = std::make_unique<QMenu>();
        // Queued: the entry's menu is still inside its own click handling when it
        // triggers, and quitting destroys that menu.
        QAction* open = m_menu->addAction(t.tray().showApp());
        open->setObjectName(QStringLiteral("trayOpen"));
        connect(open, &QAction::triggered, this, &TrayHelper::showRequested, Qt::QueuedConnection);
        QAction* quit = m_menu->addAction(t.tray().quit());
        quit->setObjectName(QStringLiteral("trayQuit"));
        connect(quit, &QAction::triggered, this, &TrayHelper::quitRequested, Qt::QueuedConnection);
        m_icon->setContextMenu(m_menu.get());
        m_icon->setToolTip(QStringLiteral("Quendrel"));
        // Double and middle clicks arrive with other reasons and are ignored here.
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](auto reason) {
            // The context menu opens by itself on a secondary click.
            if (reason == QSystemTrayIcon::Trigger && checkPlatform() != Platform::macos) {
                emit showRequested();
            }
        });
        m_icon->show();
    } catch (const std::exception& e) {
        Logger(QStringLiteral("TrayHelper"))
            .warning(QStringLiteral("Failed to init tray"), QString::fromUtf8(e.what()));
    }
}

}  // namespace quendrel
