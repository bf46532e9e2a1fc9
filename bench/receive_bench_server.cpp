// This program's HTTPS server alone, for bench/receive.sh: it pairs the
// certificate fingerprint given, receives one session into <folder>/Inbox,
// and then prints how late a 10 ms timer fired at worst while the session
// was open, since the window shares this event loop in the program; and
// how late at worst from the start on (the offer's reading too), with the
// resident memory at the start and a second after the session ended.
//
//   receive_bench_server <folder> <port> <fingerprint>

#include <cstdio>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "core/state/server_notifier.h"
#include "core/state/state_container.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "net/server_wiring.h"

using namespace quendrel;

namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: receive_bench_server <folder> <port> <fingerprint>\n");
        return 2;
    }
    PersistenceOptions options;
    options.directory = QString::fromLocal8Bit(argv[1]);
    auto persistence = blockingWait(PersistenceService::initialize(options));
    blockingWait(persistence->setFavorites({FavoriteDevice{
        .id = QStringLiteral("benchentry"),
        .fingerprint = QString::fromLocal8Bit(argv[3]),
        .ip = QStringLiteral("127.0.0.1"),
        .port = 49284,
        .alias = QStringLiteral("Bench"),
        .pairId = QStringLiteral("benchpeer"),
    }}));

    ContainerOverrides overrides;
    overrides.persistence = persistence.get();
    overrides.deviceRawInfo = DeviceInfo{.deviceType = DeviceType::linux, .deviceModel = "Bench"};
    overrides.dynamicColors = std::optional<DynamicColors>{};
    overrides.makeServer = [](StateContainer& container) {
        HttpsServerOptions server;
        server.bindAddress = QHostAddress::LocalHost;
        return makeHttpsServer(container, server);
    };
    StateContainer container(overrides);
    ServerNotifier& server = container.serverProvider();
    try {
        blockingWait(server.startServer(QStringLiteral("Bench"), QString(argv[2]).toInt()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "receive_bench_server: %s\n", e.what());
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    const long startKiB = residentKiB();

    constexpr qint64 periodMs = 10;
    QElapsedTimer clock;
    clock.start();
    qint64 expected = periodMs;
    qint64 worst = 0;
    qint64 worstAll = 0;
    bool sessionSeen = false;
    bool ending = false;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const bool open = server.value() && server.value()->session;
        if (open) worst = std::max(worst, now - expected);
        worstAll = std::max(worstAll, now - expected);
        expected = now + periodMs;
        if (open) sessionSeen = true;
        if (sessionSeen && !open && !ending) {
            ending = true;
            std::printf("worst timer lateness: %lld ms\n", static_cast<long long>(worst));
            std::fflush(stdout);
            QTimer::singleShot(1000, &app, [&] {
                std::printf("worst timer lateness from the start: %lld ms\n",
                            static_cast<long long>(worstAll));
                std::printf("resident memory at the start and after the session: %ld %ld KiB\n",
                            startKiB, residentKiB());
                std::fflush(stdout);
                app.quit();
            });
        }
    });
    tick.start(periodMs);
    return app.exec();
}
