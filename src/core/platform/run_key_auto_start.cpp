/*
 * Makes the application's value in the Run key match the wanted setting. The key is opened for
 * each call and closed on return; the value is read first, so a matching one is not written again.
 * Registry failures are logged and become false.
 */
#include "core/platform/run_key_auto_start.h"

#include "core/log/logger.h"

namespace quendrel {

RunKeyAutoStart::RunKeyAutoStart(std::unique_ptr<RunKeyRegistry> registry, QString appName,
                                 QString executablePath)
    : m_registry(std::move(registry)),
      m_appName(std::move(appName)),
      m_executablePath(std::move(executablePath)) {}

QCoro::Task<bool> RunKeyAutoStart::applyAutoStart(bool enable) {
    try {
        const std::unique_ptr<RunKey> key = m_registry->openRunKey();
        const std::optional<QString> present = key->stringValue(m_appName);
        // The quotes keep a path with spaces in one piece: "C:\My Apps\q.exe" /startup.
        const QString wanted = QLatin1Char('"') + m_executablePath + QStringLiteral("\" /startup");
        // Disabling deletes the value whatever its text. When enabling, a missing value also
        // differs from the wanted text, so one branch both creates and corrects.
        if (present && !enable) {
            key->deleteValue(m_appName);
        } else if (enable && present != wanted) {
            // A value left by a moved or rebuilt program would start nothing, or the old one.
            key->setStringValue(m_appName, wanted);
        }
        co_return true;
    } catch (const std::exception& e) {
        Logger(QStringLiteral("AutoStartHelper"))
            .warning(QStringLiteral("Failed to save auto start in registry"),
                     QString::fromUtf8(e.what()));
        co_return false;
    }
}

}  // namespace quendrel
