#include "dialogs/qml_dialog_service.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "common/web_pages.h"
#include "devices/add_by_address_vm.h"
#include "devices/add_device_vm.h"
#include "devices/paired_device_editor.h"
#include "dialogs/dialog_request.h"
#include "dialogs/upload_summary_texts.h"
#include "inbox/delete_saved_switch.h"
#include "locale_settings.h"
#include "log/logger.h"
#include "pairing/pairing_request_vm.h"
#include "settings/accent_color_dialog_vm.h"
#include "settings/language_dialog_vm.h"
#include "settings/log_page_vm.h"
#include "settings/network_settings_form.h"
#include "settings/settings_labels.h"
#include "settings/settings_page_vm.h"
#include "translations.h"

namespace quendrel {

namespace {

const Logger& log() {
    static const Logger logger{QStringLiteral("Dialogs")};
    return logger;
}

}  // namespace

QmlDialogService::QmlDialogService(QObject* parent) : QObject(parent) {}

QmlDialogService::~QmlDialogService() = default;

void QmlDialogService::attach(QQuickItem* host) {
    if (host == m_host) return;
    disconnect(m_hostGone);
    const bool wasMounted = navigatorMounted();
    m_host = host;
    if (host) {
        m_hostGone = connect(host, &QObject::destroyed, this, [this]() {
            m_host = nullptr;
            emit navigatorMountedChanged();
        });
    }
    if (wasMounted != navigatorMounted()) emit navigatorMountedChanged();
}

void QmlDialogService::detach() {
    attach(nullptr);
}

QQuickItem* QmlDialogService::findHost(QObject* root) {
    if (!root) return nullptr;
    if (root->objectName() == QLatin1String(hostObjectName)) {
        if (auto* item = qobject_cast<QQuickItem*>(root)) return item;
    }
    return root->findChild<QQuickItem*>(QLatin1String(hostObjectName));
}

bool QmlDialogService::navigatorMounted() const {
    return !m_host.isNull();
}

QCoro::Task<std::optional<QVariant>> QmlDialogService::ask(
    QString kind, QVariantMap params, std::function<void(DialogRequest&)> onOpened) {
    if (!m_host) {
        log().warning(QStringLiteral("No dialog host to open \"%1\" on").arg(kind));
        co_return std::nullopt;
    }
    // Parented here so that a service going away answers its open dialogs with none.
    QPointer<DialogRequest> request = new DialogRequest(this);
    QQmlEngine::setObjectOwnership(request, QQmlEngine::CppOwnership);
    QVariant view;
    const bool opened = QMetaObject::invokeMethod(
        m_host, "openDialog", Q_RETURN_ARG(QVariant, view), Q_ARG(QVariant, kind),
        Q_ARG(QVariant, params), Q_ARG(QVariant, QVariant::fromValue<QObject*>(request)));
    QObject* viewObject = view.value<QObject*>();
    if (!opened || !viewObject) {
        log().warning(QStringLiteral("The dialog host could not open \"%1\"").arg(kind));
        delete request;
        co_return std::nullopt;
    }
    // A view destroyed without answering (its host went) counts as dismissed.
    connect(viewObject, &QObject::destroyed, request, &DialogRequest::dismiss);
    if (onOpened) onOpened(*request);

    auto waiting = request->result();
    std::optional<QVariant> answer = co_await waiting;
    // `this` may be gone by now; only the guarded request is touched.
    if (request) request->deleteLater();
    co_return answer;
}

QCoro::Task<std::optional<bool>> QmlDialogService::confirm(QString title,
                                                           std::optional<QString> text) {
    const auto& t = currentTranslations();
    QVariantMap params{
        {QStringLiteral("title"), title},
        {QStringLiteral("text"), text.value_or(QString())},
        {QStringLiteral("hasText"), text.has_value()},
        {QStringLiteral("cancelLabel"), t.answers().cancel()},
        {QStringLiteral("okLabel"), t.answers().ok()},
    };
    auto asking = ask(QStringLiteral("confirm"), std::move(params));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    co_return answer->toBool();
}

QCoro::Task<std::optional<bool>> QmlDialogService::overwriteFiles(std::optional<QString> names) {
    const auto& t = currentTranslations();
    QVariantMap params{
        {QStringLiteral("title"), t.uploadNotices().overwriteFilesQuestion()},
        {QStringLiteral("names"), names.value_or(QString())},
        {QStringLiteral("hasNames"), names.has_value()},
        {QStringLiteral("yesLabel"), t.answers().yesLabel()},
        {QStringLiteral("noLabel"), t.answers().no()},
        {QStringLiteral("cancelLabel"), t.answers().cancel()},
    };
    auto asking = ask(QStringLiteral("overwriteFiles"), std::move(params));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    co_return answer->toBool();
}

QCoro::Task<std::optional<QString>> QmlDialogService::textInput(QString title,
                                                                QString initialValue) {
    const auto& t = currentTranslations();
    QVariantMap params{
        {QStringLiteral("title"), title},
        {QStringLiteral("initialValue"), initialValue},
        {QStringLiteral("cancelLabel"), t.answers().cancel()},
        {QStringLiteral("okLabel"), t.answers().ok()},
    };
    auto asking = ask(QStringLiteral("textInput"), std::move(params));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    co_return answer->toString().trimmed();
}

QCoro::Task<std::optional<QString>> QmlDialogService::pin(QString hint, bool hintIsError,
                                                          bool digitsOnly) {
    const auto& t = currentTranslations();
    QVariantMap params{
        {QStringLiteral("title"), t.password().passwordShort()},
        {QStringLiteral("hint"), hint},
        {QStringLiteral("hintIsError"), hintIsError},
        {QStringLiteral("digitsOnly"), digitsOnly},
        {QStringLiteral("showLabel"), t.deviceList().show()},
        {QStringLiteral("hideLabel"), t.deviceList().hide()},
        {QStringLiteral("cancelLabel"), t.answers().cancel()},
        {QStringLiteral("okLabel"), t.answers().ok()},
    };
    auto asking = ask(QStringLiteral("pin"), std::move(params));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    // Exactly as typed: blanks can be part of a password.
    co_return answer->toString();
}

QCoro::Task<std::optional<bool>> QmlDialogService::singleActionSheet(QString title, QString text,
                                                                     QString buttonLabel,
                                                                     bool warning) {
    QVariantMap params{
        {QStringLiteral("title"), title},
        {QStringLiteral("text"), text},
        {QStringLiteral("buttonLabel"), buttonLabel},
        {QStringLiteral("warning"), warning},
    };
    auto asking = ask(QStringLiteral("singleAction"), std::move(params));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    // Its one button always means "go on", which callers read as false.
    co_return false;
}

QCoro::Task<std::optional<bool>> QmlDialogService::uploadSummary(QString alias, int sent,
                                                                 int failed, qint64 totalBytes,
                                                                 qint64 elapsedMs) {
    const UploadSummaryTexts texts =
        UploadSummaryTexts::make(currentTranslations(), alias, sent, failed, totalBytes, elapsedMs);
    QVariantMap params{
        {QStringLiteral("title"), texts.title},
        {QStringLiteral("sentLine"), texts.sentLine},
        {QStringLiteral("failedLine"), texts.failedLine},
        {QStringLiteral("stats"), texts.stats},
        {QStringLiteral("buttonLabel"), texts.buttonLabel},
    };
    auto asking = ask(QStringLiteral("uploadSummary"), std::move(params));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    co_return true;
}

QCoro::Task<std::optional<SaveToResult>> QmlDialogService::saveToSheet(SettingsNotifier& settings) {
    const auto& t = currentTranslations();
    QPointer<DeleteSavedSwitch> deleteSaved = new DeleteSavedSwitch(settings, this);
    QQmlEngine::setObjectOwnership(deleteSaved, QQmlEngine::CppOwnership);
    QVariantMap params{
        {QStringLiteral("title"), t.saving().saveTo()},
        {QStringLiteral("galleryTitle"), t.saving().gallery()},
        {QStringLiteral("gallerySubtitle"), t.saving().onlyImagesAndVideos()},
        {QStringLiteral("deleteSavedLabel"), t.settings().deleteSavedFiles()},
        {QStringLiteral("deleteSaved"), QVariant::fromValue<QObject*>(deleteSaved.data())},
    };
    auto asking = ask(QStringLiteral("saveTo"), std::move(params));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (deleteSaved) deleteSaved->deleteLater();
    if (!answer) co_return std::nullopt;
    co_return enumFromName<SaveToResult>(answer->toString().toStdString());
}

template <class Model>
QCoro::Task<std::optional<QVariant>> QmlDialogService::askOver(
    QString kind, QString key, QPointer<Model> model,
    std::function<void(DialogRequest&)> onOpened) {
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    QVariantMap params{{key, QVariant::fromValue<QObject*>(model.data())}};
    auto asking = ask(std::move(kind), std::move(params),
                      [model, onOpened = std::move(onOpened)](DialogRequest& request) {
                          if (!model) return;
                          // Not shown from the moment it starts closing, rather than from the
                          // moment this coroutine hears of it.
                          connect(&request, &DialogRequest::finishedChanged, model,
                                  [model] { model->markClosed(); });
                          if (onOpened) onOpened(request);
                      });
    std::optional<QVariant> answer = co_await std::move(asking);
    if (model) model->markClosed();
    co_return answer;
}

QCoro::Task<> QmlDialogService::pairingRequest(FavoriteDevice candidate) {
    const PairingActions actions = m_pairing.forWaitingRequest();
    QPointer<PairingRequestVm> page =
        new PairingRequestVm(std::move(candidate), actions, *this, this);
    auto asking = askOver(QStringLiteral("pairingRequest"), QStringLiteral("pairing"), page);
    co_await std::move(asking);
    if (page) page->deleteLater();
    // Leaving the page in any way declines; after an approval or a decline this second answer
    // is dropped by the request. A page that could not open declines at once.
    if (actions.respond) actions.respond(false);
}

QCoro::Task<std::optional<FavoriteDevice>> QmlDialogService::editPairedDevice(
    FavoriteDevice device) {
    QPointer<PairedDeviceEditor> editor = new PairedDeviceEditor(std::move(device), this);
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::CppOwnership);
    QVariantMap params{{QStringLiteral("editor"), QVariant::fromValue<QObject*>(editor.data())}};
    auto asking = ask(QStringLiteral("editPairedDevice"), std::move(params));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!editor) co_return std::nullopt;
    editor->deleteLater();
    if (!answer) co_return std::nullopt;
    co_return editor->edited();
}

QCoro::Task<bool> QmlDialogService::addDevice(AddDeviceVm* vm) {
    QQmlEngine::setObjectOwnership(vm, QQmlEngine::CppOwnership);
    QVariantMap params{{QStringLiteral("vm"), QVariant::fromValue<QObject*>(vm)}};
    auto asking = ask(QStringLiteral("addDevice"), std::move(params));
    const std::optional<QVariant> answer = co_await std::move(asking);
    co_return answer.has_value();
}

QCoro::Task<> QmlDialogService::addByAddress(AddByAddressVm* vm) {
    auto asking =
        askOver(QStringLiteral("addByAddress"), QStringLiteral("vm"), QPointer<AddByAddressVm>(vm));
    co_await std::move(asking);
}

QCoro::Task<> QmlDialogService::helpPage() {
    QVariantMap params{{QStringLiteral("websiteUrl"), productPageUrl()}};
    auto asking = ask(QStringLiteral("helpPage"), std::move(params));
    co_await std::move(asking);
}

QCoro::Task<std::optional<int>> QmlDialogService::networkSettings(NetworkSettingsArgs args,
                                                                  SettingsNotifier& settings,
                                                                  FirewallService& firewall) {
    QPointer<NetworkSettingsForm> form =
        new NetworkSettingsForm(args, settings, *this, firewall, this);
    // A save under way stops from the moment the dialog starts closing.
    auto asking = askOver(QStringLiteral("networkSettings"), QStringLiteral("form"), form);
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (form) form->deleteLater();
    if (!answer) co_return std::nullopt;
    co_return answer->toInt();
}

QCoro::Task<> QmlDialogService::languageDialog(SettingsNotifier& settings) {
    QPointer<LanguageDialogVm> vm =
        new LanguageDialogVm(settings, *this, m_languageHooks, LocaleSettings::instance(), this);
    auto asking = askOver(QStringLiteral("language"), QStringLiteral("vm"), vm);
    co_await std::move(asking);
    if (vm) vm->deleteLater();
}

QCoro::Task<> QmlDialogService::aboutPage() {
    auto asking = ask(QStringLiteral("aboutPage"), QVariantMap());
    co_await std::move(asking);
}

QCoro::Task<> QmlDialogService::logPage(LogPageVm* vm) {
    auto asking = askOver(QStringLiteral("logPage"), QStringLiteral("vm"), QPointer<LogPageVm>(vm));
    co_await std::move(asking);
}

QCoro::Task<> QmlDialogService::settingsPage(SettingsPageVm* vm) {
    QPointer<SettingsPageVm> guarded(vm);
    const bool prompt = vm->pageStarted();
    QQuickWindow* window = m_host ? m_host->window() : nullptr;
    auto asking = askOver(QStringLiteral("settingsPage"), QStringLiteral("vm"), guarded,
                          [guarded, prompt, window](DialogRequest&) {
                              if (!prompt || !window) return;
                              connect(window, &QQuickWindow::frameSwapped, guarded,
                                      &SettingsPageVm::firstFrameShown, Qt::SingleShotConnection);
                              window->update();
                          });
    co_await std::move(asking);
}

QCoro::Task<std::optional<ThemeMode>> QmlDialogService::themeModeDialog(ThemeMode current) {
    const auto& t = currentTranslations();
    const QStringList labels{themeModeLabel(ThemeMode::system), themeModeLabel(ThemeMode::light),
                             themeModeLabel(ThemeMode::dark)};
    QVariantMap params{
        {QStringLiteral("title"), t.settings().theme()},
        {QStringLiteral("labels"), labels},
        {QStringLiteral("currentIndex"), static_cast<int>(current)},
        {QStringLiteral("cancelLabel"), t.answers().cancel()},
    };
    auto asking = ask(QStringLiteral("themeMode"), std::move(params));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    const int index = answer->toInt();
    if (index < 0 || index > static_cast<int>(ThemeMode::dark)) co_return std::nullopt;
    co_return static_cast<ThemeMode>(index);
}

QCoro::Task<> QmlDialogService::accentColorDialog(SettingsNotifier& settings,
                                                  std::optional<QColor> initialColor) {
    const auto& t = currentTranslations();
    QPointer<AccentColorDialogVm> vm = new AccentColorDialogVm(settings, initialColor, this);
    QQmlEngine::setObjectOwnership(vm, QQmlEngine::CppOwnership);
    QVariantMap params{
        {QStringLiteral("vm"), QVariant::fromValue<QObject*>(vm.data())},
        {QStringLiteral("title"), t.settings().primaryColorLabel()},
        {QStringLiteral("dynamicLabel"), t.settings().accentColor().dynamicColor()},
        {QStringLiteral("cancelLabel"), t.answers().cancel()},
        {QStringLiteral("okLabel"), t.answers().ok()},
    };
    auto asking = ask(QStringLiteral("accentColor"), std::move(params));
    co_await std::move(asking);
    if (vm) vm->deleteLater();
}

void QmlDialogService::showInfoSnackBar(QString text, std::optional<SnackBarAction> action) {
    const auto& t = currentTranslations();
    QVariantMap params{
        {QStringLiteral("text"), text},
        {QStringLiteral("error"), false},
        {QStringLiteral("actionLabel"), action ? action->label : QString()},
        {QStringLiteral("showCloseIcon"), !action.has_value()},
        {QStringLiteral("closeLabel"), t.actions().closeLabel()},
    };
    showSnackBar(std::move(params), std::move(action));
}

void QmlDialogService::showErrorSnackBar(QString text) {
    const auto& t = currentTranslations();
    QVariantMap params{
        {QStringLiteral("text"), text},
        {QStringLiteral("error"), true},
        {QStringLiteral("actionLabel"), QString()},
        {QStringLiteral("showCloseIcon"), true},
        {QStringLiteral("closeLabel"), t.actions().closeLabel()},
    };
    showSnackBar(std::move(params), std::nullopt);
}

void QmlDialogService::hideSnackBar() {
    if (m_host) QMetaObject::invokeMethod(m_host, "hideSnackBar");
}

void QmlDialogService::showSnackBar(QVariantMap params, std::optional<SnackBarAction> action) {
    if (!m_host) {
        log().fine(QStringLiteral("No dialog host for the snack bar \"%1\"")
                       .arg(params.value(QStringLiteral("text")).toString()));
        return;
    }
    auto* request = new DialogRequest(this);
    QQmlEngine::setObjectOwnership(request, QQmlEngine::CppOwnership);
    if (action && action->onPressed) {
        connect(request, &DialogRequest::accepted, request,
                [onPressed = action->onPressed](const QVariant&) { onPressed(); });
    }
    QVariant view;
    const bool shown = QMetaObject::invokeMethod(
        m_host, "showSnackBar", Q_RETURN_ARG(QVariant, view), Q_ARG(QVariant, params),
        Q_ARG(QVariant, QVariant::fromValue<QObject*>(request)));
    QObject* viewObject = view.value<QObject*>();
    if (!shown || !viewObject) {
        log().warning(QStringLiteral("The dialog host could not show a snack bar"));
        delete request;
        return;
    }
    connect(viewObject, &QObject::destroyed, request, &QObject::deleteLater);
}

}  // namespace quendrel

namespace quendrel {

void QmlDialogService::closeAll() {
    if (m_host) QMetaObject::invokeMethod(m_host, "closeAll");
}

}  // namespace quendrel
