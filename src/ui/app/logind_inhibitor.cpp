/*
 * Holds off sleep and shutdown through a descriptor that logind hands out over D-Bus. take() sends
 * the request and returns at once; the lock is there only when the reply arrives. m_wanted records
 * the latest wish, m_pending the open request and m_lock the result, so the reply is judged by
 * what is wanted then.
 */
#include "ui/app/logind_inhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "core/log/logger.h"
#include "ui/app/logind_names.h"

namespace quendrel {

LogindInhibitor::LogindInhibitor(QString reason, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_reason(std::move(reason)), m_bus(std::move(bus)) {}

// Closing the descriptor (with m_lock) is what lets logind go on.
LogindInhibitor::~LogindInhibitor() = default;

void LogindInhibitor::take() {
    m_wanted = true;
    // One request at a time: after take, release, take, the first request is still open and its
    // reply is kept, because m_wanted is true again.
    if (m_lock.isValid() || m_pending) return;
    if (!m_bus.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(logind::service), QLatin1String(logind::path),
                                       QLatin1String(logind::interface), QStringLiteral("Inhibit"));
    call << QStringLiteral("shutdown:sleep") << QStringLiteral("Quendrel") << m_reason
         << QStringLiteral("delay");
    // Asynchronous: the interface thread never waits on the bus.
    m_pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(m_pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* watcher) {
                watcher->deleteLater();
                // Cleared on failure too, or a later take() would think a request is still open;
                // deleteLater() alone would clear it only back in the event loop.
                m_pending = nullptr;
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
                if (reply.isError()) {
                    Logger(QStringLiteral("PowerEvents"))
                        .fine(QStringLiteral("No delay lock: ") + reply.error().message());
                    return;
                }
                // When no longer wanted, the descriptor is not stored and closes with the reply
                // and its watcher.
                if (m_wanted) m_lock = reply.value();
            });
}

void LogindInhibitor::release() {
    m_wanted = false;
    // Assigning an empty descriptor gives up the one held here.
    m_lock = QDBusUnixFileDescriptor();
}

}  // namespace quendrel
