/*
 * Turns logind's two D-Bus signals into four Qt signals. Each carries a flag: true before the
 * sleep or shutdown, false once it is over or called off.
 */
#include "ui/app/power_events.h"

#include <QDBusConnection>

#include "ui/app/logind_names.h"

namespace quendrel {

PowerEvents::PowerEvents(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    // True only when both subscriptions succeed. SLOT() matches the slots by their text, so
    // renaming one or changing its parameter fails at run time, not when compiling.
    m_connected =
        bus.connect(QLatin1String(logind::service), QLatin1String(logind::path),
                    QLatin1String(logind::interface), QStringLiteral("PrepareForSleep"), this,
                    SLOT(onPrepareForSleep(bool))) &&
        bus.connect(QLatin1String(logind::service), QLatin1String(logind::path),
                    QLatin1String(logind::interface), QStringLiteral("PrepareForShutdown"), this,
                    SLOT(onPrepareForShutdown(bool)));
}

void PowerEvents::onPrepareForSleep(bool starting) {
    if (starting) {
        emit sleepStarting();
    } else {
        emit wokeUp();
    }
}

void PowerEvents::onPrepareForShutdown(bool starting) {
    if (starting) {
        emit shutdownStarting();
    } else {
        emit shutdownCancelled();
    }
}

}  // namespace quendrel
