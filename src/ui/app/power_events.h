#pragma once

#include <QObject>

namespace quendrel {

// The desktop's sleep, wake-up and end-of-session events, from logind over
// the system bus when there is one; silent otherwise.
class PowerEvents : public QObject {
    Q_OBJECT
public:
    explicit PowerEvents(QObject* parent = nullptr);

    bool connected() const { return m_connected; }

signals:
    void sleepStarting();
    void wokeUp();
    void shutdownStarting();
    // A shutdown that had begun was called off.
    void shutdownCancelled();

private slots:
    void onPrepareForSleep(bool starting);
    void onPrepareForShutdown(bool starting);

private:
    bool m_connected = false;
};

}  // namespace quendrel
