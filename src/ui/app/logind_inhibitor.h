#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QPointer>
#include <QString>

#include "ui/app/power_inhibitor.h"

class QDBusPendingCallWatcher;

namespace quendrel {

// The hold as logind's delay lock: a file descriptor that logind waits on
// before sleeping or shutting down. Without a system bus or logind it holds
// nothing, silently.
class LogindInhibitor : public QObject, public PowerInhibitor {
    Q_OBJECT
public:
    explicit LogindInhibitor(QString reason, QDBusConnection bus = QDBusConnection::systemBus(),
                             QObject* parent = nullptr);
    ~LogindInhibitor() override;

    void take() override;
    void release() override;
    bool held() const { return m_lock.isValid(); }

private:
    QString m_reason;
    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_lock;
    // A release before logind answers drops the lock as it arrives.
    bool m_wanted = false;
    QPointer<QDBusPendingCallWatcher> m_pending;
};

}  // namespace quendrel
