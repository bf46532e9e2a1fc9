/*
 * Loads Main.qml into an engine with the shell's view model, theme and app shell set as context
 * properties, over a test container and a fake dialog service. Callers change state through the
 * public members, let the event loop run, then look items up by object name. A failed load leaves
 * the window null, and the lookups then answer null, empty or false instead of crashing.
 */
#pragma once

#include <memory>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/app_shell.h"
#include "support/state_fixture.h"
#include "home/home_view_model.h"
#include "platform/dialog_service.h"
#include "support/fake_dialog_service.h"
#include "theme/theme_controller.h"
#include "translation_provider.h"

namespace quendrel::testing {

// The home shell in a window of its own, over a throwaway container.
struct HomeHarness {
    // Members are built top to bottom and destroyed in reverse: home and theme take references out
    // of this container, and the engine goes before the objects its QML binds to.
    ContainerFixture fx;
    FakeDialogService dialogs;
    TranslationProvider translations;
    HomeViewModel home{*fx.container, dialogs, translations};
    ThemeController theme{fx.container->settingsProvider(), std::nullopt};
    AppShell shell{[] {}};
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    explicit HomeHarness(QSize size, bool dark = false) {
        theme.setSystemDark(dark);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Set before the load, because bindings in Main.qml are evaluated while it loads.
        engine.rootContext()->setContextProperty(QStringLiteral("home"), &home);
        engine.rootContext()->setContextProperty(QStringLiteral("theme"), &theme);
        engine.rootContext()->setContextProperty(QStringLiteral("appShell"), &shell);
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quendrel/qml/Main.qml")));
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        if (window) {
            window->resize(size);
            window->show();
        }
    }

    QQuickItem* item(const char* name) const {
        return window ? window->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    }
    // Every item of that name in the visual tree (delegates included).
    QList<QQuickItem*> items(const char* name) const {
        QList<QQuickItem*> found;
        // Follows visual children, since findChild walks QObject parents and can miss items that a
        // view creates.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String(name)) found << item;
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        if (window) walk(window->contentItem());
        return found;
    }
    bool anyShown(const char* name) const {
        for (QQuickItem* i : items(name)) {
            if (i->isVisible()) return true;
        }
        return false;
    }
    bool shown(const char* name) const {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
};

}  // namespace quendrel::testing
