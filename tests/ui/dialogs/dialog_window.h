#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "core/state/settings_notifier.h"
#include "i18n/translation_provider.h"
#include "support/event_loop.h"
#include "support/store_fixture.h"
#include "ui/common/engine_singleton.h"
#include "ui/common/ui_texts.h"
#include "ui/dialogs/qml_dialog_service.h"
#include "ui/theme/theme_controller.h"

namespace quendrel {

// A window holding a DialogHost with a QmlDialogService attached, in the app's theme as
// Main.qml has it; shared by the dialog tests and the screenshot tool.
class DialogWindow {
public:
    explicit DialogWindow(int width = 1000, int height = 700, bool dark = false)
        : DialogWindow(nullptr, width, height, dark) {}

    // The theme follows `settings` when given (a test container's), else settings of its own.
    DialogWindow(SettingsNotifier* settings, int width, int height, bool dark)
        : m_theme(settings ? *settings : m_settings, std::nullopt) {
        m_theme.setSystemDark(dark);
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        EngineSingleton<ThemeController>::provide(m_engine, m_theme);
        EngineSingleton<UiTexts>::provide(m_engine, m_texts);
        const QByteArray qml = QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls.Material
import Quendrel

ApplicationWindow {
    visible: true
    LayoutMirroring.enabled: Texts.rightToLeft
    LayoutMirroring.childrenInherit: true
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.background
    Material.foreground: Theme.onSurface
    font.capitalization: Font.MixedCase
    DialogHost { id: dialogHost }
}
)");
        m_engine.loadData(qml, QUrl(QStringLiteral("qrc:/quendrel-tests/DialogWindow.qml")));
        if (m_engine.rootObjects().isEmpty()) return;
        m_window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().constFirst());
        if (!m_window) return;
        m_window->resize(width, height);
        m_window->requestActivate();
        // Keys reach the dialogs only in the active window; the checks that need them fail
        // by themselves should activation not happen.
        if (!QTest::qWaitForWindowExposed(m_window) || !QTest::qWaitForWindowActive(m_window)) {
            qWarning("DialogWindow: the window did not become active");
        }
        m_service.attach(QmlDialogService::findHost(m_window));
    }

    bool ok() const { return m_window && m_service.navigatorMounted(); }
    QQuickWindow* window() const { return m_window; }
    DialogHostItem* host() const { return m_service.host(); }
    QmlDialogService& service() { return m_service; }
    QQmlEngine& engine() { return m_engine; }
    const ThemeController& theme() const { return m_theme; }

    // The view opened last by the service, once its opening transition is over.
    QObject* openedView(int timeoutMs = 5000) const {
        QObject* view = nullptr;
        waitFor(
            [&]() {
                view = host() ? host()->property("lastView").value<QObject*>() : nullptr;
                return view && view->property("opened").toBool();
            },
            timeoutMs);
        return view && view->property("opened").toBool() ? view : nullptr;
    }

    QObject* snackBar() const {
        return host() ? host()->property("currentSnackBar").value<QObject*>() : nullptr;
    }

    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
        return testing::waitUntil(condition, timeoutMs);
    }

private:
    testing::StoreFixture m_store;
    std::unique_ptr<PersistenceService> m_persistence = m_store.open();
    SettingsNotifier m_settings{*m_persistence};
    ThemeController m_theme;
    TranslationProvider m_translations;
    UiTexts m_texts{m_translations};
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
    QmlDialogService m_service;
};

}  // namespace quendrel
