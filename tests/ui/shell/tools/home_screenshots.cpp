// Renders the home shell narrow (620 x 860) and wide (1000 x 700), light and
// dark, with the drawer open and in a right-to-left locale, into PNG files:
// `home_screenshots <folder>`.

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include "locale_settings.h"
#include "support/event_loop.h"
#include "ui/shell/home_harness.h"

using namespace quendrel;

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    struct Shot {
        const char* name;
        QSize size;
        bool dark;
        bool drawer = false;
        AppLocale locale = AppLocale::en;
    };
    const Shot shots[] = {
        {"home-narrow-light", {620, 860}, false},
        {"home-narrow-dark", {620, 860}, true},
        {"home-wide-light", {1000, 700}, false},
        {"home-wide-dark", {1000, 700}, true},
        {"home-narrow-light-drawer", {620, 860}, false, true},
        {"home-narrow-dark-drawer", {620, 860}, true, true},
        {"home-wide-light-arabic", {1000, 700}, false, false, AppLocale::ar},
        {"home-narrow-dark-arabic-drawer", {620, 860}, true, true, AppLocale::ar},
    };
    int failures = 0;
    for (const Shot& shot : shots) {
        applyLocale(shot.locale);
        testing::HomeHarness harness(shot.size, shot.dark);
        if (shot.drawer && harness.window) {
            if (QObject* drawer = harness.object("drawer"))
                QMetaObject::invokeMethod(drawer, "open");
        }
        quendrel::testing::spin(400);
        const QString path =
            QDir(folder).filePath(QLatin1String(shot.name) + QStringLiteral(".png"));
        if (!harness.window || !harness.window->grabWindow().save(path)) {
            std::fprintf(stderr, "could not save %s\n", qPrintable(path));
            ++failures;
        }
    }
    applyLocale(AppLocale::en);
    return failures == 0 ? 0 : 1;
}
