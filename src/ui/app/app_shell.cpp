/*
 * Gives QML the icon font, the platform check, the app icon's address and a way to quit. The quit
 * action is injected as a function, and the engine's instance comes from EngineSingleton.
 */
#include "ui/app/app_shell.h"

#include <QFontDatabase>

#include "core/log/logger.h"
#include "core/platform/platform.h"
#include "ui/common/engine_singleton.h"
#include "ui/common/formatting.h"
#include "ui/common/thumbnail_provider.h"

namespace quendrel {

AppShell::AppShell(std::function<void()> quit, QObject* parent)
    : QObject(parent), m_quit(std::move(quit)), m_iconFontFamily(loadIconFont()) {}

AppShell* AppShell::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    return EngineSingleton<AppShell>::create(engine, scriptEngine);
}

bool AppShell::isLinux() const {
    return checkPlatform() == Platform::linux;
}

QString AppShell::appIconSource(double devicePixelRatio) const {
    return QStringLiteral("qrc:/") + appIconAsset(devicePixelRatio);
}

QString AppShell::cachedAppIconSource(double devicePixelRatio) const {
    // The same asset under Qt's file path form ":/" instead of the "qrc:/" URL: a ratio of 1.5
    // gives ":/assets/img/app_icon-512.png".
    return ThumbnailProvider::sourceFor(QStringLiteral(":/") + appIconAsset(devicePixelRatio));
}

void AppShell::quit() {
    // Calling an empty std::function would throw, so without an action this does nothing.
    if (m_quit) m_quit();
}

QString AppShell::loadIconFont() {
    // Runs once per process, so the font is registered once; a failure is kept too and warned
    // about once.
    static const QString family = [] {
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        if (id < 0) {
            Logger(QStringLiteral("Init"))
                .warning(QStringLiteral("The Material icon font is missing"));
            return QString();
        }
        return QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return family;
}

}  // namespace quendrel
