// The whole program in its window (offscreen) on either side of a transfer between two programs,
// each in a home of its own (the environment's), for bench/window_transfer.sh.
//
//   window_transfer_bench seed HOME N          N received files into the history of HOME's
//                                              store ("-": the environment's store)
//   window_transfer_bench receive DIR SESSIONS  serves until SESSIONS sessions ended
//   window_transfer_bench send IP:PORT DIR FOLDER
//                                              sends every file of FOLDER in one session
//
// The two pair through files in DIR: the receiver writes "receiver" (its fingerprint), the
// sender "sender" (its own), the receiver then "paired", and each lists the other as a paired
// device. Each side prints, per session, the files, the time from the offer until the session
// ended, its own CPU time meanwhile and how late its event loop answered a 5 ms timer at worst:
//   session files=N ms=T cpu_ms=C worst_ms=W p99_ms=P worst_at_s=A worst_on_cpu_ms=R
//   worst_waiting_ms=Q
// (A: when the worst wait began, in seconds from the offer; R and Q: how long, meanwhile, the
// loop's thread ran and waited for a CPU)
// (the receiver's N: how much its history grew, so 0 for names it already lists)
// Both listen on 127.0.0.1 (the sender on 127.0.0.2) and announce themselves: run them in a
// network namespace of their own, as the script does.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/program.h"
#include "core/platform/cross_file_converters.h"
#include "core/state/favorites_notifier.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/selected_files_notifier.h"
#include "core/state/send_notifier.h"
#include "core/state/send_tab_vm.h"
#include "core/state/server_notifier.h"
#include "core/state/state_container.h"
#include "core/state/transfer_hooks.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "window_bench.h"

#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

using namespace quendrel;
using namespace quendrel::bench;

namespace {

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

QString readWhenThere(const QString& path) {
    QString text;
    runUntil(
        [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) return false;
            text = QString::fromUtf8(file.readAll()).trimmed();
            return !text.isEmpty();
        },
        120'000);
    return text;
}

void writeAtomically(const QString& path, const QString& text) {
    QFile file(path + QStringLiteral(".part"));
    if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
    file.close();
    QFile::rename(path + QStringLiteral(".part"), path);
}

void printSession(int files, double ms, double cpu, const std::array<double, 3>& late,
                  const LatenessProbe& probe) {
    std::printf(
        "session files=%d ms=%.0f cpu_ms=%.0f worst_ms=%.1f p99_ms=%.1f worst_at_s=%.2f "
        "worst_on_cpu_ms=%.1f worst_waiting_ms=%.1f\n",
        files, ms, cpu, late[0], late[1], probe.worstAt(), probe.worstOnCpu(),
        probe.worstWaiting());
    std::fflush(stdout);
}

int seed(const char* home, int count) {
    PersistenceOptions options;
    if (std::strcmp(home, "-") != 0) options.directory = QString::fromLocal8Bit(home);
    auto persistence = blockingWait(PersistenceService::initialize(options));
    HistoryList history = persistence->getReceiveHistory();
    const QDateTime when = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < count; ++i) {
        history.append(HistoryEntry{
            .id = QStringLiteral("seed-%1").arg(i),
            .fileName = QStringLiteral("old%1.bin").arg(i, 6, 10, QChar(u'0')),
            .fileType = FileType::other,
            .fileSize = 1024,
            .timestamp = when.addMSecs(-i),
            .fingerprint = QStringLiteral("seeded-sender"),
            .alias = QStringLiteral("Seeded"),
            .unread = i % 2 == 0,
        });
    }
    blockingWait(persistence->setReceiveHistory(history));
    return 0;
}

int receive(const QString& dir, int sessions) {
    auto persistence = blockingWait(PersistenceService::initialize());
    Program program(*persistence, QStringList(),
                    TransferNetworkOptions{.bindAddress = QHostAddress(QHostAddress::LocalHost)});
    if (!startedInItsWindow(program)) return 1;
    StateContainer& container = program.container();
    // What the history costs in memory, against a receiver with an empty one: after the window
    // showed it, before any session.
    container.changeTab(HomeTab::inbox);
    runUntil([] { return false; }, 1000);
    container.changeTab(HomeTab::send);
    runUntil([] { return false; }, 500);
    std::printf("history=%lld rss_kib=%lld\n",
                static_cast<long long>(container.receiveHistoryProvider().value().size()),
                residentKib());
    std::printf("listening on 127.0.0.1:%d\n", container.serverProvider().value()->port);
    std::fflush(stdout);
    writeAtomically(dir + QStringLiteral("/receiver"),
                    container.securityProvider().value().certificateHash);
    const QString sender = readWhenThere(dir + QStringLiteral("/sender"));
    if (sender.isEmpty()) return 1;
    blockingWait(container.favoritesProvider().dispatch(
        AddFavoriteAction{FavoriteDevice{.id = QStringLiteral("sender-here"),
                                         .fingerprint = sender,
                                         .ip = QStringLiteral("127.0.0.2"),
                                         .alias = QStringLiteral("Sender"),
                                         .pairId = QStringLiteral("receiver-there")}}));
    writeAtomically(dir + QStringLiteral("/paired"), QStringLiteral("yes"));

    const auto receiving = [&] { return container.serverProvider().value()->session.has_value(); };
    for (int s = 0; s < sessions; ++s) {
        if (!runUntil(receiving)) {
            std::fprintf(stderr, "no session came within 600 s\n");
            return 1;
        }
        const qsizetype before = container.receiveHistoryProvider().value().size();
        LatenessProbe probe;
        probe.start();
        const double cpuBefore = cpuMs();
        const auto start = Clock::now();
        runUntil([&] { return !receiving(); }, 3'600'000);
        const double ms = msSince(start);
        // What the window does with the session's last files comes just after it closed.
        runUntil([] { return false; }, 300);
        const double cpu = cpuMs() - cpuBefore;
        const auto late = probe.stop();
        const qsizetype after = container.receiveHistoryProvider().value().size();
        printSession(static_cast<int>(after - before), ms, cpu, late, probe);
    }
    return 0;
}

int send(const QString& address, const QString& dir, const QString& folder) {
    const QStringList parts = address.split(u':');
    if (parts.size() != 2) return 64;
    QList<QString> paths;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        paths << info.absoluteFilePath();

    auto persistence = blockingWait(PersistenceService::initialize());
    Program program(
        *persistence, QStringList(),
        TransferNetworkOptions{.bindAddress = QHostAddress(QStringLiteral("127.0.0.2"))});
    if (!startedInItsWindow(program)) return 1;
    StateContainer& container = program.container();
    std::printf("listening on 127.0.0.2:%d\n", container.serverProvider().value()->port);
    std::fflush(stdout);
    const std::optional<Device> receiver =
        blockingWait(container.transferHooks().requestDeviceInfo(parts[0], parts[1].toInt()));
    if (!receiver) {
        std::fprintf(stderr, "the receiver did not answer\n");
        return 1;
    }
    container.nearbyDevicesProvider().registerDevice(*receiver);
    const bool paired = std::any_of(
        container.favoritesProvider().value().cbegin(),
        container.favoritesProvider().value().cend(),
        [&](const FavoriteDevice& f) { return f.fingerprint == receiver->fingerprint; });
    if (!paired) {
        blockingWait(container.favoritesProvider().dispatch(
            AddFavoriteAction{FavoriteDevice{.id = QStringLiteral("receiver-there"),
                                             .fingerprint = receiver->fingerprint,
                                             .ip = parts[0],
                                             .port = parts[1].toInt(),
                                             .alias = receiver->alias,
                                             .pairId = QStringLiteral("sender-here")}}));
    }
    writeAtomically(dir + QStringLiteral("/sender"),
                    container.securityProvider().value().certificateHash);
    if (readWhenThere(dir + QStringLiteral("/paired")).isEmpty()) return 1;

    selectOnSendTab(container, paths);

    LatenessProbe probe;
    probe.start();
    const double cpuBefore = cpuMs();
    const auto start = Clock::now();
    bool ended = false;
    QCoro::Task<> sending =
        sendAndMark(container.sendTabVmProvider().value().onSend(*receiver), &ended);
    runUntil([&] { return ended; }, 3'600'000);
    const double ms = msSince(start);
    const double cpu = cpuMs() - cpuBefore;
    const auto late = probe.stop();
    printSession(static_cast<int>(paths.size()), ms, cpu, late, probe);
    return ended ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "seed") == 0) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Quendrel"));
        return seed(argv[2], std::atoi(argv[3]));
    }
    if (!insideOwnNetwork()) return 64;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "receive") == 0)
        return receive(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc >= 5 && std::strcmp(argv[1], "send") == 0)
        return send(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                    QString::fromLocal8Bit(argv[4]));
    std::fprintf(stderr,
                 "usage: window_transfer_bench seed HOME N | receive DIR SESSIONS | send IP:PORT "
                 "DIR FOLDER\n");
    return 64;
}
