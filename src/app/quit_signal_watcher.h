#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace quendrel {

// Turns SIGTERM (a logout, `kill`), SIGINT and SIGHUP into a signal on the
// event loop, so that the program ends as a quit from the tray does: the
// other devices are told, the server stops. The handler only writes a byte
// to a socket pair, the one thing it may safely do; the rest runs on the
// event loop. One watcher per process.
class QuitSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit QuitSignalWatcher(QObject* parent = nullptr);
    ~QuitSignalWatcher() override;  // puts the default handlers back

signals:
    void quitRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace quendrel
