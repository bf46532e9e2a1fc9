#include <memory>

#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>

#include "app/program.h"
#include "app/quit_signal_watcher.h"
#include "core/log/logger.h"
#include "core/platform/platform.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "net/client/single_instance_probe.h"

Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

using namespace quendrel;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quendrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUENDREL_VERSION));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/img/app_icon-256.png")));
    // Closing the window hides it to the tray; only an explicit quit ends the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    configureLogging(arguments);
    const Logger log(QStringLiteral("Init"));

    std::unique_ptr<PersistenceService> persistence;
    try {
        PersistenceOptions options;
        options.historyOnFirstUse = true;  // read once the window shows
        persistence = blockingWait(PersistenceService::initialize(options));
    } catch (const std::exception& e) {
        log.severe(QStringLiteral("Start-up failed"), QString::fromUtf8(e.what()));
        return 1;
    }

    // A program already running here shows its window instead of a second one starting.
    if (isDesktop() && blockingWait(handOverToRunningInstance(
                           persistence->getSecurityContext(), persistence->get(setting::port),
                           persistence->get(setting::instanceToken).value_or(QString())))) {
        return 0;
    }

    Program program(*persistence, arguments);
    if (!program.load()) {
        log.severe(QStringLiteral("The interface could not be loaded"));
        return 1;
    }
    // A logout or `kill` ends the program as its tray's quit entry does.
    QuitSignalWatcher quitSignals;
    QObject::connect(&quitSignals, &QuitSignalWatcher::quitRequested, &program, [&](int number) {
        log.info(QStringLiteral("Quitting on signal %1").arg(number));
        program.quit();
    });
    return app.exec();
}
