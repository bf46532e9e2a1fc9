// The whole program in its window (offscreen) sends N files (10,000 by default) to a receiver
// that is already serving, and prints how late its event loop answered a 5 ms timer while they
// went: worst, 99th percentile and median. The files go the way a tap on the receiver's tile
// sends them, with the tile shown and its progress bar filling.
//
//   send_window_bench IP:PORT [N]
//
// It pairs with the receiver first (which must approve by itself), so the receiver's home must
// be fresh. It listens on 127.0.0.1 and announces itself: run it in a network namespace of its
// own, as bench/transfer.sh does.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "app/program.h"
#include "core/platform/cross_file_converters.h"
#include "core/state/favorites_notifier.h"
#include "core/state/nearby_devices_notifier.h"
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

namespace {}  // namespace

int main(int argc, char** argv) {
    if (!insideOwnNetwork()) return 64;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: send_window_bench IP:PORT [N]\n");
        return 64;
    }
    const QStringList address = QString::fromUtf8(argv[1]).split(u':');
    const int total = argc > 2 ? std::atoi(argv[2]) : 10'000;
    if (address.size() != 2) return 64;

    QTemporaryDir folder;
    QList<QString> paths;
    paths.reserve(total);
    for (int i = 0; i < total; ++i) {
        const QString path = folder.filePath(QStringLiteral("w%1.bin").arg(i, 5, 10, QChar(u'0')));
        QFile file(path);
        const QByteArray bytes(1024, char('a' + i % 26));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        paths << path;
    }

    auto persistence = blockingWait(PersistenceService::initialize());
    Program program(*persistence, QStringList(),
                    TransferNetworkOptions{.bindAddress = QHostAddress(QHostAddress::LocalHost)});
    if (!startedInItsWindow(program)) return 1;
    StateContainer& container = program.container();

    // The receiver as a tile on the Send tab, paired.
    const std::optional<Device> receiver =
        blockingWait(container.transferHooks().requestDeviceInfo(address[0], address[1].toInt()));
    if (!receiver) {
        std::fprintf(stderr, "the receiver did not answer\n");
        return 1;
    }
    container.nearbyDevicesProvider().registerDevice(*receiver);
    blockingWait(container.sendSessionsProvider().sendPairRequest(*receiver, false));
    if (!runUntil(
            [&] {
                for (const FavoriteDevice& f : container.favoritesProvider().value())
                    if (f.fingerprint == receiver->fingerprint && f.pairId) return true;
                return false;
            },
            30'000)) {
        std::fprintf(stderr, "the receiver did not pair\n");
        return 1;
    }

    selectOnSendTab(container, paths);

    LatenessProbe probe;
    probe.start();
    const auto start = Clock::now();
    bool ended = false;
    QCoro::Task<> sending =
        sendAndMark(container.sendTabVmProvider().value().onSend(*receiver), &ended);
    const bool done = runUntil([&] { return ended; });
    const double sendMs = msSince(start);
    const auto [worst, p99, median] = probe.stop();
    if (!done) {
        std::fprintf(stderr, "the %d files were not sent within 600 s\n", total);
        return 1;
    }
    std::printf("%d files sent from the window in %.2f s\n", total, sendMs / 1000);
    std::printf(
        "  event loop, worst late:    %8.1f ms  (%.2f s in; 99 %% within %.1f ms, median %.1f "
        "ms)\n",
        worst, probe.worstAt(), p99, median);
    std::printf("  of the worst wait: %.1f ms on a CPU, %.1f ms waiting for one\n",
                probe.worstOnCpu(), probe.worstWaiting());
    return 0;
}
