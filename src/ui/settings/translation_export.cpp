/*
 * Saves a copy of a bundled translation file at a place the user picks. The export runs as one
 * coroutine: it reads the resource, waits for a save location, then writes the bytes it already
 * holds. Reading first means an unreadable resource ends the export before any picker opens. Each
 * step has its own catch block, so a standard exception is logged with its cause and does not
 * reach the awaiting caller.
 */
#include "ui/settings/translation_export.h"

#include <stdexcept>

#include <QFile>

#include "core/log/logger.h"
#include "core/platform/dialog_service.h"
#include "core/util/replace_file.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_files.h"
#include "translations.h"
#include "ui/inbox/received_file_actions.h"

namespace quendrel {

namespace {

const Logger& log() {
    static const Logger logger{QStringLiteral("TranslationExport")};
    return logger;
}

// Turns a failed open into an exception carrying Qt's error text, which the export then logs.
QByteArray readResource(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(file.errorString().toStdString());
    }
    return file.readAll();
}

}  // namespace

QString translationResourceName(std::optional<AppLocale> setting) {
    return translationFilePath(setting.value_or(AppLocale::en));
}

QString suggestedTranslationFileName(const QString& appName, std::optional<AppLocale> setting) {
    const QString tag = setting ? languageTag(*setting) : QStringLiteral("en");
    return appName + QStringLiteral(" (") + tag + QStringLiteral(").json");
}

QCoro::Task<> exportTranslationFile(TranslationExport request) {
    const QString resource = translationResourceName(request.setting);
    QByteArray bytes;
    try {
        bytes = readResource(resource);
    } catch (const std::exception& e) {
        log().warning(QStringLiteral("Could not read %1").arg(resource),
                      QString::fromUtf8(e.what()));
        co_return;
    }

    const QString suggested =
        suggestedTranslationFileName(currentTranslations().appName(), request.setting);
    std::optional<QString> path;
    try {
        // Both the call and the co_await stay inside the try, since a supplied picker can throw at
        // either point.
        auto picking = request.pickSaveLocation ? request.pickSaveLocation(suggested)
                                                : pickSaveLocation(suggested);
        path = co_await std::move(picking);
    } catch (const std::exception& e) {
        log().warning(QStringLiteral("The save dialog failed"), QString::fromUtf8(e.what()));
        co_return;
    }
    if (!path) co_return;

    try {
        writeFileReplacing(*path, bytes);
    } catch (const std::exception& e) {
        const QString reason = QString::fromUtf8(e.what());
        log().warning(QStringLiteral("Could not write %1").arg(*path), reason);
        // Asked before request.dialogs is used. With no dialogs set, the failure ends in the log
        // alone.
        const bool shown = !request.dialogShown || request.dialogShown();
        if (shown && request.dialogs) request.dialogs->showErrorSnackBar(reason);
    }
}

}  // namespace quendrel
