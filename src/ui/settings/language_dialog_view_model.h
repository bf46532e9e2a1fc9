#pragma once

#include <functional>
#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/locale/app_locale.h"
#include "i18n/locale_settings.h"

namespace quendrel {

class DialogService;
class SettingsNotifier;

// What the language dialog reaches beyond the settings; the program sets them once.
struct LanguageDialogHooks {
    // Rebuilds the tray menu in the language now in force. Unset: there is no tray to refresh.
    std::function<void()> refreshTray;
    // The save-as dialog of the export; none on cancel. Unset: pickSaveLocation.
    std::function<QCoro::Task<std::optional<QString>>(QString)> pickSaveLocation;
};

// One open language dialog: the choices (follow the system, then every locale named in itself),
// the one the "locale" setting holds, choosing another and exporting the chosen language's
// translation file.
class LanguageDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString exportTooltip READ exportTooltip NOTIFY textsChanged)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY textsChanged)
    Q_PROPERTY(QStringList choiceLabels READ choiceLabels NOTIFY textsChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool canExport READ canExport CONSTANT)

public:
    LanguageDialogViewModel(SettingsNotifier& settings, DialogService& dialogs,
                            LanguageDialogHooks hooks,
                            LocaleSettings& locales = LocaleSettings::instance(),
                            QObject* parent = nullptr);

    // The tiles' values in the order shown: none (follow the system), then every AppLocale.
    static QList<std::optional<AppLocale>> choices();

    QString title() const;
    QString exportTooltip() const;
    QString cancelLabel() const;
    QStringList choiceLabels() const;
    // The position in choices() of the "locale" setting.
    int selectedIndex() const;
    std::optional<AppLocale> selected() const;
    // Only desktop systems offer the export.
    bool canExport() const { return m_canExport; }

    // Until the dialog is gone, by whichever way it went.
    bool shown() const { return m_shown; }
    void markClosed() { m_shown = false; }

    // A tap on the tile at `index`; the selected tile does nothing.
    Q_INVOKABLE void choose(int index);
    // The export button.
    Q_INVOKABLE void exportTranslation();

    // Stores the choice, applies it (none: the device's locale), refreshes the tray menu and
    // closes the dialog if it is still shown. A failed store ends it: nothing is applied and
    // the dialog stays.
    QCoro::Task<> onLanguageChosen(std::optional<AppLocale> value);
    // Exports the translation file of the setting as the dialog shows it.
    QCoro::Task<> exportTranslationFile();

signals:
    void textsChanged();
    void selectedIndexChanged();
    // The dialog closes itself, without a result, on this.
    void closeRequested();

private:
    SettingsNotifier& m_settings;
    DialogService& m_dialogs;
    LanguageDialogHooks m_hooks;
    LocaleSettings& m_locales;
    bool m_canExport;
    bool m_shown = true;
    int m_selectedIndex;
};

}  // namespace quendrel
