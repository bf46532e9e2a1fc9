#include "platform/desktop_entry_auto_start.h"

#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "log/logger.h"
#include "util/replace_file.h"

namespace quendrel {

namespace {

const Logger& log() {
    static const Logger logger{QStringLiteral("AutoStartHelper")};
    return logger;
}

// A value of a desktop entry is one line; a name that would break it is not written.
bool holdsControlCharacters(const QString& text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) return true;
    }
    return false;
}

}  // namespace

QString userConfigHome() {
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) return configured;
    return QDir::home().filePath(QStringLiteral(".config"));
}

QString desktopExecArgument(const QString& argument) {
    // Quoting escapes ", `, $ and \ with a backslash; the string rules then double every
    // backslash; "%" starts a field code unless doubled.
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            quoted += QStringLiteral("\\\\\\\\");
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')) {
            quoted += QStringLiteral("\\\\") + c;
        } else if (c == QLatin1Char('%')) {
            quoted += QStringLiteral("%%");
        } else {
            quoted += c;
        }
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString autostartEntryText(const QString& appName, const QString& executablePath) {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=%1\n"
               "Exec=%2 /startup\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(appName, desktopExecArgument(executablePath));
}

DesktopEntryAutoStart::DesktopEntryAutoStart(QString appName, QString executablePath,
                                             std::function<QString()> configHome)
    : m_appName(std::move(appName)),
      m_executablePath(std::move(executablePath)),
      m_configHome(configHome ? std::move(configHome) : userConfigHome) {}

QString DesktopEntryAutoStart::entryPath() const {
    return QDir(m_configHome())
        .filePath(QStringLiteral("autostart/") + m_appName.toLower() + QStringLiteral(".desktop"));
}

QCoro::Task<bool> DesktopEntryAutoStart::applyAutoStart(bool enable) {
    co_return apply(enable);
}

bool DesktopEntryAutoStart::apply(bool enable) const {
    const QString path = entryPath();
    try {
        const QFileInfo entry(path);
        const bool present = entry.exists() || entry.isSymLink();
        if (present && !enable) {
            QFile file(path);
            if (!file.remove()) throw std::runtime_error(file.errorString().toStdString());
        } else if (!present && enable) {
            if (holdsControlCharacters(m_executablePath) || holdsControlCharacters(m_appName)) {
                throw std::runtime_error("the executable's path cannot be written in an entry");
            }
            if (!QDir().mkpath(entry.absolutePath())) {
                throw std::runtime_error(
                    QStringLiteral("cannot create %1").arg(entry.absolutePath()).toStdString());
            }
            writeFileReplacing(path, autostartEntryText(m_appName, m_executablePath).toUtf8());
        }
        return true;
    } catch (const std::exception& e) {
        log().warning(QStringLiteral("Failed to save auto start entry %1").arg(path),
                      QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace quendrel
