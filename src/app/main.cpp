#include <cstdio>

#include <QCoreApplication>

#include "log/logger.h"
#include "store/persistence_service.h"
#include "util/blocking_wait.h"

using namespace quendrel;

// Until the window exists, a start opens (or creates) the settings store and
// the device identity and reports what it found.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quendrel"));
    configureLogging(QCoreApplication::arguments());
    const Logger log(QStringLiteral("Init"));
    try {
        auto persistence = blockingWait(PersistenceService::initialize());
        log.info(QStringLiteral("Settings store: %1").arg(persistence->store().path()));
        log.info(QStringLiteral("Device name: %1").arg(persistence->getAlias()));
        log.info(QStringLiteral("Fingerprint: %1")
                     .arg(persistence->getSecurityContext().certificateHash));
        log.info(QStringLiteral("Receive folder: %1").arg(persistence->getUploadPath()));
        log.info(QStringLiteral("Paired devices: %1, received files: %2")
                     .arg(persistence->getFavorites().size())
                     .arg(persistence->getReceiveHistory().size()));
    } catch (const std::exception& e) {
        log.severe(QStringLiteral("Start-up failed"), QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
