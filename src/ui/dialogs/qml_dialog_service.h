#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "core/platform/dialog_service.h"
#include "core/records/enums.h"
#include "ui/dialogs/dialog_host_item.h"
#include "ui/pairing/pairing_actions.h"
#include "ui/settings/language_dialog_view_model.h"
#include "ui/settings/network_settings_args.h"

namespace quendrel {

class AddByAddressViewModel;
class AddDeviceViewModel;
class DialogRequest;
class FirewallService;
class LogPageViewModel;
class SettingsNotifier;
class SettingsPageViewModel;

// Opens the app's dialogs, sheets and snack bars on the window's DialogHost (the QML item that
// Main.qml places once), each through a typed request of its family. What a caller words goes
// in the request; the views' own labels come from Texts, in the current locale.
class QmlDialogService : public QObject, public DialogService {
    Q_OBJECT
    Q_PROPERTY(bool navigatorMounted READ navigatorMounted NOTIFY navigatorMountedChanged)

public:
    static constexpr const char* hostObjectName = "dialogHost";

    explicit QmlDialogService(QObject* parent = nullptr);
    ~QmlDialogService() override;

    // The host is remembered until it is destroyed or another one is attached; dialogs open
    // while it goes away are answered with none.
    Q_INVOKABLE void attach(DialogHostItem* host);
    Q_INVOKABLE void detach();
    // Dismisses every dialog and sheet that is open.
    Q_INVOKABLE void closeAll();
    DialogHostItem* host() const { return m_host; }

    // The DialogHost below `root` (a window or its content item), or null.
    static DialogHostItem* findHost(QObject* root);

    bool navigatorMounted() const override;

    QCoro::Task<std::optional<bool>> confirm(QString title, std::optional<QString> text) override;
    QCoro::Task<std::optional<bool>> overwriteFiles(std::optional<QString> names) override;
    QCoro::Task<std::optional<QString>> textInput(QString title, QString initialValue) override;
    QCoro::Task<std::optional<QString>> pin(QString hint, bool hintIsError,
                                            bool digitsOnly) override;
    QCoro::Task<std::optional<bool>> singleActionSheet(QString title, QString text,
                                                       QString buttonLabel, bool warning) override;
    QCoro::Task<std::optional<bool>> uploadSummary(QString alias, int sent, int failed,
                                                   qint64 totalBytes, qint64 elapsedMs,
                                                   QString reason = {}) override;
    // The phone's save-to sheet: gallery from its tile, none when dismissed. Its switch stores
    // `settings`' deleteSaved at once.
    QCoro::Task<std::optional<SaveToResult>> saveToSheet(SettingsNotifier& settings);
    // Pushes the pairing request page over the window; completes once it is gone, having
    // answered no unless the page answered first.
    QCoro::Task<> pairingRequest(FavoriteDevice candidate) override;
    // The paired-device editor on `device`: the changed copy on OK, none on Cancel or dismissal.
    QCoro::Task<std::optional<FavoriteDevice>> editPairedDevice(FavoriteDevice device);
    // The add-device dialog on `vm`: true once the person picked a device or the address entry.
    QCoro::Task<bool> addDevice(AddDeviceViewModel* vm);
    // The address dialog on `vm`; completes when it is closed, marking `vm` no longer shown.
    QCoro::Task<> addByAddress(AddByAddressViewModel* vm);
    // Pushes the help page; completes once it is closed.
    QCoro::Task<> helpPage();
    // The network settings dialog from `args`: it stores what OK confirms through `settings`
    // and closes with the port stored; none on Cancel or dismissal.
    QCoro::Task<std::optional<int>> networkSettings(NetworkSettingsArgs args,
                                                    SettingsNotifier& settings,
                                                    FirewallService& firewall);
    // The language dialog over `settings`' "locale"; completes once it is closed.
    QCoro::Task<> languageDialog(SettingsNotifier& settings);
    // What the language dialog refreshes and asks with beyond the settings.
    void setLanguageHooks(LanguageDialogHooks hooks) { m_languageHooks = std::move(hooks); }
    // Pushes the about page (its model is the About singleton); completes once it is closed.
    QCoro::Task<> aboutPage();
    // Pushes the log and information page on `vm`; completes once it is closed, marking `vm`
    // closed from the moment it starts closing.
    QCoro::Task<> logPage(LogPageViewModel* vm);
    // Pushes the settings page on `vm`; completes once it is closed, marking `vm` no longer
    // shown from the moment it starts closing.
    QCoro::Task<> settingsPage(SettingsPageViewModel* vm);
    // The theme choice: the mode picked, none when dismissed.
    QCoro::Task<std::optional<ThemeMode>> themeModeDialog(ThemeMode current);
    // The accent colour dialog; it stores every change in `settings` itself.
    QCoro::Task<> accentColorDialog(SettingsNotifier& settings, std::optional<QColor> initialColor);
    // What the pairing page's answers do; without them approving fails and answers go nowhere.
    void setPairingActions(PairingActions actions) { m_pairing = std::move(actions); }

    void showInfoSnackBar(QString text, std::optional<SnackBarAction> action = {}) override;
    void showErrorSnackBar(QString text) override;
    // Takes the snack bar on screen away at once, if one shows.
    void hideSnackBar();

signals:
    void navigatorMountedChanged();

private:
    // Opens the view for `request` (made here, parented to this) and waits for its one answer.
    // `onOpened` sees the request as soon as the view is up.
    QCoro::Task<std::optional<QVariant>> ask(ViewRequest* request,
                                             std::function<void(DialogRequest&)> onOpened = {});
    // Opens the view for `request` over `model`; the model, which this keeps in C++ hands, is
    // told to stop acting for the view from the moment the view starts closing (markClosed),
    // and again once the answer is in. `onOpened` sees the request as well.
    template <class Model>
    QCoro::Task<std::optional<QVariant>> askOver(ViewRequest* request, QPointer<Model> model,
                                                 std::function<void(DialogRequest&)> onOpened = {});
    void showSnackBar(QString text, bool error, std::optional<SnackBarAction> action);

    QPointer<DialogHostItem> m_host;
    QMetaObject::Connection m_hostGone;
    PairingActions m_pairing;
    LanguageDialogHooks m_languageHooks;
};

}  // namespace quendrel
