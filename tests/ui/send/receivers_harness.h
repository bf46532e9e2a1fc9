/*
 * Shows the receivers area in a real window for tests. ReceiversHarness builds the container, the
 * view models and a QML engine, hands the view models to the engine as singletons and loads a
 * small window around the area. A test changes state through nearby() or a click, then reads the
 * result from the scene by object name. Members are built from top to bottom and take what they
 * need from those above, so their order matters.
 */
#pragma once

#include <algorithm>
#include <functional>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/view_model_services.h"
#include "core/state/nearby_devices_notifier.h"
#include "i18n/translation_provider.h"
#include "support/event_loop.h"
#include "support/fake_dialog_service.h"
#include "support/quick_items.h"
#include "support/state_fixture.h"
#include "ui/app/app_shell.h"
#include "ui/common/engine_singleton.h"
#include "ui/common/ui_texts.h"
#include "ui/dialogs/qml_dialog_service.h"
#include "ui/home/home_view_model.h"
#include "ui/send/receivers_view_model.h"
#include "ui/send/scan_controller.h"
#include "ui/theme/theme_controller.h"

namespace quendrel::testing {

// The receivers area alone in a window, with the dialog host that pushes the help page, over a
// throwaway container whose transfer hooks count scans.
struct ReceiversHarness {
    // Comes first because the members below take providers from its container; being destroyed
    // last, it outlives them.
    ContainerFixture fx;
    TranslationProvider translations;
    UiTexts texts{translations};
    ThemeController theme{fx.container->settingsProvider(), std::nullopt};
    AppShell shell{[] {}};
    QmlDialogService dialogs;
    FakeDialogService questions;
    HomeViewModel home{homeServices(*fx.container), questions};
    // The callback keeps `this` and reads dialogs when it is called, so the harness must stay at
    // the address where it was built.
    ReceiversViewModel receivers{receiversServices(*fx.container),
                                 [this] { return dialogs.helpPage(); }, &translations};
    ScanController scan{fx.container->nearbyDevicesProvider(), fx.container->transferHooks()};
    // Declared after the objects it exposes, so the engine and its QML items are destroyed before
    // them and no binding reads a dead view model.
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    explicit ReceiversHarness(QSize size = QSize(800, 700)) {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The singletons go in before loadData, because the QML below reads Theme while the window
        // is being created.
        EngineSingleton<UiTexts>::provide(engine, texts);
        EngineSingleton<HomeViewModel>::provide(engine, home);
        EngineSingleton<ThemeController>::provide(engine, theme);
        EngineSingleton<AppShell>::provide(engine, shell);
        EngineSingleton<ReceiversViewModel>::provide(engine, receivers);
        EngineSingleton<ScanController>::provide(engine, scan);
        engine.loadData(QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls.Material
import Quendrel

ApplicationWindow {
    visible: true
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.background: Theme.background
    Material.foreground: Theme.onSurface
    font.capitalization: Font.MixedCase
    ReceiversArea { anchors.fill: parent }
    DialogHost {}
}
)"),
                        QUrl(QStringLiteral("qrc:/quendrel-tests/ReceiversWindow.qml")));
        // The engine owns the window. When the QML does not load there is no root object, value(0)
        // gives null and the constructor stops here.
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        if (!window) return;
        window->resize(size);
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("ReceiversHarness: the window is not shown");
        // The host is made by the QML, so it can be looked up only after the load.
        dialogs.attach(QmlDialogService::findHost(window));
    }

    NearbyDevicesNotifier& nearby() { return fx.container->nearbyDevicesProvider(); }

    QList<QQuickItem*> items(const char* name, QQuickItem* root = nullptr) const {
        return testing::namedItems(window, name, root);
    }
    QList<QQuickItem*> shownItems(const char* name, QQuickItem* root = nullptr) const {
        QList<QQuickItem*> shown;
        for (QQuickItem* i : items(name, root)) {
            // isVisible also takes hidden ancestors into account, but not opacity: a fully faded
            // item still counts as shown.
            if (i->isVisible()) shown << i;
        }
        return shown;
    }
    // Gives null when nothing has that name; with several matches it takes the first, shown or
    // not.
    QQuickItem* item(const char* name) const { return items(name).value(0); }
    bool shown(const char* name) const { return !shownItems(name).isEmpty(); }

    void click(const QQuickItem* item) const {
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item));
    }
    // The titles of the shown tiles below `root`, top to bottom.
    QStringList tileTitles(QQuickItem* root = nullptr) const {
        // Sorted by scene position, since the order in the item tree need not be the order on
        // screen. Tiles at the same height come in no fixed order.
        QList<QQuickItem*> tiles = shownItems("sendTargetTile", root);
        std::sort(tiles.begin(), tiles.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        QStringList titles;
        for (QQuickItem* t : tiles) titles << t->property("titleText").toString();
        return titles;
    }
};

// The fingerprint is derived from the alias ("Desk" gives "fp-Desk"), so two devices meant to be
// different need different aliases.
inline Device nearbyDevice(const QString& ip, const QString& alias, DeviceType type,
                           std::optional<QString> model = std::nullopt) {
    return Device{.ip = ip,
                  .port = 49284,
                  .fingerprint = QStringLiteral("fp-") + alias,
                  .alias = alias,
                  .deviceModel = std::move(model),
                  .deviceType = type};
}

}  // namespace quendrel::testing
