#pragma once

#include <QObject>
#include <QString>

namespace quendrel {

// The desktop's sleep, wake-up and end-of-session events, from logind over
// the system bus when there is one; silent otherwise.
class PowerEvents : public QObject {
    Q_OBJECT
public:
    explicit PowerEvents(QObject* parent = nullptr);

    bool connected() const { return m_connected; }

signals:
    // "sleep", "woke_up" or "terminate_app".
    void event(const QString& name);

private slots:
    void onPrepareForSleep(bool starting);
    void onPrepareForShutdown(bool starting);

private:
    bool m_connected = false;
};

}  // namespace quendrel
