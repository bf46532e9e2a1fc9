#pragma once

#include <functional>
#include <optional>

#include <QColor>

#include <qcoro/qcorotask.h>

#include "core/records/enums.h"
#include "ui/settings/network_settings_args.h"

namespace quendrel {

// The dialogs and pages the settings page leads to, and what the system does beyond the
// settings store. Each one left unset does nothing.
struct SettingsPageHooks {
    // Stores what it edits itself; the port it saved, none when cancelled.
    std::function<QCoro::Task<std::optional<int>>(NetworkSettingsArgs)> networkSettings;
    std::function<QCoro::Task<>()> languageDialog;
    std::function<QCoro::Task<>()> logPage;
    // Whether the system now starts the program at login as asked.
    std::function<QCoro::Task<bool>(bool)> applyAutoStart;
    // The window's title bar (or a phone's system bars) follows the theme in force.
    std::function<void()> applySystemUiStyle;
    // The chosen mode, none when dismissed.
    std::function<QCoro::Task<std::optional<ThemeMode>>(ThemeMode)> themeModeDialog;
    // Stores each change itself; completes when the dialog is gone.
    std::function<QCoro::Task<>(std::optional<QColor>)> accentColorDialog;
};

}  // namespace quendrel
