// Opens each dialog, sheet and snack bar in a 620 x 860 window and saves a picture of it as
// <out>/dialog-<name>.png in the light theme and <out>/dialog-<name>-dark.png in the dark one;
// the full pages go to <out>/<name>.png and <out>/<name>-dark.png, in the sizes listed.

#include <functional>

#include <QtQml/qqmlextensionplugin.h>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTextStream>

#include "dialog_window.h"
#include "support/screenshot_tool.h"

// Pulls in the statically linked QML plugin. Nothing else here refers to it, so without this line
// the linker could drop it and its QML types would not be found.
Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

using quendrel::DialogWindow;

namespace {

// One dialog picture. `open` starts the dialog on a new window; `prepare` then adjusts the opened
// view and may be empty, in which case it is skipped.
struct Shot {
    const char* name;
    std::function<void(DialogWindow&)> open;
    std::function<void(QObject* view)> prepare;
};

// One full-page picture. Unlike a Shot it carries its own window size, because the same page is
// taken at several sizes to show its different layouts.
struct PageShot {
    const char* name;
    QSize size;
    std::function<void(DialogWindow&)> open;
};

// Fixed sample values keep the pictures the same from run to run. Each call returns a new object,
// so a caller can alter its copy without touching the other pages.
quendrel::FavoriteDevice pairingPhone() {
    return quendrel::FavoriteDevice{
        .id = QStringLiteral("3f2c1a00e5a611eebd5a0242ac120002"),
        .fingerprint = QStringLiteral("fp"),
        .ip = QStringLiteral("192.168.1.23"),
        .port = 53317,
        .alias = QStringLiteral("Pixel 7"),
        .deviceType = quendrel::DeviceType::android,
        .deviceModel = QStringLiteral("Pixel"),
        .pairId = QStringLiteral("p"),
    };
}

bool save(DialogWindow& w, const QDir& out, const QString& file) {
    // Let the opening transitions finish before the picture is taken.
    quendrel::testing::spin(400);
    const QString path = out.filePath(file + QStringLiteral(".png"));
    if (!quendrel::testing::saveWindowPicture(w.window(), path)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Kept ahead of the application object, since Qt settles its platform while that object is
    // constructed.
    quendrel::testing::prepareScreenshots();
    QGuiApplication app(argc, argv);
    const QDir out = quendrel::testing::screenshotFolder(argc, argv);

    // The coroutines are left waiting: each window, and with it its open view, is thrown away.
    const Shot shots[] = {
        {"confirm",
         [](DialogWindow& w) {
             (void)w.service().confirm(QStringLiteral("Delete \"Pixel 7\"?"),
                                       QStringLiteral("This action cannot be undone."));
         },
         {}},
        {"overwrite-files",
         [](DialogWindow& w) {
             (void)w.service().overwriteFiles(
                 QStringLiteral("holiday-001.jpg\nholiday-002.jpg\nnotes.txt"));
         },
         {}},
        {"text-input",
         [](DialogWindow& w) {
             (void)w.service().textInput(QStringLiteral("Device name"),
                                         QStringLiteral("Living room PC"));
         },
         {}},
        {"pin",
         [](DialogWindow& w) {
             (void)w.service().pin(QStringLiteral("Pixel 7 is locked"), false, true);
         },
         [](QObject* view) {
             // Fills in the field so that the picture shows typed digits. If no child has this
             // object name the view is left as it is, and the picture is still taken.
             if (auto* field = view->findChild<QObject*>(QStringLiteral("pinField")))
                 field->setProperty("text", QStringLiteral("4711"));
         }},
        {"pin-error",
         [](DialogWindow& w) {
             (void)w.service().pin(QStringLiteral("Incorrect password. Try again!"), true, false);
         },
         [](QObject* view) {
             if (auto* field = view->findChild<QObject*>(QStringLiteral("pinField")))
                 field->setProperty("text", QStringLiteral("open sesame"));
             // Set after the text, so that the picture shows the view in this state with the text
             // already in place.
             view->setProperty("shown", true);
         }},
        {"single-action",
         [](DialogWindow& w) {
             (void)w.service().singleActionSheet(
                 QStringLiteral("Pair with Pixel 7?"),
                 QStringLiteral("As soon as your pairing request is approved, you will be able "
                                "to upload files to this device."),
                 QStringLiteral("Send Pairing Request"), false);
         },
         {}},
        {"single-action-warning",
         [](DialogWindow& w) {
             (void)w.service().singleActionSheet(
                 QStringLiteral("Server Failure"),
                 QStringLiteral("The server could not be started. Check the port."),
                 QStringLiteral("Restart Server"), true);
         },
         {}},
        {"upload-summary",
         [](DialogWindow& w) {
             (void)w.service().uploadSummary(QStringLiteral("Pixel 7"), 3, 2, 10485760, 4000);
         },
         {}},
        {"snack-bar-info",
         [](DialogWindow& w) {
             w.service().showInfoSnackBar(
                 QStringLiteral("Uploaded 3 files to Pixel 7"),
                 quendrel::DialogService::SnackBarAction{QStringLiteral("Add files"), [] {}});
         },
         {}},
        {"snack-bar-error",
         [](DialogWindow& w) {
             w.service().showErrorSnackBar(QStringLiteral("Address already in use (port 53317)"));
         },
         {}},
    };

    // Counted over both loops, so that one missing picture does not keep the rest from being made.
    int failures = 0;
    for (const bool dark : {false, true}) {
        for (const auto& shot : shots) {
            // A new window for each picture keeps an earlier dialog from showing behind a later
            // one. It lives until the end of the loop body, which is after the picture is saved.
            DialogWindow w(620, 860, dark);
            // A window that cannot be set up ends the run at once with code 2, apart from the 1
            // used for missing pictures.
            if (!w.ok()) return 2;
            shot.open(w);
            // The name prefix decides where the view is looked up, so a snack bar entry must keep
            // a name that starts with "snack"; any other name is looked up as a dialog.
            QObject* view = QString::fromLatin1(shot.name).startsWith(QLatin1String("snack"))
                                ? w.snackBar()
                                : w.openedView();
            // Without a view there is nothing to prepare or save, so the shot counts as failed and
            // the run goes on.
            if (!view) {
                ++failures;
                continue;
            }
            if (shot.prepare) shot.prepare(view);
            // The "pin" shot in the dark theme, for example, ends up as dialog-pin-dark.png.
            const QString name =
                QLatin1String(shot.name) + (dark ? QStringLiteral("-dark") : QString());
            if (!save(w, out, QStringLiteral("dialog-") + name)) ++failures;
        }
    }

    const PageShot pages[] = {
        {"pairing-request",
         {620, 860},
         [](DialogWindow& w) { (void)w.service().pairingRequest(pairingPhone()); }},
        {"pairing-request-compact",
         {620, 560},
         [](DialogWindow& w) { (void)w.service().pairingRequest(pairingPhone()); }},
        {"pairing-request-wide",
         {1200, 800},
         [](DialogWindow& w) { (void)w.service().pairingRequest(pairingPhone()); }},
        {"pairing-request-editor",
         {620, 860},
         [](DialogWindow& w) {
             (void)w.service().pairingRequest(pairingPhone());
             // The result is dropped: the call stands between the two opens, so that the request
             // page is looked up before the editor is asked for.
             w.openedView();
             // Differs from the phone on the page in its edited alias and overwrite choice, so the
             // editor is pictured with changed values.
             quendrel::FavoriteDevice edited = pairingPhone();
             edited.editedAlias = QStringLiteral("Kitchen tablet");
             edited.allowOverwrite = false;
             (void)w.service().editPairedDevice(edited);
         }},
    };
    for (const bool dark : {false, true}) {
        for (const auto& page : pages) {
            DialogWindow w(page.size.width(), page.size.height(), dark);
            if (!w.ok()) return 2;
            page.open(w);
            // Pages need no preparation, so the view is only checked for being there.
            if (!w.openedView()) {
                ++failures;
                continue;
            }
            const QString name =
                QLatin1String(page.name) + (dark ? QStringLiteral("-dark") : QString());
            // Saved without the "dialog-" prefix, which keeps page names apart from the dialog
            // names above.
            if (!save(w, out, name)) ++failures;
        }
    }
    // Returns 0 only when every picture in both loops was written.
    return failures == 0 ? 0 : 1;
}
