// Renders the home shell narrow (620 x 860) and wide (1000 x 700), light and
// dark, into PNG files: `home_screenshots <folder>`.

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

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
    };
    const Shot shots[] = {
        {"home-narrow-light", {620, 860}, false},
        {"home-narrow-dark", {620, 860}, true},
        {"home-wide-light", {1000, 700}, false},
        {"home-wide-dark", {1000, 700}, true},
    };
    int failures = 0;
    for (const Shot& shot : shots) {
        testing::HomeHarness harness(shot.size, shot.dark);
        QEventLoop loop;
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
        const QString path = QDir(folder).filePath(QLatin1String(shot.name) + QStringLiteral(".png"));
        if (!harness.window || !harness.window->grabWindow().save(path)) {
            std::fprintf(stderr, "could not save %s\n", qPrintable(path));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
