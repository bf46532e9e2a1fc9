// How long adding one entry to the head of a stored history takes, for a
// short and a long history. The diffing store should make both about equal.

#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "bench_store.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"

using namespace quendrel;
using Clock = std::chrono::steady_clock;

namespace {

HistoryEntry entry(int n) {
    return HistoryEntry{.id = QStringLiteral("%1").arg(n, 32, 10, QLatin1Char('0')),
                        .fileName = QStringLiteral("IMG_%1.jpg").arg(n),
                        .fileType = FileType::image,
                        .fileSize = 1000 + n,
                        .timestamp = QDateTime::currentDateTimeUtc(),
                        .fingerprint = QStringLiteral("3f786850e387550fdab836ed7e6dc881de23001b"),
                        .alias = QStringLiteral("Phone")};
}

double microsPerAdd(const QString& parent, int size, int adds) {
    bench::BenchStore store(parent, QStringLiteral("store-bench"));
    PersistenceService* service = store.service.get();

    HistoryList history;
    for (int i = 0; i < size; ++i) history.append(entry(i));
    blockingWait(service->setReceiveHistory(history));

    // Only the store's work is timed: building the caller's new list is not.
    Clock::duration spent{};
    for (int i = 0; i < adds; ++i) {
        history.prepend(entry(size + i));
        const auto start = Clock::now();
        blockingWait(service->setReceiveHistory(history));
        spent += Clock::now() - start;
    }
    return std::chrono::duration<double, std::micro>(spent).count() / adds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const int adds = argc > 2 ? std::atoi(argv[2]) : 200;
    const double small = microsPerAdd(parent, 20, adds);
    const double large = microsPerAdd(parent, 20000, adds);
    std::printf("add one history entry (mean of %d, store in %s)\n", adds, qPrintable(parent));
    std::printf("  list of 20:     %9.1f us\n", small);
    std::printf("  list of 20000:  %9.1f us\n", large);
    std::printf("  ratio:          %9.2f\n", large / small);
    return 0;
}
