// Drops N files (10,000 by default) on the home window (offscreen) and prints how long it takes
// until the Send tab's strip holds them all and the frame that shows them is drawn, and how
// late the event loop answered a 5 ms timer meanwhile.

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "support/home_harness.h"
#include "ui/send/selected_files_model.h"

#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

using namespace quendrel;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Runs the event loop until `done` holds, then until the window has drawn a frame after that;
// false when 120 s went by first.
bool runUntilShown(QQuickWindow* window, const std::function<bool()>& done) {
    const auto start = Clock::now();
    while (!done()) {
        if (msSince(start) > 120'000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    window->requestUpdate();
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

// How late a 5 ms timer fired, at worst, while it ran.
class LatenessProbe {
public:
    LatenessProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            const double gap = std::chrono::duration<double, std::milli>(now - m_last).count();
            m_worstMs = std::max(m_worstMs, gap - intervalMs);
            m_last = now;
        });
    }
    void start() {
        m_last = Clock::now();
        m_worstMs = 0;
        m_timer.start();
    }
    double stop() {
        m_timer.stop();
        return m_worstMs;
    }

private:
    static constexpr int intervalMs = 5;
    QTimer m_timer;
    Clock::time_point m_last;
    double m_worstMs = 0;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int total = argc > 1 ? std::atoi(argv[1]) : 10'000;

    QTemporaryDir folder;
    QList<QUrl> urls;
    urls.reserve(total);
    for (int i = 0; i < total; ++i) {
        const QString path = folder.filePath(QStringLiteral("photo-%1.jpg").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("x", 1) != 1) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        urls << QUrl::fromLocalFile(path);
    }

    testing::HomeHarness h(QSize(1000, 860));
    if (!h.window || !runUntilShown(h.window, [] { return true; })) {
        std::fprintf(stderr, "the window did not load\n");
        return 1;
    }

    LatenessProbe probe;
    probe.start();
    const auto start = Clock::now();
    h.home.filesDropped(urls);
    const bool shown =
        runUntilShown(h.window, [&] { return h.sendTab.files()->rowCount() >= total; });
    const double shownMs = msSince(start);
    const double worstMs = probe.stop();
    if (!shown) {
        std::fprintf(stderr, "the strip did not show the %d files within 120 s\n", total);
        return 1;
    }
    std::printf("%d files dropped on the window\n", total);
    std::printf("  in the strip, on screen:   %8.1f ms\n", shownMs);
    std::printf("  event loop, worst late:    %8.1f ms\n", worstMs);
    return 0;
}
