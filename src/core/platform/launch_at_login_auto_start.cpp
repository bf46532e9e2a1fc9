/*
 * Brings the login item of the native shell in line with the wanted setting. It asks for the
 * present state first and sends a change only when the two differ; an exception from either call
 * is logged and becomes false.
 */
#include "core/platform/launch_at_login_auto_start.h"

#include "core/log/logger.h"

namespace quendrel {

LaunchAtLoginAutoStart::LaunchAtLoginAutoStart(std::unique_ptr<NativeChannel> channel)
    : m_channel(std::move(channel)) {}

QCoro::Task<bool> LaunchAtLoginAutoStart::applyAutoStart(bool enable) {
    try {
        auto asking = m_channel->invokeMethod(QStringLiteral("launchAtLoginIsEnabled"), {});
        const QVariant answer = co_await std::move(asking);
        // No answer counts as not enabled.
        const bool enabled = answer.isValid() && answer.toBool();
        // Enabling what is already enabled, or disabling what has no answer, sends nothing.
        if (enabled != enable) {
            QVariantMap arguments{{QStringLiteral("enable"), enable}};
            auto changing = m_channel->invokeMethod(QStringLiteral("launchAtLoginEnable"),
                                                    std::move(arguments));
            co_await std::move(changing);
        }
        // Means that no call threw; the state is not read back.
        co_return true;
    } catch (const std::exception& e) {
        Logger(QStringLiteral("AutoStartHelper"))
            .warning(QStringLiteral("Could not init auto start"), QString::fromUtf8(e.what()));
        co_return false;
    }
}

}  // namespace quendrel
