// How long the program takes from its process's start to its window's first frame, and a bare
// Qt Quick Controls Material window for comparison, for bench/startup.sh.
//
//   startup_bench program    the whole program, in the store of the environment's home
//   startup_bench bare       an ApplicationWindow with the Material style and one label
//
// Prints "first frame after N ms" and ends; the program also prints when it made the
// application, opened the store, made its parts and loaded the interface. The program announces
// itself: run it in a network namespace of its own, as the script does.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include "app/program.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "window_bench.h"

#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

using namespace quendrel;

namespace {

// Milliseconds since this process started, as the kernel counts both.
double msSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis; the start time is the 22nd field.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

int reportFirstFrame(QQuickWindow* window) {
    if (!window) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        std::printf("first frame after %.0f ms\n", msSinceProcessStart());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(120'000, [] { QCoreApplication::exit(1); });
    window->requestUpdate();
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    const bool program = argc > 1 && std::strcmp(argv[1], "program") == 0;
    if (program && !bench::insideOwnNetwork()) return 64;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quendrel"));
    if (!program) {
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        QQmlApplicationEngine engine;
        engine.loadData(QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls.Material
ApplicationWindow {
    width: 620
    height: 860
    visible: true
    Material.theme: Material.Light
    Label { anchors.centerIn: parent; text: "Bare" }
})"));
        return reportFirstFrame(qobject_cast<QQuickWindow*>(engine.rootObjects().value(0)));
    }
    // Where the time goes before the first frame, for a look at what to cut next.
    const auto step = [](const char* what) {
        std::printf("%s after %.0f ms\n", what, msSinceProcessStart());
    };
    step("application made");
    PersistenceOptions options;
    options.historyOnFirstUse = true;  // as the program's own start
    auto persistence = blockingWait(PersistenceService::initialize(options));
    step("store opened");
    Program whole(*persistence, QStringList());
    step("program made");
    if (!whole.load()) return 1;
    step("interface loaded");
    return reportFirstFrame(whole.window());
}
