// Writes to a settings store as fast as it can, printing the number of each
// write once it has been committed, until it is killed.

#include <cstdio>

#include <QCoreApplication>

#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"

using namespace quendrel;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_writer <folder>\n");
        return 2;
    }
    PersistenceOptions options;
    options.directory = QString::fromLocal8Bit(argv[1]);
    options.makeIdentity = [] { return StoredSecurityContext{"k", "c", "f"}; };
    auto service = blockingWait(PersistenceService::initialize(options));

    HistoryList history;
    for (int i = 0;; ++i) {
        if (i % 10 == 0) {
            history.prepend(HistoryEntry{.id = QString::number(i),
                                         .fileName = QStringLiteral("f%1").arg(i),
                                         .timestamp = QDateTime::currentDateTimeUtc()});
            blockingWait(service->setReceiveHistory(history));
        } else {
            service->store().setInt(QStringLiteral("burst_%1").arg(i), i);
        }
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}
