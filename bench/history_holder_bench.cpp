// Adds 10,000 received files to the history one by one, through the holder
// and the store as the server does, and compares the time of the last
// thousand with the first thousand. Both should be about equal.

#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "bench_store.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/state_container.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"

using namespace quendrel;
using Clock = std::chrono::steady_clock;

// Times a growing history in ten equal slices and prints the ratio of the last to the first. Each
// addition is waited for before the next begins, so a slice's time is the sum of its own additions
// and no work overlaps. The store is declared before the container that holds a plain pointer to
// its service, so it is destroyed after it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const int total = argc > 2 ? std::atoi(argv[2]) : 10000;
    bench::BenchStore store(parent, QStringLiteral("history-bench"));
    ContainerOverrides overrides;
    overrides.persistence = store.service.get();
    StateContainer container(overrides);
    ReceiveHistoryNotifier& history = container.receiveHistoryProvider();

    // With 10,000 entries a slice is 1,000; a remainder, such as the last 5 of 10,005, falls in no
    // slice.
    const int slice = total / 10;
    std::vector<double> sliceMs;
    auto start = Clock::now();
    for (int i = 0; i < total; ++i) {
        blockingWait(history.addEntry(QStringLiteral("Phone"), QStringLiteral("IMG_%1.jpg").arg(i),
                                      1000 + i, FileType::image,
                                      QStringLiteral("3f786850e387550fdab836ed7e6dc881de23001b")));
        // The first slice closes at i = 999, and restarting the clock keeps its time out of the
        // next.
        if ((i + 1) % slice == 0) {
            sliceMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            start = Clock::now();
        }
    }
    std::printf("history of %d entries, added one by one (store in %s)\n", total,
                qPrintable(parent));
    for (size_t s = 0; s < sliceMs.size(); ++s) {
        std::printf("  entries %6zu-%6zu: %8.1f ms\n", s * slice + 1, (s + 1) * slice, sliceMs[s]);
    }
    // Slices of 100 ms first and 200 ms last give 2.00.
    std::printf("  last / first:          %8.2f\n", sliceMs.back() / sliceMs.front());
    return 0;
}
