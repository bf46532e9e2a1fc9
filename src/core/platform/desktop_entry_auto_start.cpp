#include "core/platform/desktop_entry_auto_start.h"

#include <optional>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/log/logger.h"
#include "core/util/replace_file.h"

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

// The Exec value of the entry's main group, or none. An entry is a few lines; a file far
// longer than any is not read whole.
std::optional<QString> mainGroupExec(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool inMainGroup = false;
    for (const QByteArray& raw : file.read(64 * 1024).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inMainGroup && equals > 0 && line.left(equals).trimmed() == QLatin1String("Exec")) {
            return line.mid(equals + 1).trimmed();
        }
    }
    return std::nullopt;
}

QString execValue(const QString& executablePath) {
    return desktopExecArgument(executablePath) + QStringLiteral(" /startup");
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
               "Exec=%2\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(appName, execValue(executablePath));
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
        if (!enable) {
            QFile file(path);
            if (present && !file.remove()) {
                throw std::runtime_error(file.errorString().toStdString());
            }
            return true;
        }
        // An entry that starts this executable keeps whatever else the user set in it; one left
        // by a moved or rebuilt program would start nothing, or the old program.
        if (present && mainGroupExec(path) == execValue(m_executablePath)) return true;
        if (holdsControlCharacters(m_executablePath) || holdsControlCharacters(m_appName)) {
            throw std::runtime_error("the executable's path cannot be written in an entry");
        }
        if (!QDir().mkpath(entry.absolutePath())) {
            throw std::runtime_error(
                QStringLiteral("cannot create %1").arg(entry.absolutePath()).toStdString());
        }
        // The saver would write through a link, into a file that is not the program's.
        if (entry.isSymLink() && !QFile::remove(path)) {
            throw std::runtime_error(
                QStringLiteral("cannot replace the link %1").arg(path).toStdString());
        }
        writeFileReplacing(path, autostartEntryText(m_appName, m_executablePath).toUtf8());
        if (present) log().info(QStringLiteral("Rewrote auto start entry %1").arg(path));
        return true;
    } catch (const std::exception& e) {
        log().warning(QStringLiteral("Failed to save auto start entry %1").arg(path),
                      QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace quendrel
