#pragma once

#include <functional>

#include <QString>

#include "core/platform/auto_start.h"

namespace quendrel {

// Start with the system on Linux desktops: an entry in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) that runs this executable with
// "/startup". A present entry is kept when its Exec is that, and written anew otherwise.
class DesktopEntryAutoStart : public AutoStart {
public:
    // `configHome` gives the folder the autostart folder lies in; by default the one the
    // environment names when the call is made.
    DesktopEntryAutoStart(QString appName, QString executablePath,
                          std::function<QString()> configHome = {});

    QCoro::Task<bool> applyAutoStart(bool enable) override;

    // Where the entry lies.
    QString entryPath() const;

private:
    bool apply(bool enable) const;

    QString m_appName;
    QString m_executablePath;
    std::function<QString()> m_configHome;
};

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
QString userConfigHome();

// One argument of a desktop entry's Exec key, quoted so that every character stays itself.
QString desktopExecArgument(const QString& argument);

// The whole entry.
QString autostartEntryText(const QString& appName, const QString& executablePath);

}  // namespace quendrel
