/*
 * Opens dialogs, sheets, pages and snack bars on the attached host and hands the answers back as
 * coroutine results. The typed methods build a request, pass it to ask() and turn its QVariant
 * answer into their own type; where the model must hear of the closing at once they go through
 * askOver(), which wraps ask(). Without a host in m_host, dialogs answer none immediately and
 * snack bars are dropped, so attach() has to come first. Snack bars bypass ask(): nobody waits for
 * them, and their request is freed along with its view.
 */
#include "ui/dialogs/qml_dialog_service.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "core/log/logger.h"
#include "i18n/locale_settings.h"
#include "translations.h"
#include "ui/common/web_pages.h"
#include "ui/devices/add_by_address_view_model.h"
#include "ui/devices/add_device_view_model.h"
#include "ui/devices/paired_device_editor.h"
#include "ui/dialogs/choice_request.h"
#include "ui/dialogs/dialog_request.h"
#include "ui/dialogs/form_request.h"
#include "ui/dialogs/page_request.h"
#include "ui/dialogs/question_request.h"
#include "ui/dialogs/sheet_request.h"
#include "ui/dialogs/snack_bar_request.h"
#include "ui/dialogs/text_request.h"
#include "ui/dialogs/upload_summary_texts.h"
#include "ui/inbox/delete_saved_switch.h"
#include "ui/pairing/pairing_request_view_model.h"
#include "ui/settings/accent_color_dialog_view_model.h"
#include "ui/settings/language_dialog_view_model.h"
#include "ui/settings/log_page_view_model.h"
#include "ui/settings/network_settings_form.h"
#include "ui/settings/settings_labels.h"
#include "ui/settings/settings_page_view_model.h"

namespace quendrel {

namespace {

// Built on the first call, so it does not depend on the order in which static objects are
// initialised.
const Logger& log() {
    static const Logger logger{QStringLiteral("Dialogs")};
    return logger;
}

}  // namespace

QmlDialogService::QmlDialogService(QObject* parent) : QObject(parent) {}

// Requests still open are children and die in the QObject destructor, which settles them with
// none. Their coroutines resume later from the event loop, when the service is gone, so code after
// a co_await in this class may use only locals and guarded pointers, never members.
QmlDialogService::~QmlDialogService() = default;

void QmlDialogService::attach(DialogHostItem* host) {
    if (host == m_host) return;
    // The old host may live on after being replaced; were it still connected, its later
    // destruction would clear the new host.
    disconnect(m_hostGone);
    // Taken before m_host changes, so that the signal goes out only on a real change: swapping one
    // host for another emits nothing, while detaching the only one emits once.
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

DialogHostItem* QmlDialogService::findHost(QObject* root) {
    if (!root) return nullptr;
    // findChild() looks only below its object, so the root is tested by itself first. A root with
    // the right name but another type falls through to the search.
    if (root->objectName() == QLatin1String(hostObjectName)) {
        if (auto* item = qobject_cast<DialogHostItem*>(root)) return item;
    }
    return root->findChild<DialogHostItem*>(QLatin1String(hostObjectName));
}

bool QmlDialogService::navigatorMounted() const {
    return !m_host.isNull();
}

// Gives none in three cases: no host, no view opened, or a dismissal. Otherwise it gives the
// accepted value. It takes over the request and deletes it on each of these paths, so callers must
// not keep a plain pointer to it.
QCoro::Task<std::optional<QVariant>> QmlDialogService::ask(
    ViewRequest* request, std::function<void(DialogRequest&)> onOpened) {
    // Parented here so that a service going away answers its open dialogs with none.
    QPointer<ViewRequest> guarded = request;
    if (!m_host) {
        log().warning(QStringLiteral("No dialog host to open \"%1\"").arg(request->kindName()));
        delete request;
        co_return std::nullopt;
    }
    // Keeps the QML garbage collector off the request, whose lifetime is decided by the deletes in
    // this function.
    QQmlEngine::setObjectOwnership(request, QQmlEngine::CppOwnership);
    m_host->open(request);
    // The host's handlers ran inside open(), so the request may already have been destroyed; the
    // guard is tested before the view is read.
    if (!guarded || !guarded->view()) {
        if (guarded) {
            log().warning(
                QStringLiteral("The dialog host could not open \"%1\"").arg(request->kindName()));
            // With no view using it, the request can go at once instead of through the event loop.
            delete request;
        }
        co_return std::nullopt;
    }
    // Runs before the coroutine suspends, so that whatever it connects is in place when a later
    // click finishes the request.
    if (onOpened) onOpened(*request);

    auto waiting = request->result();
    std::optional<QVariant> answer = co_await waiting;
    // `this` may be gone by now; only the guarded request is touched.
    if (guarded) guarded->deleteLater();
    co_return answer;
}

QCoro::Task<std::optional<bool>> QmlDialogService::confirm(QString title,
                                                           std::optional<QString> text) {
    auto asking = ask(
        new QuestionRequest(ViewRequest::Kind::Confirm, std::move(title), std::move(text), this));
    const std::optional<QVariant> answer = co_await std::move(asking);
    // None stays distinct from an accepted false, so a caller can tell a refusal from a dialog
    // that was dismissed or never opened.
    if (!answer) co_return std::nullopt;
    co_return answer->toBool();
}

QCoro::Task<std::optional<bool>> QmlDialogService::overwriteFiles(std::optional<QString> names) {
    // Its title is the view's own text.
    auto asking = ask(
        new QuestionRequest(ViewRequest::Kind::OverwriteFiles, QString(), std::move(names), this));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    co_return answer->toBool();
}

QCoro::Task<std::optional<QString>> QmlDialogService::textInput(QString title,
                                                                QString initialValue) {
    auto asking = ask(new TextRequest(
        ViewRequest::Kind::TextInput,
        {.title = std::move(title), .initialValue = std::move(initialValue)}, this));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    // Outer blanks go: "  Docs " gives "Docs". A field of blanks gives an empty string, not none,
    // because the person did accept.
    co_return answer->toString().trimmed();
}

QCoro::Task<std::optional<QString>> QmlDialogService::pin(QString hint, bool hintIsError,
                                                          bool digitsOnly) {
    auto asking = ask(new TextRequest(
        ViewRequest::Kind::Pin,
        {.hint = std::move(hint), .hintIsError = hintIsError, .digitsOnly = digitsOnly}, this));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    // Exactly as typed: blanks can be part of a password.
    co_return answer->toString();
}

QCoro::Task<std::optional<bool>> QmlDialogService::singleActionSheet(QString title, QString text,
                                                                     QString buttonLabel,
                                                                     bool warning) {
    auto asking = ask(new SheetRequest(ViewRequest::Kind::SingleAction,
                                       {.title = std::move(title),
                                        .text = std::move(text),
                                        .buttonLabel = std::move(buttonLabel),
                                        .warning = warning},
                                       this));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    // Its one button always means "go on", which callers read as false.
    co_return false;
}

QCoro::Task<std::optional<bool>> QmlDialogService::uploadSummary(QString alias, int sent,
                                                                 int failed, qint64 totalBytes,
                                                                 qint64 elapsedMs, QString reason) {
    // The wording is settled before the sheet opens; the request carries finished strings rather
    // than counts and durations.
    const UploadSummaryTexts texts = UploadSummaryTexts::make(
        currentTranslations(), alias, sent, failed, totalBytes, elapsedMs, reason);
    auto asking = ask(new SheetRequest(ViewRequest::Kind::UploadSummary,
                                       {.title = texts.title,
                                        .buttonLabel = texts.buttonLabel,
                                        .sentLine = texts.sentLine,
                                        .failedLine = texts.failedLine,
                                        .stats = texts.stats},
                                       this));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    // Any accepted value counts as true; what the view passed is not read.
    co_return true;
}

QCoro::Task<std::optional<SaveToResult>> QmlDialogService::saveToSheet(SettingsNotifier& settings) {
    // Made here because the sheet only points to it. It has to outlive the sheet, so it is
    // released after the answer, and the guard covers a service that took this child down with it.
    QPointer<DeleteSavedSwitch> deleteSaved = new DeleteSavedSwitch(settings, this);
    QQmlEngine::setObjectOwnership(deleteSaved, QQmlEngine::CppOwnership);
    auto asking =
        ask(new SheetRequest(ViewRequest::Kind::SaveTo, {.deleteSaved = deleteSaved}, this));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (deleteSaved) deleteSaved->deleteLater();
    if (!answer) co_return std::nullopt;
    // The gallery tile is the sheet's one way on.
    co_return SaveToResult::gallery;
}

// The model type must have markClosed() and bear two calls to it: an ordinary closing calls it on
// finishedChanged and again once the answer has arrived. Being defined in this source file, the
// template can be used only from here.
template <class Model>
QCoro::Task<std::optional<QVariant>> QmlDialogService::askOver(
    ViewRequest* request, QPointer<Model> model, std::function<void(DialogRequest&)> onOpened) {
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    // The model is captured as a guarded pointer and is also the context of the connection, so if
    // it is destroyed while the view is up, the connection goes with it.
    auto asking = ask(request, [model, onOpened = std::move(onOpened)](DialogRequest& request) {
        if (!model) return;
        // Not shown from the moment it starts closing, rather than from the
        // moment this coroutine hears of it.
        connect(&request, &DialogRequest::finishedChanged, model, [model] { model->markClosed(); });
        if (onOpened) onOpened(request);
    });
    std::optional<QVariant> answer = co_await std::move(asking);
    // Covers the endings without a finishedChanged: a view that never opened, where the callback
    // above did not run, and a request destroyed unanswered, whose destructor emits no signals.
    if (model) model->markClosed();
    co_return answer;
}

QCoro::Task<> QmlDialogService::pairingRequest(FavoriteDevice candidate) {
    // Copied into the coroutine before the wait, because the decline at the end may run when the
    // service and m_pairing no longer exist.
    const PairingActions actions = m_pairing.forWaitingRequest();
    QPointer<PairingRequestViewModel> page =
        new PairingRequestViewModel(std::move(candidate), actions, *this, this);
    auto asking = askOver(new PageRequest(page.data(), this), page);
    co_await std::move(asking);
    // The page may have died with the service; the decline below is sent in that case too.
    if (page) page->deleteLater();
    // Leaving the page in any way declines; after an approval or a decline this second answer
    // is dropped by the request. A page that could not open declines at once.
    if (actions.respond) actions.respond(false);
}

QCoro::Task<std::optional<FavoriteDevice>> QmlDialogService::editPairedDevice(
    FavoriteDevice device) {
    QPointer<PairedDeviceEditor> editor = new PairedDeviceEditor(std::move(device), this);
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::CppOwnership);
    // The editor has no markClosed(), so this goes through ask() and sets the ownership by hand
    // above.
    auto asking = ask(new FormRequest(editor.data(), this));
    const std::optional<QVariant> answer = co_await std::move(asking);
    // The result is in the editor, not in the answer, so without the editor there is nothing to
    // return even after an OK.
    if (!editor) co_return std::nullopt;
    // This only schedules the deletion, which leaves the editor readable for edited() below.
    editor->deleteLater();
    if (!answer) co_return std::nullopt;
    co_return editor->edited();
}

QCoro::Task<bool> QmlDialogService::addDevice(AddDeviceViewModel* vm) {
    QQmlEngine::setObjectOwnership(vm, QQmlEngine::CppOwnership);
    auto asking = ask(new FormRequest(vm, this));
    const std::optional<QVariant> answer = co_await std::move(asking);
    // The dialog's model holds what was picked; here the mere presence of an answer means yes.
    co_return answer.has_value();
}

QCoro::Task<> QmlDialogService::addByAddress(AddByAddressViewModel* vm) {
    // The caller's model is not deleted here, and the guarded pointer lets the caller destroy it
    // while the dialog is open.
    auto asking = askOver(new FormRequest(vm, this), QPointer<AddByAddressViewModel>(vm));
    co_await std::move(asking);
}

QCoro::Task<> QmlDialogService::helpPage() {
    auto asking = ask(new PageRequest(productPageUrl(), this));
    co_await std::move(asking);
}

QCoro::Task<std::optional<int>> QmlDialogService::networkSettings(NetworkSettingsArgs args,
                                                                  SettingsNotifier& settings,
                                                                  FirewallService& firewall) {
    QPointer<NetworkSettingsForm> form =
        new NetworkSettingsForm(args, settings, *this, firewall, this);
    // A save under way stops from the moment the dialog starts closing.
    auto asking = askOver(new FormRequest(form.data(), this), form);
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (form) form->deleteLater();
    if (!answer) co_return std::nullopt;
    // The view has to close through confirmPort(): confirm() would answer true, which toInt()
    // reads as port 1.
    co_return answer->toInt();
}

QCoro::Task<> QmlDialogService::languageDialog(SettingsNotifier& settings) {
    QPointer<LanguageDialogViewModel> vm = new LanguageDialogViewModel(
        settings, *this, m_languageHooks, LocaleSettings::instance(), this);
    auto asking = askOver(new FormRequest(vm.data(), this), vm);
    co_await std::move(asking);
    if (vm) vm->deleteLater();
}

QCoro::Task<> QmlDialogService::aboutPage() {
    auto asking = ask(new PageRequest(this));
    co_await std::move(asking);
}

QCoro::Task<> QmlDialogService::logPage(LogPageViewModel* vm) {
    auto asking = askOver(new PageRequest(vm, this), QPointer<LogPageViewModel>(vm));
    co_await std::move(asking);
}

QCoro::Task<> QmlDialogService::settingsPage(SettingsPageViewModel* vm) {
    QPointer<SettingsPageViewModel> guarded(vm);
    // Asked before the page opens; the result decides whether firstFrameShown() gets connected
    // below.
    const bool prompt = vm->pageStarted();
    // Null without a host, in which case the page does not open either. The plain pointer is
    // enough because the callback uses it while the view is being opened, before anything is
    // awaited.
    QQuickWindow* window = m_host ? m_host->window() : nullptr;
    auto asking =
        askOver(new PageRequest(vm, this), guarded, [guarded, prompt, window](DialogRequest&) {
            if (!prompt || !window) return;
            // Only the next frame counts, hence the single shot. With the threaded render loop
            // this signal comes from the render thread; as no direct connection is asked for, the
            // call is queued to the model's own thread.
            connect(window, &QQuickWindow::frameSwapped, guarded,
                    &SettingsPageViewModel::firstFrameShown, Qt::SingleShotConnection);
            // An idle window swaps no frames, so one is requested; otherwise the signal might not
            // come until something else repaints.
            window->update();
        });
    co_await std::move(asking);
}

QCoro::Task<std::optional<ThemeMode>> QmlDialogService::themeModeDialog(ThemeMode current) {
    // Row numbers are cast to ThemeMode and back, so this order must match the values of the enum.
    // A new mode needs a row here and a look at the upper bound below.
    QStringList labels{themeModeLabel(ThemeMode::system), themeModeLabel(ThemeMode::light),
                       themeModeLabel(ThemeMode::dark)};
    auto asking = ask(new ChoiceRequest(ViewRequest::Kind::ThemeMode, std::move(labels),
                                        static_cast<int>(current), this));
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    const int index = answer->toInt();
    // A row outside the list, such as -1, counts as no choice instead of being cast to a mode that
    // does not exist.
    if (index < 0 || index > static_cast<int>(ThemeMode::dark)) co_return std::nullopt;
    co_return static_cast<ThemeMode>(index);
}

QCoro::Task<> QmlDialogService::accentColorDialog(SettingsNotifier& settings,
                                                  std::optional<QColor> initialColor) {
    QPointer<AccentColorDialogViewModel> vm =
        new AccentColorDialogViewModel(settings, initialColor, this);
    // Set by hand because this dialog does not go through askOver(), which would do it.
    QQmlEngine::setObjectOwnership(vm, QQmlEngine::CppOwnership);
    auto asking = ask(new FormRequest(vm.data(), this));
    co_await std::move(asking);
    if (vm) vm->deleteLater();
}

void QmlDialogService::showInfoSnackBar(QString text, std::optional<SnackBarAction> action) {
    showSnackBar(std::move(text), false, std::move(action));
}

void QmlDialogService::showErrorSnackBar(QString text) {
    showSnackBar(std::move(text), true, std::nullopt);
}

void QmlDialogService::hideSnackBar() {
    if (m_host) m_host->hideSnackBar();
}

void QmlDialogService::closeAll() {
    if (m_host) m_host->closeAll();
}

// Does not wait: it returns once the view is up, and the request lives on until that view is
// destroyed.
void QmlDialogService::showSnackBar(QString text, bool error,
                                    std::optional<SnackBarAction> action) {
    if (!m_host) {
        log().fine(QStringLiteral("No dialog host for the snack bar \"%1\"").arg(text));
        return;
    }
    std::optional<QString> actionLabel;
    if (action) actionLabel = action->label;
    QPointer<SnackBarRequest> request =
        new SnackBarRequest(std::move(text), error, std::move(actionLabel), this);
    QQmlEngine::setObjectOwnership(request, QQmlEngine::CppOwnership);
    // Connected before opening, with the request as context. Unlike a dialog's answer, which
    // resumes from the event loop, the action runs directly inside the accept() call, at most
    // once, and not at all on dismissal.
    if (action && action->onPressed) {
        connect(request, &DialogRequest::accepted, request,
                [onPressed = action->onPressed](const QVariant&) { onPressed(); });
    }
    m_host->open(request);
    // Opening may have destroyed the request already, for instance if a handler closed things
    // down.
    if (!request) return;
    QObject* view = request->view();
    if (!view) {
        log().warning(QStringLiteral("The dialog host could not show a snack bar"));
        delete request;
        return;
    }
    // Ties the request to the view, since no coroutine is there to free it. If the request goes
    // first, the connection goes with it.
    connect(view, &QObject::destroyed, request, &QObject::deleteLater);
}

}  // namespace quendrel
