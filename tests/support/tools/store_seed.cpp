// Prepares the settings store of a program that a test starts: the store in
// the platform's folder (as the environment sets it) gets the port and the
// paired devices given, and the receive folder it will use is printed.
//
//   store_seed [--port N] [--favorite ID FINGERPRINT PAIR_ID ALIAS]...

#include <cstdio>
#include <cstring>

#include <QCoreApplication>

#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"

using namespace quendrel;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The program's own folder, not one named after this tool.
    QCoreApplication::setApplicationName(QStringLiteral("Quendrel"));
    std::unique_ptr<PersistenceService> service;
    try {
        service = blockingWait(PersistenceService::initialize());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "store_seed: %s\n", e.what());
        return 1;
    }
    QList<FavoriteDevice> favorites = service->getFavorites();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            blockingWait(service->store(setting::port, QString::fromLocal8Bit(argv[++i]).toInt()));
        } else if (std::strcmp(argv[i], "--favorite") == 0 && i + 4 < argc) {
            FavoriteDevice device;
            device.id = QString::fromLocal8Bit(argv[++i]);
            device.fingerprint = QString::fromLocal8Bit(argv[++i]);
            device.pairId = QString::fromLocal8Bit(argv[++i]);
            device.alias = QString::fromLocal8Bit(argv[++i]);
            device.ip = QStringLiteral("127.0.0.1");
            device.port = 49284;
            favorites << device;
        } else {
            std::fprintf(stderr, "store_seed: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    blockingWait(service->setFavorites(favorites));
    std::printf("%s\n", qPrintable(service->getUploadPath()));
    return 0;
}
