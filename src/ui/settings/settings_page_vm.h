#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "records/enums.h"
#include "records/settings_state.h"
#include "settings/settings_page_hooks.h"

namespace quendrel {

class DialogService;
class StateContainer;
class TranslationProvider;

// The settings page of one opening: every entry's title and value, read live from the settings
// and the server, and what tapping an entry does. Settings are stored the moment they change;
// whatever a handler shows after a wait is shown only while the page is still open.
class SettingsPageVm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made for each opening of the settings page")

    Q_PROPERTY(bool desktop READ desktop CONSTANT)
    // The tray entry's icon is drawn the other way round on Windows.
    Q_PROPERTY(bool mirrorTrayIcon READ mirrorTrayIcon CONSTANT)

    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString colorsAndUiTitle READ colorsAndUiTitle NOTIFY textsChanged)
    Q_PROPERTY(QString applicationTitle READ applicationTitle NOTIFY textsChanged)
    Q_PROPERTY(QString receivingTitle READ receivingTitle NOTIFY textsChanged)
    Q_PROPERTY(QString sendingTitle READ sendingTitle NOTIFY textsChanged)
    Q_PROPERTY(QString networkTitle READ networkTitle NOTIFY textsChanged)
    Q_PROPERTY(QString languageTitle READ languageTitle NOTIFY textsChanged)
    Q_PROPERTY(QString themeTitle READ themeTitle NOTIFY textsChanged)
    Q_PROPERTY(QString primaryColorTitle READ primaryColorTitle NOTIFY textsChanged)
    Q_PROPERTY(QString autostartTitle READ autostartTitle NOTIFY textsChanged)
    Q_PROPERTY(QString closeToTrayTitle READ closeToTrayTitle NOTIFY textsChanged)
    Q_PROPERTY(QString passwordTitle READ passwordTitle NOTIFY textsChanged)
    Q_PROPERTY(QString gridViewTitle READ gridViewTitle NOTIFY textsChanged)
    Q_PROPERTY(QString filePreviewsTitle READ filePreviewsTitle NOTIFY textsChanged)
    Q_PROPERTY(QString deleteSavedTitle READ deleteSavedTitle NOTIFY textsChanged)
    Q_PROPERTY(QString overwriteExistingTitle READ overwriteExistingTitle NOTIFY textsChanged)
    Q_PROPERTY(QString uploadInfoTitle READ uploadInfoTitle NOTIFY textsChanged)
    Q_PROPERTY(QString deviceNameTitle READ deviceNameTitle NOTIFY textsChanged)
    Q_PROPERTY(QString portTitle READ portTitle NOTIFY textsChanged)
    Q_PROPERTY(QString hideUnpairedTitle READ hideUnpairedTitle NOTIFY textsChanged)
    Q_PROPERTY(QString blockUnpairedTitle READ blockUnpairedTitle NOTIFY textsChanged)
    Q_PROPERTY(QString logTitle READ logTitle NOTIFY textsChanged)

    Q_PROPERTY(QString languageSubtitle READ languageSubtitle NOTIFY valuesChanged)
    Q_PROPERTY(QString themeSubtitle READ themeSubtitle NOTIFY valuesChanged)
    Q_PROPERTY(QString primaryColorSubtitle READ primaryColorSubtitle NOTIFY valuesChanged)
    Q_PROPERTY(bool hasPrimaryColor READ hasPrimaryColor NOTIFY valuesChanged)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY valuesChanged)
    Q_PROPERTY(bool autostart READ autostart NOTIFY valuesChanged)
    Q_PROPERTY(bool closeToTray READ closeToTray NOTIFY valuesChanged)
    Q_PROPERTY(bool passwordSet READ passwordSet NOTIFY valuesChanged)
    Q_PROPERTY(QString passwordSubtitle READ passwordSubtitle NOTIFY valuesChanged)
    Q_PROPERTY(bool gridView READ gridView NOTIFY valuesChanged)
    Q_PROPERTY(bool filePreviews READ filePreviews NOTIFY valuesChanged)
    Q_PROPERTY(bool deleteSaved READ deleteSaved NOTIFY valuesChanged)
    Q_PROPERTY(bool overwriteExisting READ overwriteExisting NOTIFY valuesChanged)
    Q_PROPERTY(bool uploadInfo READ uploadInfo NOTIFY valuesChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY valuesChanged)
    Q_PROPERTY(QString portText READ portText NOTIFY valuesChanged)
    Q_PROPERTY(bool hideUnpaired READ hideUnpaired NOTIFY valuesChanged)
    Q_PROPERTY(bool blockUnpaired READ blockUnpaired NOTIFY valuesChanged)

public:
    // `translations`, when given, refreshes the texts when the locale changes.
    SettingsPageVm(StateContainer& container, DialogService& dialogs, SettingsPageHooks hooks,
                   const TranslationProvider* translations = nullptr, QObject* parent = nullptr);

    // Until the page is gone, by whichever way it went.
    bool shown() const { return m_shown; }
    void markClosed() { m_shown = false; }

    bool desktop() const { return m_desktop; }
    bool mirrorTrayIcon() const;

    QString title() const;
    QString colorsAndUiTitle() const;
    QString applicationTitle() const;
    QString receivingTitle() const;
    QString sendingTitle() const;
    QString networkTitle() const;
    QString languageTitle() const;
    QString themeTitle() const;
    QString primaryColorTitle() const;
    QString autostartTitle() const;
    QString closeToTrayTitle() const;
    QString passwordTitle() const;
    QString gridViewTitle() const;
    QString filePreviewsTitle() const;
    QString deleteSavedTitle() const;
    QString overwriteExistingTitle() const;
    QString uploadInfoTitle() const;
    QString deviceNameTitle() const;
    QString portTitle() const;
    QString hideUnpairedTitle() const;
    QString blockUnpairedTitle() const;
    QString logTitle() const;

    QString languageSubtitle() const;
    QString themeSubtitle() const;
    QString primaryColorSubtitle() const;
    bool hasPrimaryColor() const { return settings().primaryColor.has_value(); }
    QColor primaryColor() const { return settings().primaryColor.value_or(QColor()); }
    bool autostart() const { return settings().autostart; }
    bool closeToTray() const { return settings().closeToTray; }
    bool passwordSet() const { return settings().passwordHash.has_value(); }
    QString passwordSubtitle() const;
    bool gridView() const { return settings().gridView; }
    bool filePreviews() const { return settings().filePreviews; }
    bool deleteSaved() const { return settings().deleteSaved; }
    bool overwriteExisting() const { return settings().overwriteExisting; }
    bool uploadInfo() const { return settings().uploadInfo; }
    QString deviceName() const { return settings().deviceName; }
    QString portText() const { return QString::number(settings().port); }
    bool hideUnpaired() const { return settings().hideUnpaired; }
    bool blockUnpaired() const { return settings().blockUnpaired; }

    // The switches: each stores its setting.
    Q_INVOKABLE void setAutostart(bool value);
    Q_INVOKABLE void setCloseToTray(bool value);
    Q_INVOKABLE void setGridView(bool value);
    Q_INVOKABLE void setFilePreviews(bool value);
    Q_INVOKABLE void setDeleteSaved(bool value);
    Q_INVOKABLE void setOverwriteExisting(bool value);
    Q_INVOKABLE void setUploadInfo(bool value);
    Q_INVOKABLE void setHideUnpaired(bool value);
    Q_INVOKABLE void setBlockUnpaired(bool value);

    // The entries that open a dialog or a page.
    Q_INVOKABLE void openLanguage();
    Q_INVOKABLE void openTheme();
    Q_INVOKABLE void openAccentColor();
    Q_INVOKABLE void editPassword();
    Q_INVOKABLE void editDeviceName();
    Q_INVOKABLE void editPortAndDiscovery();
    Q_INVOKABLE void openLog();

    // Before the page's first frame: whether the one-time language prompt is due. When it is,
    // the first-start flag is cleared at once.
    bool pageStarted();
    // After the page's first frame: runs the prompt when pageStarted() found it due.
    void firstFrameShown();

    // What the handlers above start; awaitable for tests.
    QCoro::Task<> changeAutostart(bool value);
    QCoro::Task<> changePassword();
    QCoro::Task<> changeDeviceName();
    QCoro::Task<> changePortAndDiscovery();
    QCoro::Task<> chooseThemeMode();
    QCoro::Task<> onThemeModeChosen(std::optional<ThemeMode> mode);
    QCoro::Task<> chooseAccentColor();
    QCoro::Task<> runFirstStartPrompt();
    // Stops the server and starts it with `alias` and `port` (each defaulting to the settings),
    // stores what the server really took, then looks for the devices around again.
    QCoro::Task<> restartServerWithSettings(std::optional<QString> alias = std::nullopt,
                                            std::optional<int> port = std::nullopt);

    // The network dialog's starting values for `settings`.
    static NetworkSettingsArgs networkSettingsArgs(const SettingsState& settings);
    // Whether the language prompt is offered on this start at all.
    static bool firstStartPromptDue(bool firstStart, bool desktop, const QString& marker);

    // How long after the port dialog discovery is restarted.
    static constexpr int discoveryRestartDelayMs = 1000;
    static constexpr int firstStartPromptDelayMs = 1000;
    static constexpr int systemUiStyleDelayMs = 500;

signals:
    void textsChanged();
    void valuesChanged();

private:
    const SettingsState& settings() const;
    void startStore(QCoro::Task<> task, const char* what);

    StateContainer& m_container;
    DialogService& m_dialogs;
    SettingsPageHooks m_hooks;
    bool m_desktop;
    bool m_shown = true;
    bool m_promptDue = false;
};

}  // namespace quendrel
