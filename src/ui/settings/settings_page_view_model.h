#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/enums.h"
#include "core/records/settings_state.h"
#include "core/store/persistence_service.h"
#include "i18n/locale_settings.h"
#include "translations.h"
#include "ui/settings/setting_switch.h"
#include "ui/settings/settings_page_hooks.h"

namespace quendrel {

class DialogService;
class NearbyDevicesNotifier;
class ServerNotifier;
class SettingsNotifier;
class TransferHooks;
class TranslationProvider;

// The settings page of one opening: every entry's title and value, read live from the settings
// and the server, and what tapping an entry does. Settings are stored the moment they change;
// whatever a handler shows after a wait is shown only while the page is still open.
class SettingsPageViewModel : public QObject {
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
    Q_PROPERTY(QString passwordTitle READ passwordTitle NOTIFY textsChanged)
    Q_PROPERTY(QString deviceNameTitle READ deviceNameTitle NOTIFY textsChanged)
    Q_PROPERTY(QString portTitle READ portTitle NOTIFY textsChanged)
    Q_PROPERTY(QString logTitle READ logTitle NOTIFY textsChanged)

    Q_PROPERTY(QString languageSubtitle READ languageSubtitle NOTIFY valuesChanged)
    Q_PROPERTY(QString themeSubtitle READ themeSubtitle NOTIFY valuesChanged)
    Q_PROPERTY(QString primaryColorSubtitle READ primaryColorSubtitle NOTIFY valuesChanged)
    Q_PROPERTY(bool hasPrimaryColor READ hasPrimaryColor NOTIFY valuesChanged)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY valuesChanged)
    Q_PROPERTY(bool passwordSet READ passwordSet NOTIFY valuesChanged)
    Q_PROPERTY(QString passwordSubtitle READ passwordSubtitle NOTIFY valuesChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY valuesChanged)
    Q_PROPERTY(QString portText READ portText NOTIFY valuesChanged)

    // The switches, each a row of the page bound to one on/off setting.
    Q_PROPERTY(quendrel::SettingSwitch* autostart MEMBER m_autostart CONSTANT)
    Q_PROPERTY(quendrel::SettingSwitch* closeToTray MEMBER m_closeToTray CONSTANT)
    Q_PROPERTY(quendrel::SettingSwitch* gridView MEMBER m_gridView CONSTANT)
    Q_PROPERTY(quendrel::SettingSwitch* filePreviews MEMBER m_filePreviews CONSTANT)
    Q_PROPERTY(quendrel::SettingSwitch* deleteSaved MEMBER m_deleteSaved CONSTANT)
    Q_PROPERTY(quendrel::SettingSwitch* overwriteExisting MEMBER m_overwriteExisting CONSTANT)
    Q_PROPERTY(quendrel::SettingSwitch* uploadInfo MEMBER m_uploadInfo CONSTANT)
    Q_PROPERTY(quendrel::SettingSwitch* hideUnpaired MEMBER m_hideUnpaired CONSTANT)
    Q_PROPERTY(quendrel::SettingSwitch* blockUnpaired MEMBER m_blockUnpaired CONSTANT)

public:
    struct Services {
        SettingsNotifier& settings;
        ServerNotifier& server;
        NearbyDevicesNotifier& nearby;
        TransferHooks& transfer;
    };

    // `translations`, when given, refreshes the texts when the locale changes.
    SettingsPageViewModel(Services services, DialogService& dialogs, SettingsPageHooks hooks,
                          const TranslationProvider* translations = nullptr,
                          QObject* parent = nullptr);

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
    QString passwordTitle() const;
    QString deviceNameTitle() const;
    QString portTitle() const;
    QString logTitle() const;

    QString languageSubtitle() const;
    QString themeSubtitle() const;
    QString primaryColorSubtitle() const;
    bool hasPrimaryColor() const { return settings().primaryColor.has_value(); }
    QColor primaryColor() const { return settings().primaryColor.value_or(QColor()); }
    bool passwordSet() const { return settings().passwordHash.has_value(); }
    QString passwordSubtitle() const;
    QString deviceName() const { return settings().deviceName; }
    QString portText() const { return QString::number(settings().port); }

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

    // Owned by the page; its title follows the locale, its value the settings.
    SettingSwitch* makeSwitch(const Setting<bool>& setting, SettingSwitch::Title title,
                              SettingSwitch::Store store = {});

    const Services m_services;
    DialogService& m_dialogs;
    SettingsPageHooks m_hooks;
    bool m_desktop;
    bool m_shown = true;
    bool m_promptDue = false;

    SettingSwitch* const m_autostart = makeSwitch(
        setting::autostart,
        [] { return currentTranslations().settings().autostartOnSystemStartup(); },
        [this](bool value) { return changeAutostart(value); });
    SettingSwitch* const m_closeToTray = makeSwitch(setting::closeToTray, [] {
        return currentTranslations().settings().keepRunningInBackground();
    });
    SettingSwitch* const m_gridView =
        makeSwitch(setting::gridView, [] { return currentTranslations().inbox().gridViewLabel(); });
    SettingSwitch* const m_filePreviews = makeSwitch(
        setting::filePreviews, [] { return currentTranslations().settings().showFilePreviews(); });
    SettingSwitch* const m_deleteSaved = makeSwitch(
        setting::deleteSaved, [] { return currentTranslations().settings().deleteSavedFiles(); });
    SettingSwitch* const m_overwriteExisting = makeSwitch(setting::overwriteExisting, [] {
        return currentTranslations().devices().overwriteExistingFiles();
    });
    SettingSwitch* const m_uploadInfo = makeSwitch(
        setting::uploadInfo, [] { return currentTranslations().settings().showUploadInfo(); });
    SettingSwitch* const m_hideUnpaired = makeSwitch(setting::hideUnpaired, [] {
        return currentTranslations().settings().hideUnpairedDevices();
    });
    SettingSwitch* const m_blockUnpaired = makeSwitch(setting::blockUnpaired, [] {
        return currentTranslations().settings().blockPairingRequests();
    });
};

}  // namespace quendrel
