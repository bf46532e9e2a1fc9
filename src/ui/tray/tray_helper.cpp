#include "tray/tray_helper.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "locale_settings.h"
#include "log/logger.h"
#include "platform/platform.h"
#include "records/enums.h"

namespace quendrel {

TrayHelper::TrayHelper(QObject* parent) : QObject(parent) {}

TrayHelper::~TrayHelper() = default;

bool TrayHelper::available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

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
        icon.setIsMask(checkPlatform() != Platform::windows);
        m_icon = std::make_unique<QSystemTrayIcon>(icon);
        m_menu = std::make_unique<QMenu>();
        for (TrayEntry entry : {TrayEntry::open, TrayEntry::close}) {
            const QString key = QLatin1String(enumName(entry));
            const QString label = entry == TrayEntry::open ? t.tray().showApp() : t.tray().quit();
            m_menu->addAction(label, this, [this, key] { handleTrayMenuItem(key); });
        }
        m_icon->setContextMenu(m_menu.get());
        m_icon->setToolTip(QStringLiteral("Quendrel"));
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

void TrayHelper::handleTrayMenuItem(const QString& key) {
    const auto entry = enumFromName<TrayEntry>(key.toStdString());
    if (entry == TrayEntry::open) emit showRequested();
    if (entry == TrayEntry::close) emit quitRequested();
}

}  // namespace quendrel
