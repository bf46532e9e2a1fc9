#include "app/power_events.h"

#include <QDBusConnection>

namespace quendrel {

namespace {
constexpr auto service = "org.freedesktop.login1";
constexpr auto path = "/org/freedesktop/login1";
constexpr auto interface = "org.freedesktop.login1.Manager";
}  // namespace

PowerEvents::PowerEvents(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    m_connected =
        bus.connect(QLatin1String(service), QLatin1String(path), QLatin1String(interface),
                    QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool))) &&
        bus.connect(QLatin1String(service), QLatin1String(path), QLatin1String(interface),
                    QStringLiteral("PrepareForShutdown"), this, SLOT(onPrepareForShutdown(bool)));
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
