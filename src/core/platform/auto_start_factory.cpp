/*
 * Picks the start-at-login backend for a platform given at run time. The Linux and Windows
 * backends receive the application's name and executable path, read from QCoreApplication at the
 * call, so the name must be set before. The macOS backend gets a channel whose calls all fail.
 */
#include "core/platform/auto_start_factory.h"

#include <QCoreApplication>

#include "core/platform/desktop_entry_auto_start.h"
#include "core/platform/launch_at_login_auto_start.h"
#include "core/platform/run_key_auto_start.h"
#include "core/platform/windows_run_key_registry.h"

namespace quendrel {

namespace {

// The start-at-login side of the macOS shell is not part of this build; asking it fails, which
// the backend reports as it reports any failing call.
class AbsentNativeChannel : public NativeChannel {
public:
    QCoro::Task<QVariant> invokeMethod(QString method, QVariantMap) override {
        throw NativeChannelError(
            QStringLiteral("No native shell answers %1").arg(method).toStdString());
        // Never reached, but its co_return makes this function a coroutine: the exception is kept
        // in the task and surfaces when that is awaited, not at the call.
        co_return QVariant{};
    }
};

}  // namespace

std::unique_ptr<AutoStart> makeAutoStart(Platform platform) {
    const QString appName = QCoreApplication::applicationName();
    const QString executable = QCoreApplication::applicationFilePath();
    switch (platform) {
        case Platform::linux:
            return std::make_unique<DesktopEntryAutoStart>(appName, executable);
        case Platform::windows:
#ifdef Q_OS_WIN
            return std::make_unique<RunKeyAutoStart>(std::make_unique<WindowsRunKeyRegistry>(),
                                                     appName, executable);
#else
            // The registry class is used only in Windows builds; elsewhere, asking for Windows
            // yields the backend that answers false.
            return std::make_unique<NoAutoStart>();
#endif
        case Platform::macos:
            return std::make_unique<LaunchAtLoginAutoStart>(
                std::make_unique<AbsentNativeChannel>());
        case Platform::android:
        case Platform::ios:
            break;
    }
    return std::make_unique<NoAutoStart>();
}

}  // namespace quendrel
