#pragma once

// What the benchmarks of the whole program in its window share: running its event loop until
// something holds, selecting files for a send, and a timer that notes how late the loop let it
// fire.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QCoroTask>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "app/program.h"
#include "core/platform/cross_file_converters.h"
#include "core/state/selected_files_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/state_container.h"
#include "core/util/blocking_wait.h"
#include "support/own_network.h"

namespace quendrel::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Runs the event loop until `done` holds, looking every 10 ms; false when `limitMs` went by
// first. The loop sleeps in between, as the program's own does.
inline bool runUntil(const std::function<bool()>& done, int limitMs = 600'000) {
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    check.start(10);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// The process's resident memory now, in KiB; -1 if it cannot be read.
inline long long residentKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The whole program announces itself and scans: it may only run in a network namespace of its
// own (bench/transfer.sh starts it in one).
inline bool insideOwnNetwork() {
    if (testing::inOwnNetworkNamespace()) return true;
    std::fprintf(stderr,
                 "run this in a network namespace of its own (tests/support/in_netns.sh)\n");
    return false;
}

// Loads the program's window and waits for its server; false, with the reason on standard
// error, when either does not come.
inline bool startedInItsWindow(Program& program) {
    if (!program.load() || !program.window()) {
        std::fprintf(stderr, "the window did not load\n");
        return false;
    }
    StateContainer& container = program.container();
    if (!runUntil([&] { return container.serverProvider().value().has_value(); }, 30'000)) {
        std::fprintf(stderr, "the program's server did not start\n");
        return false;
    }
    return true;
}

// Selects the files as a drop would and shows the Send tab, letting its first frames pass.
inline void selectOnSendTab(StateContainer& container, const QList<QString>& paths) {
    std::function<CrossFile(QString)> converter = &CrossFileConverters::convertDroppedFile;
    blockingWait(container.selectedFilesProvider().addFiles<QString>(paths, converter));
    container.changeTab(HomeTab::send);
    runUntil([] { return false; }, 500);
}

// Runs a send and marks when it has ended.
inline QCoro::Task<> sendAndMark(QCoro::Task<> sending, bool* ended) {
    co_await std::move(sending);
    *ended = true;
}

// The loop's thread's time on a CPU and waiting for one (runnable, not running), in ms, from
// /proc/thread-self/schedstat; zeros where the kernel does not keep it.
struct ThreadTimes {
    double onCpuMs = 0;
    double waitingMs = 0;
    static ThreadTimes now() {
        ThreadTimes times;
        if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
            unsigned long long onCpu = 0, waiting = 0;
            if (std::fscanf(f, "%llu %llu", &onCpu, &waiting) == 2) {
                times.onCpuMs = double(onCpu) / 1e6;
                times.waitingMs = double(waiting) / 1e6;
            }
            std::fclose(f);
        }
        return times;
    }
};

// How late a 5 ms timer fired, each time, while it ran; of the worst wait, also how long the
// loop's thread worked meanwhile and how long it waited for a CPU (a loaded machine's share).
class LatenessProbe {
public:
    LatenessProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            const ThreadTimes times = ThreadTimes::now();
            const double late = std::max(
                0.0, std::chrono::duration<double, std::milli>(now - m_last).count() - intervalMs);
            if (m_late.empty() || late > m_worst) {
                m_worst = late;
                m_worstAt = std::chrono::duration<double>(m_last - m_start).count();
                m_worstOnCpu = times.onCpuMs - m_lastTimes.onCpuMs;
                m_worstWaiting = times.waitingMs - m_lastTimes.waitingMs;
            }
            m_late.push_back(late);
            m_last = now;
            m_lastTimes = times;
        });
    }
    void start() {
        m_late.clear();
        m_last = m_start = Clock::now();
        m_lastTimes = ThreadTimes::now();
        m_timer.start();
    }
    // When the worst wait began, in seconds from the start.
    double worstAt() const { return m_worstAt; }
    // Of the worst wait, the ms the thread ran and the ms it waited for a CPU.
    double worstOnCpu() const { return m_worstOnCpu; }
    double worstWaiting() const { return m_worstWaiting; }
    // Worst, 99th percentile and median, in ms.
    std::array<double, 3> stop() {
        m_timer.stop();
        std::vector<double> sorted = m_late;
        if (sorted.empty()) sorted.push_back(0);
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&](double share) {
            return sorted[std::min(sorted.size() - 1, size_t(share * double(sorted.size())))];
        };
        return {sorted.back(), at(0.99), at(0.5)};
    }

private:
    static constexpr int intervalMs = 5;
    QTimer m_timer;
    Clock::time_point m_start;
    Clock::time_point m_last;
    std::vector<double> m_late;
    ThreadTimes m_lastTimes;
    double m_worst = 0;
    double m_worstAt = 0;
    double m_worstOnCpu = 0;
    double m_worstWaiting = 0;
};

}  // namespace quendrel::bench
