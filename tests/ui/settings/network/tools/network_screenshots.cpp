// Opens the network settings dialog in a 620 x 860 window and saves a picture of it as
// <out>/settings-network-dialog-light.png and <out>/settings-network-dialog-dark.png, and one
// after OK with a port and a range it refuses, <out>/settings-network-dialog-refused.png.

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextStream>

#include "core/state/settings_notifier.h"
#include "dialog_window.h"
#include "fake_firewall.h"
#include "support/screenshot_tool.h"
#include "support/store_fixture.h"
#include "ui/settings/network_settings_form.h"

// A statically linked QML plugin has to be imported by name in the program; otherwise its module
// would not be found at run time.
Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

using quendrel::DialogWindow;

// Returns 0 when all the pictures were saved, 1 when at least one failed, and 2 when a window or
// the form could not be had at all.
int main(int argc, char** argv) {
    // Stays ahead of the application object, because Qt settles matters such as the platform
    // plugin while that object is built.
    quendrel::testing::prepareScreenshots();
    QGuiApplication app(argc, argv);
    const QDir out = quendrel::testing::screenshotFolder(argc, argv);

    // One store serves all the dialogs. None of them completes a save, so a picture does not
    // depend on those taken before it.
    quendrel::testing::StoreFixture store;
    const auto persistence = store.open();
    quendrel::SettingsNotifier settings(*persistence);
    quendrel::testing::FakeFirewall firewall;

    int failures = 0;
    for (const bool dark : {false, true}) {
        DialogWindow w(620, 860, dark);
        if (!w.ok()) return 2;
        quendrel::NetworkSettingsArgs args{.port = 53317,
                                           .multicastGroup = QStringLiteral("224.0.0.167"),
                                           .multicastScan = true,
                                           .scanIpRange = QStringLiteral("192.168.1.1-99"),
                                           .fullNetScan = false};
        auto dialog = w.service().networkSettings(args, settings, firewall);
        if (!w.openedView()) {
            // Counted and passed over, so a failure in light still lets the dark picture be tried.
            ++failures;
            continue;
        }
        // Let the opening transition finish before the picture is taken.
        quendrel::testing::spin(400);
        const QString path =
            out.filePath(QStringLiteral("settings-network-dialog-%1.png")
                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        if (!quendrel::testing::saveWindowPicture(w.window(), path)) {
            ++failures;
            continue;
        }
        w.service().closeAll();
        // The dialog's task should end while its window still exists, since both go out of scope
        // here.
        DialogWindow::waitFor([&] { return dialog.isReady(); });
    }
    {
        DialogWindow w(620, 860, false);
        if (!w.ok()) return 2;
        quendrel::NetworkSettingsArgs args{.port = 53317,
                                           .multicastGroup = QStringLiteral("224.0.0.167"),
                                           .multicastScan = true,
                                           .scanIpRange = std::nullopt,
                                           .fullNetScan = true};
        auto dialog = w.service().networkSettings(args, settings, firewall);
        QObject* view = w.openedView();
        // The form is reached through the view's property; without a view this gives null, and the
        // check below ends the run.
        auto* form =
            view ? view->property("form").value<quendrel::NetworkSettingsForm*>() : nullptr;
        if (!form) return 2;
        quendrel::testing::spin(400);
        // 70000 is above 65535 and the range runs backwards from 99 to 1, so one picture shows
        // both marks.
        view->findChild<QObject*>(QStringLiteral("portField"))->setProperty("text", "70000");
        view->findChild<QObject*>(QStringLiteral("rangeField"))
            ->setProperty("text", QStringLiteral("192.168.0.99-1"));
        form->save();
        // Gives the marks time to appear before the window is captured.
        quendrel::testing::spin(400);
        if (!quendrel::testing::saveWindowPicture(
                w.window(), out.filePath(QStringLiteral("settings-network-dialog-refused.png"))))
            ++failures;
        w.service().closeAll();
        DialogWindow::waitFor([&] { return dialog.isReady(); });
    }
    return failures == 0 ? 0 : 1;
}
