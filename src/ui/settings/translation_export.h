#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/locale/app_locale.h"

namespace quendrel {

class DialogService;

// The installed translation file of a language setting; English's while the app follows the
// system, whatever language is shown then.
QString translationResourceName(std::optional<AppLocale> setting);

// "<appName> (<tag>).json", with English's tag while the app follows the system.
QString suggestedTranslationFileName(const QString& appName, std::optional<AppLocale> setting);

// What an export needs from the dialog that starts it.
struct TranslationExport {
    // The language setting as the dialog shows it (none: follow the system).
    std::optional<AppLocale> setting;
    // Where a failed write is reported; none: nowhere.
    DialogService* dialogs = nullptr;
    // Whether the dialog is still shown, asked after the waits. Unset: always shown.
    std::function<bool()> dialogShown;
    // The save-as dialog with a suggested name; none on cancel. Unset: pickSaveLocation.
    std::function<QCoro::Task<std::optional<QString>>(QString)> pickSaveLocation;
};

// Copies the installed translation file of the setting, byte for byte, to a file the person
// picks. Only a failed write is told, as an error snack bar in the error's own words while the
// dialog is shown; an unreadable resource, a failed or cancelled picker end it silently.
QCoro::Task<> exportTranslationFile(TranslationExport request);

}  // namespace quendrel
