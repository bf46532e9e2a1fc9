// What the received-files history costs in memory, for bench/history_memory.sh: the program with
// the store of the environment's home, once loaded, prints its resident memory as it stands and
// after giving the allocator's free pages back (malloc_trim):
//   history=N rss_kib=R trimmed_kib=T
//
//   history_memory_bench seed N    N received files, from three senders, into the history
//   history_memory_bench core      the state container alone (the headless core)
//   history_memory_bench window    the whole program in its window (offscreen), the Inbox shown
//
// The window announces itself: run it in a network namespace of its own, as the script does.

#include <cstdio>
#include <cstring>

#include <malloc.h>

#include <QApplication>
#include <QFile>

#include "app/program.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/state_container.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "core/util/uuid.h"
#include "ui/inbox/inbox_entries_model.h"
#include "ui/inbox/inbox_tab_view_model.h"
#include "window_bench.h"

#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

using namespace quendrel;
using namespace quendrel::bench;

namespace {

void printMemory(qsizetype entries) {
    // Whatever is still queued (deferred deletions, a frame) goes first.
    runUntil([] { return false; }, 1000);
    const long long rss = residentKib();
    malloc_trim(0);
    std::printf("history=%lld rss_kib=%lld trimmed_kib=%lld\n", static_cast<long long>(entries),
                rss, residentKib());
    std::fflush(stdout);
}

// Names, sizes and senders as a person's history has them: camera pictures, documents, a few
// devices with their full fingerprints.
int seed(int count) {
    auto persistence = blockingWait(PersistenceService::initialize());
    HistoryList history = persistence->getReceiveHistory();
    const QString senders[][2] = {
        {QStringLiteral("Phone"), QString(64, u'a')},
        {QStringLiteral("Laptop of Sam"), QString(64, u'b')},
        {QStringLiteral("Tablet"), QString(64, u'c')},
    };
    const QDateTime when = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < count; ++i) {
        const bool picture = i % 3 != 2;
        const auto& sender = senders[i % 3];
        history.append(HistoryEntry{
            .id = randomUuid(),
            .fileName = picture ? QStringLiteral("IMG_20260101_%1.jpg").arg(i, 6, 10, QChar(u'0'))
                                : QStringLiteral("report %1.pdf").arg(i),
            .fileType = picture ? FileType::image : FileType::pdf,
            .fileSize = 100'000 + i,
            .timestamp = when.addSecs(-i),
            .fingerprint = sender[1],
            .alias = sender[0],
            .unread = i % 2 == 0,
        });
    }
    blockingWait(persistence->setReceiveHistory(history));
    return 0;
}

int core() {
    auto persistence = blockingWait(PersistenceService::initialize());
    ContainerOverrides overrides;
    overrides.persistence = persistence.get();
    overrides.deviceRawInfo = DeviceInfo{.deviceType = DeviceType::linux, .deviceModel = "Bench"};
    overrides.dynamicColors = std::optional<DynamicColors>{};
    StateContainer container(overrides);
    printMemory(container.receiveHistoryProvider().value().size());
    return 0;
}

int window() {
    PersistenceOptions options;
    options.historyOnFirstUse = true;  // as the program's own start
    auto persistence = blockingWait(PersistenceService::initialize(options));
    Program program(*persistence, QStringList(),
                    TransferNetworkOptions{.bindAddress = QHostAddress(QHostAddress::LocalHost)});
    if (!startedInItsWindow(program)) return 1;
    StateContainer& container = program.container();
    container.changeTab(HomeTab::inbox);
    const qsizetype entries = container.receiveHistoryProvider().value().size();
    InboxTabViewModel& inbox = program.inbox();
    if (!runUntil([&] { return inbox.entries()->count() == entries && !inbox.changesPending(); },
                  120'000)) {
        std::fprintf(stderr, "the Inbox did not show the history\n");
        return 1;
    }
    printMemory(entries);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "seed") == 0 && argc > 2) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Quendrel"));
        return seed(std::atoi(argv[2]));
    }
    if (std::strcmp(mode, "core") == 0) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Quendrel"));
        return core();
    }
    if (std::strcmp(mode, "window") == 0) {
        if (!insideOwnNetwork()) return 64;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Quendrel"));
        return window();
    }
    std::fprintf(stderr, "usage: history_memory_bench seed N | core | window\n");
    return 64;
}
