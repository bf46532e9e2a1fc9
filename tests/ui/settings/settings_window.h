#pragma once

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/view_model_services.h"
#include "core/util/detached.h"
#include "i18n/translation_provider.h"
#include "settings_fixture.h"
#include "support/event_loop.h"
#include "support/quick_items.h"
#include "ui/dialogs/dialog_window.h"
#include "ui/dialogs/qml_dialog_service.h"
#include "ui/settings/settings_page_view_model.h"

namespace quendrel::testing {

// A window with the app's theme over a test container's settings and a dialog host, on which the
// settings page and its dialogs open as the program opens them. Shared by the window tests and
// the screenshot tool.
class SettingsWindow {
public:
    explicit SettingsWindow(int width = 1000, int height = 760, bool dark = false)
        : m_dialogs(&m_fixture.settings(), width, height, dark) {}

    bool ok() const { return m_dialogs.ok(); }
    QQuickWindow* window() const { return m_dialogs.window(); }
    QmlDialogService& service() { return m_dialogs.service(); }
    SettingsFixture& fixture() { return m_fixture; }
    const ThemeController& theme() const { return m_dialogs.theme(); }
    SettingsPageViewModel* vm() const { return m_vm; }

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
        m_vm = new SettingsPageViewModel(settingsPageServices(*m_fixture.container), m_service,
                                         hooks(std::move(extra)), &m_translations, &m_service);
        startDetached(m_vm, showPage(m_service, m_vm), QStringLiteral("Test"),
                      QStringLiteral("Showing the settings page"));
        QObject* view = openedView();
        return view && view->objectName() == QLatin1String("settingsPage") ? view : nullptr;
    }

    // The view opened last on the host, once its opening transition is over.
    QObject* openedView() const { return m_dialogs.openedView(); }

    QQuickItem* host() const { return m_dialogs.host(); }

    // The one item of that name, on the page or in a dialog; null when there is none.
    QQuickItem* item(const char* name) const {
        const QList<QQuickItem*> found = namedItems(window(), name);
        return found.size() == 1 ? found.first() : nullptr;
    }

    void click(QQuickItem* target) const {
        QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(target));
    }

    static QCoro::Task<> showPage(QmlDialogService& service, QPointer<SettingsPageViewModel> vm) {
        auto showing = service.settingsPage(vm);
        co_await std::move(showing);
    }

private:
    SettingsFixture m_fixture;
    TranslationProvider m_translations;
    DialogWindow m_dialogs;
    QmlDialogService& m_service = m_dialogs.service();
    QPointer<SettingsPageViewModel> m_vm;
};

}  // namespace quendrel::testing
