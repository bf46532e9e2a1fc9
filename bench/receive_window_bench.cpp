// The whole program in its window (offscreen) receives one file from a paired device and prints
// how late its event loop answered a 5 ms timer meanwhile: worst, 99th percentile and median,
// from the offer until a moment after the session closed. The window shows its Inbox, where the
// session's card fills as the file comes.
//
//   receive_window_bench FINGERPRINT
//
// The device whose certificate has FINGERPRINT becomes paired first: its offers must carry the
// pair id "ourentry". The program prints "listening on 127.0.0.1:PORT" and "saving to FOLDER"
// once it serves, then waits up to 10 minutes for the session. It listens on 127.0.0.1 and
// announces itself: run it in a network namespace of its own, as bench/transfer.sh does.

#include <cstdio>

#include <QApplication>

#include "app/program.h"
#include "core/state/favorites_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/state_container.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "window_bench.h"

#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

using namespace quendrel;
using namespace quendrel::bench;

int main(int argc, char** argv) {
    if (!insideOwnNetwork()) return 64;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: receive_window_bench FINGERPRINT\n");
        return 64;
    }
    const QString fingerprint = QString::fromUtf8(argv[1]);

    auto persistence = blockingWait(PersistenceService::initialize());
    Program program(*persistence, QStringList(),
                    TransferNetworkOptions{.bindAddress = QHostAddress(QHostAddress::LocalHost)});
    if (!startedInItsWindow(program)) return 1;
    StateContainer& container = program.container();
    blockingWait(container.favoritesProvider().dispatch(
        AddFavoriteAction{FavoriteDevice{.id = QStringLiteral("ourentry"),
                                         .fingerprint = fingerprint,
                                         .ip = QStringLiteral("127.0.0.1"),
                                         .alias = QStringLiteral("Peer"),
                                         .pairId = QStringLiteral("theirentry")}}));
    container.changeTab(HomeTab::inbox);
    runUntil([] { return false; }, 500);

    const auto receiving = [&] { return container.serverProvider().value()->session.has_value(); };
    std::printf("listening on 127.0.0.1:%d \n", container.serverProvider().value()->port);
    std::printf("saving to %s\n", qPrintable(container.settingsProvider().value().uploadPath));
    std::fflush(stdout);

    if (!runUntil(receiving)) {
        std::fprintf(stderr, "no session came within 600 s\n");
        return 1;
    }
    LatenessProbe probe;
    probe.start();
    const auto start = Clock::now();
    runUntil([&] { return !receiving(); });
    const double sessionMs = msSince(start);
    // The session's last messages and the Inbox's new entry come just after it closed.
    runUntil([] { return false; }, 500);
    const auto [worst, p99, median] = probe.stop();
    std::printf("session received in the window in %.2f s\n", sessionMs / 1000);
    std::printf(
        "  event loop, worst late:    %8.1f ms  (%.2f s in; 99 %% within %.1f ms, median %.1f "
        "ms)\n",
        worst, probe.worstAt(), p99, median);
    std::printf("  of the worst wait: %.1f ms on a CPU, %.1f ms waiting for one\n",
                probe.worstOnCpu(), probe.worstWaiting());
    return 0;
}
