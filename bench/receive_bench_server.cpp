// This program's HTTPS server alone, for bench/receive.sh: it pairs the
// certificate fingerprint given, receives one session into <folder>/Inbox,
// and then prints how late a 10 ms timer fired at worst while the session
// was open, since the window shares this event loop in the program; and
// how late at worst from the start on (the offer's reading too), with the
// resident memory at the start and a second after the session ended. From
// the offer's arrival to that second after, it also prints the timer's
// lateness at worst and at the 99th percentile, how long the session took to
// open and the resident memory at its peak.
//
//   receive_bench_server <folder> <port> <fingerprint>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "core/state/logs_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/state_container.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "net/server_wiring.h"

using namespace quendrel;

namespace {

// VmRSS: now; VmHWM: the most it ever was.
long statusKiB(const char* field = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == field) {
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
    const long startKiB = statusKiB();

    constexpr qint64 periodMs = 10;
    QElapsedTimer clock;
    clock.start();
    qint64 expected = periodMs;
    qint64 worst = 0;
    qint64 worstAll = 0;
    bool sessionSeen = false;
    bool ending = false;
    // From the offer's arrival on: each tick's lateness, and when the session opened.
    qint64 offerAt = -1;
    qint64 openedAt = -1;
    std::vector<qint64> offerLateness;
    // When the worst of them ended, from the offer's arrival: to tell what held the loop.
    qint64 worstOfferLateness = -1;
    qint64 worstOfferAt = 0;
    qint64 closedAt = -1;
    QObject::connect(&container.logsProvider(), &LogsNotifier::changed, [&] {
        const QList<LogEntry>& logs = container.logsProvider().value();
        if (offerAt < 0 && !logs.isEmpty() && logs.back().log.contains(u"/PRE-UPLOAD")) {
            offerAt = clock.elapsed();
        }
    });
    QObject::connect(&server, &HolderBase::changed, [&] {
        if (openedAt < 0 && server.value() && server.value()->session) openedAt = clock.elapsed();
    });
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const bool open = server.value() && server.value()->session;
        if (open) worst = std::max(worst, now - expected);
        worstAll = std::max(worstAll, now - expected);
        if (offerAt >= 0) {
            offerLateness.push_back(std::max<qint64>(0, now - expected));
            if (offerLateness.back() > worstOfferLateness) {
                worstOfferLateness = offerLateness.back();
                worstOfferAt = now - offerAt;
            }
        }
        expected = now + periodMs;
        if (open) sessionSeen = true;
        if (sessionSeen && !open && !ending) {
            ending = true;
            closedAt = now;
            std::printf("worst timer lateness: %lld ms\n", static_cast<long long>(worst));
            std::fflush(stdout);
            QTimer::singleShot(1000, &app, [&] {
                std::printf("worst timer lateness from the start: %lld ms\n",
                            static_cast<long long>(worstAll));
                std::printf("resident memory at the start and after the session: %ld %ld KiB\n",
                            startKiB, statusKiB());
                std::sort(offerLateness.begin(), offerLateness.end());
                const auto at = [&](double share) {
                    if (offerLateness.empty()) return qint64(0);
                    return offerLateness[std::min(offerLateness.size() - 1,
                                                  size_t(share * double(offerLateness.size())))];
                };
                std::printf(
                    "from the offer on: lateness worst %lld ms, p99 %lld ms over %zu "
                    "ticks; opened after %lld ms; resident peak %ld KiB\n",
                    static_cast<long long>(at(1.0)), static_cast<long long>(at(0.99)),
                    offerLateness.size(), static_cast<long long>(openedAt - offerAt),
                    statusKiB("VmHWM:"));
                std::printf(
                    "the worst ended %lld ms after the offer arrived; the session closed "
                    "after %lld ms\n",
                    static_cast<long long>(worstOfferAt),
                    static_cast<long long>(closedAt - offerAt));
                std::fflush(stdout);
                app.quit();
            });
        }
    });
    tick.start(periodMs);
    return app.exec();
}
