// Runs beside a tray host as the program does when started with "/startup", over a throwaway
// store: opens the tray icon's menu with a secondary click and chooses its quit entry with the
// primary button, as a person would. Exits with the program's own exit code (0 after a clean
// quit), or with one of the codes below when it never got that far.

#include <memory>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/view_model_services.h"
#include "support/state_fixture.h"
#include "ui/app/app_lifecycle.h"
#include "ui/app/power_inhibitor.h"
#include "ui/window/window_geometry_service.h"

using namespace quendrel;

namespace {

enum Failure { noTrayHost = 2, windowShown = 3, noTrayIcon = 4, noMenu = 5, stillRunning = 6 };

struct NoInhibitor : PowerInhibitor {
    void take() override {}
    void release() override {}
};

QWidget* trayIconWidget() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0 &&
            widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// Polls `ready` on the event loop, then runs `next`; ends the program with `failure` when
// `ready` never holds.
void when(std::function<bool()> ready, std::function<void()> next, Failure failure) {
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, qApp, [=] {
        if (ready()) {
            poll->deleteLater();
            next();
        } else if ((*waited += poll->interval()) > 15000) {
            poll->deleteLater();
            QCoreApplication::exit(failure);
        }
    });
    poll->start(50);
}

}  // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    testing::ContainerFixture fx;
    WindowGeometryService geometry(*fx.persistence, &WindowGeometryService::screenSizes);
    std::unique_ptr<AppLifecycle> lifecycle;
    QWindow window;

    when(
        &QSystemTrayIcon::isSystemTrayAvailable,
        [&] {
            lifecycle = std::make_unique<AppLifecycle>(lifecycleServices(*fx.container), geometry,
                                                       std::make_unique<NoInhibitor>());
            lifecycle->attachWindow(&window, true);
            if (window.isVisible()) QCoreApplication::exit(windowShown);
            when([] { return trayIconWidget() != nullptr; },
                 [] {
                     QTest::mouseClick(trayIconWidget(), Qt::RightButton);
                     when(
                         [] {
                             return qobject_cast<QMenu*>(QApplication::activePopupWidget()) !=
                                    nullptr;
                         },
                         [] {
                             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                             auto* quit = menu->findChild<QAction*>(QStringLiteral("trayQuit"));
                             if (!quit) {
                                 QCoreApplication::exit(noMenu);
                                 return;
                             }
                             QTest::mouseClick(menu, Qt::LeftButton, {},
                                               menu->actionGeometry(quit).center());
                             QTimer::singleShot(15000, qApp,
                                                [] { QCoreApplication::exit(stillRunning); });
                         },
                         noMenu);
                 },
                 noTrayIcon);
        },
        noTrayHost);
    return app.exec();
}
