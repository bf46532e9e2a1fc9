/*
 * Asks the desktop portal over the session bus for the accent colour, strips the variants from the
 * reply and reads three doubles as red, green and blue. A missing bus, an error reply, an
 * unexpected type or an out-of-range channel ends in nullopt, so callers need no error handling of
 * their own.
 */
#include "ui/theme/dynamic_colors.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "core/log/logger.h"

namespace quendrel {

namespace {

// The portal wraps the value in one or two variants, depending on its version.
QVariant unwrap(QVariant value) {
    while (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

}  // namespace

std::optional<DynamicColors> getDynamicColors() {
    const Logger log(QStringLiteral("Init"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        log.fine(QStringLiteral("No session bus: no system accent colour"));
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("accent-color");
    // Blocks the calling thread until the reply comes, for at most 500 ms.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        log.fine(QStringLiteral("The desktop portal gives no accent colour"));
        return std::nullopt;
    }
    const QVariant value = unwrap(reply.arguments().first());
    // Qt hands over a D-Bus structure as a QDBusArgument still to be read, so a value of a simple
    // type stops here.
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    double r = -1, g = -1, b = -1;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginStructure();
    argument >> r >> g >> b;
    argument.endStructure();
    // Out of range means "no preference".
    if (r < 0 || r > 1 || g < 0 || g > 1 || b < 0 || b > 1) return std::nullopt;
    const QColor accent = QColor::fromRgbF(float(r), float(g), float(b));
    log.fine(QStringLiteral("System accent colour: %1").arg(accent.name()));
    // The portal gives a single colour, so it serves as the seed for both brightnesses.
    return DynamicColors{accent, accent};
}

}  // namespace quendrel
