#pragma once

#include <memory>

#include <QByteArray>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "common/engine_singleton.h"
#include "common/ui_texts.h"
#include "dialogs/qml_dialog_service.h"
#include "settings/settings_page_vm.h"
#include "settings_fixture.h"
#include "support/event_loop.h"
#include "support/quick_items.h"
#include "theme/theme_controller.h"
#include "translation_provider.h"
#include "util/detached.h"

namespace quendrel::testing {

// A window with the app's theme over a test container's settings and a dialog host, on which the
// settings page and its dialogs open as the program opens them. Shared by the window tests and
// the screenshot tool.
class SettingsWindow {
public:
    explicit SettingsWindow(int width = 1000, int height = 760, bool dark = false) {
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
    DialogHost { id: dialogHost }
}
)");
        m_engine.loadData(qml, QUrl(QStringLiteral("qrc:/quendrel-tests/SettingsWindow.qml")));
        if (m_engine.rootObjects().isEmpty()) return;
        m_window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().constFirst());
        if (!m_window) return;
        m_window->resize(width, height);
        m_window->requestActivate();
        if (!QTest::qWaitForWindowExposed(m_window) || !QTest::qWaitForWindowActive(m_window)) {
            qWarning("SettingsWindow: the window did not become active");
        }
        m_service.attach(QmlDialogService::findHost(m_window));
    }

    bool ok() const { return m_window && m_service.navigatorMounted(); }
    QQuickWindow* window() const { return m_window; }
    QmlDialogService& service() { return m_service; }
    SettingsFixture& fixture() { return m_fixture; }
    const ThemeController& theme() const { return m_theme; }
    SettingsPageVm* vm() const { return m_vm; }

    // The hooks the program gives the page for the dialogs this window can show; `extra` adds
    // the rest.
    SettingsPageHooks hooks(SettingsPageHooks extra = {}) {
        extra.themeModeDialog = [this](ThemeMode current) {
            return m_service.themeModeDialog(current);
        };
        extra.accentColorDialog = [this](std::optional<QColor> initial) {
            return m_service.accentColorDialog(m_fixture.settings(), initial);
        };
        return extra;
    }

    // Pushes the settings page, as the home shell does, and waits until it is on screen.
    QObject* openPage(SettingsPageHooks extra = {}) {
        m_vm = new SettingsPageVm(*m_fixture.container, m_service, hooks(std::move(extra)),
                                  &m_translations, &m_service);
        startDetached(showPage(m_service, m_vm), QStringLiteral("Test"),
                      QStringLiteral("Showing the settings page"));
        QObject* view = openedView();
        return view && view->objectName() == QLatin1String("settingsPage") ? view : nullptr;
    }

    // The view opened last on the host, once its opening transition is over.
    QObject* openedView() const {
        QObject* view = nullptr;
        waitUntil([&] {
            view = host() ? host()->property("lastView").value<QObject*>() : nullptr;
            return view && view->property("opened").toBool();
        });
        return view && view->property("opened").toBool() ? view : nullptr;
    }

    QQuickItem* host() const { return m_service.host(); }

    // The one item of that name, on the page or in a dialog; null when there is none.
    QQuickItem* item(const char* name) const {
        const QList<QQuickItem*> found = namedItems(m_window, name);
        return found.size() == 1 ? found.first() : nullptr;
    }

    void click(QQuickItem* target) const {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(target));
    }

    static QCoro::Task<> showPage(QmlDialogService& service, QPointer<SettingsPageVm> vm) {
        auto showing = service.settingsPage(vm);
        co_await std::move(showing);
    }

private:
    SettingsFixture m_fixture;
    ThemeController m_theme{m_fixture.settings(), std::nullopt};
    TranslationProvider m_translations;
    UiTexts m_texts{m_translations};
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
    QmlDialogService m_service;
    QPointer<SettingsPageVm> m_vm;
};

}  // namespace quendrel::testing
