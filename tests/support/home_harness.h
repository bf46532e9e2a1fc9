#pragma once

#include <memory>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/view_model_services.h"
#include "core/platform/dialog_service.h"
#include "i18n/translation_provider.h"
#include "support/event_loop.h"
#include "support/fake_dialog_service.h"
#include "support/gate.h"
#include "support/quick_items.h"
#include "support/state_fixture.h"
#include "ui/about/about_page_view_model.h"
#include "ui/app/app_shell.h"
#include "ui/common/engine_singleton.h"
#include "ui/common/thumbnail_provider.h"
#include "ui/common/ui_texts.h"
#include "ui/devices/devices_tab_view_model.h"
#include "ui/dialogs/qml_dialog_service.h"
#include "ui/home/home_view_model.h"
#include "ui/inbox/inbox_tab_view_model.h"
#include "ui/send/receivers_view_model.h"
#include "ui/send/scan_controller.h"
#include "ui/send/send_tab_view_model.h"
#include "ui/theme/theme_controller.h"

namespace quendrel::testing {

// The home shell in a window of its own, over a throwaway container.
struct HomeHarness {
    ContainerFixture fx;
    FakeDialogService dialogs;
    TranslationProvider translations;
    HomeViewModel home{homeServices(*fx.container), dialogs};
    UiTexts texts{translations};
    SendTabViewModel sendTab{sendTabServices(*fx.container), dialogs, translations};
    std::shared_ptr<ThumbnailCache> thumbnails = std::make_shared<ThumbnailCache>();
    ThemeController theme{fx.container->settingsProvider(), std::nullopt};
    int quits = 0;
    AppShell shell{[this] { ++quits; }};
    // The Devices tab opens its dialogs on the window's own dialog host.
    QmlDialogService tabDialogs;
    DevicesTabViewModel devices{devicesServices(*fx.container), tabDialogs};
    InboxTabViewModel inbox{inboxServices(*fx.container), dialogs, &translations};
    int helpPagesOpened = 0;
    ReceiversViewModel receivers{receiversServices(*fx.container), [this] { return openHelp(); },
                                 &translations};
    ScanController scan{fx.container->nearbyDevicesProvider(), fx.container->transferHooks()};
    // The about page's version: `knownVersion` once `versionGate` (when set) opens. Addresses
    // it opens are recorded, not opened.
    Gate* versionGate = nullptr;
    std::optional<QString> knownVersion = QStringLiteral("1.2.3");
    QList<QUrl> openedUrls;
    AboutPageViewModel about{[this] { return readVersion(); }, &translations,
                             [this](const QUrl& url) { openedUrls << url; }};
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    explicit HomeHarness(QSize size, bool dark = false) {
        theme.setSystemDark(dark);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        EngineSingleton<HomeViewModel>::provide(engine, home);
        EngineSingleton<UiTexts>::provide(engine, texts);
        EngineSingleton<ThemeController>::provide(engine, theme);
        EngineSingleton<AppShell>::provide(engine, shell);
        EngineSingleton<DevicesTabViewModel>::provide(engine, devices);
        EngineSingleton<InboxTabViewModel>::provide(engine, inbox);
        EngineSingleton<SendTabViewModel>::provide(engine, sendTab);
        engine.addImageProvider(QLatin1String(ThumbnailProvider::providerId),
                                new ThumbnailProvider(thumbnails));
        EngineSingleton<ReceiversViewModel>::provide(engine, receivers);
        EngineSingleton<ScanController>::provide(engine, scan);
        EngineSingleton<AboutPageViewModel>::provide(engine, about);
        home.setAboutPageOpener([this] { return tabDialogs.aboutPage(); });
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quendrel/qml/Main.qml")));
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        if (window) {
            tabDialogs.attach(QmlDialogService::findHost(window));
            window->resize(size);
            window->show();
        }
    }

    QCoro::Task<std::optional<QString>> readVersion() {
        if (versionGate) co_await *versionGate;
        std::optional<QString> version = knownVersion;
        co_return version;
    }

    QCoro::Task<> openHelp() {
        ++helpPagesOpened;
        co_return;
    }

    QQuickItem* item(const char* name) const {
        return window ? window->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    }
    QList<QQuickItem*> items(const char* name, QQuickItem* root = nullptr) const {
        return testing::namedItems(window, name, root);
    }
    // The first shown item of that name below `root`, or null.
    QQuickItem* shownItem(const char* name, QQuickItem* root = nullptr) const {
        for (QQuickItem* i : items(name, root)) {
            if (i->isVisible()) return i;
        }
        return nullptr;
    }
    QObject* object(const char* name) const {
        return window ? window->findChild<QObject*>(QLatin1String(name)) : nullptr;
    }

    // A real press and release at the item's centre.
    void click(const QQuickItem* item) const {
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item));
    }
    // Keys reach the window's items only once it is active.
    bool activate() const {
        if (!window) return false;
        window->requestActivate();
        return QTest::qWaitForWindowActive(window);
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

    // The view the window's dialog host opened last, or null.
    QObject* lastView() const {
        return tabDialogs.host() ? tabDialogs.host()->property("lastView").value<QObject*>()
                                 : nullptr;
    }
    // The view of that name opened last, once it is fully open; null when it does not open.
    QObject* openedView(const char* name) const {
        QObject* view = nullptr;
        waitUntil([&] {
            view = lastView();
            return view && view->objectName() == QLatin1String(name) &&
                   view->property("opened").toBool();
        });
        return view && view->objectName() == QLatin1String(name) ? view : nullptr;
    }
    // The item of that name inside the view, or null.
    static QQuickItem* part(QObject* view, const char* name) {
        return view ? view->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    }
    // The shown items of that name in the view. Rows made by a repeater are found through the
    // drawn tree, not as children.
    QList<QQuickItem*> shownParts(QObject* view, const char* name) const {
        QList<QQuickItem*> found;
        auto* content = view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
        if (!content) return found;
        for (QQuickItem* i : items(name, content)) {
            if (i->isVisible()) found << i;
        }
        return found;
    }
};

}  // namespace quendrel::testing
