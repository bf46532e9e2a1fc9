/*
 * Turns the sending side's questions and reports into dialogs, sheets and snack bars worded in the
 * current locale. The free functions build the failure messages on top of each other:
 * sendSessionFailureText() leads to uploadsFailedText() or offerRefusedText(), and
 * uploadsFailedText() takes its reason from describeSendFailure(). The questions are coroutines
 * that wait for the dialog's answer and hand it back to the sender, while the reports return
 * without waiting for the person. Texts are looked up at each call, so a message follows the
 * locale of that moment.
 */
#include "ui/send/send_presenter.h"

#include <QPointer>

#include "core/platform/dialog_service.h"
#include "core/state/selected_files_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/util/detached.h"
#include "i18n/locale_settings.h"

namespace quendrel {

namespace {

// The parameters are taken by value because the coroutine goes on after its caller has returned.
// The selection is a QPointer since it may be destroyed while the sheet is open; `dialogs` is not
// touched again after the wait.
QCoro::Task<> showSummary(QPointer<SelectedFilesNotifier> selection, DialogService* dialogs,
                          UploadsEnded ended, QString reason) {
    auto shown = dialogs->uploadSummary(ended.alias, ended.sent, ended.failed, ended.bytesMoved,
                                        ended.elapsedMs, reason);
    const std::optional<bool> closed = co_await std::move(shown);
    // Both an empty answer and false leave the selection as it is, so the same files can be sent
    // again.
    if (selection && closed == true) selection->clearSelection();
}

}  // namespace

QString describeSendFailure(SendFailure failure) {
    const TranslationsUploadResults& texts = currentTranslations().uploadResults();
    switch (failure) {
        case SendFailure::fileUnreadable:
            return texts.sendFileUnreadable();
        case SendFailure::fileChanged:
            return texts.sendFileChanged();
        case SendFailure::receiverCouldNotSave:
            return texts.receiverCouldNotSave();
        case SendFailure::connectionLost:
            return texts.connectionLost();
        // Shares the text after the switch, which also answers for a value outside the
        // enumerators.
        case SendFailure::receiverStopped:
            break;
    }
    return texts.receiverStopped();
}

QString offerRefusedText(const OfferRefused& refused) {
    const TranslationsPeerNotices& texts = currentTranslations().peerNotices();
    switch (refused.reason) {
        case OfferRefused::Reason::unpaired:
            return texts.peerUnpairedDevice(refused.name);
        case OfferRefused::Reason::noPermission:
            return texts.peerNoUploadPermission(refused.name);
        case OfferRefused::Reason::busy:
            return texts.peerBusy(refused.name);
        case OfferRefused::Reason::offline:
            return texts.isOffline(refused.name);
        // This reason has no wording of its own here; the description that came with the refusal
        // is shown as it is.
        case OfferRefused::Reason::failed:
            break;
    }
    return refused.described;
}

// Picks one of four wordings: with or without a known reason, and for one file or several. With 3
// failed files and a first failure of connectionLost, the message carries the count 3, the alias
// and the connection text; the reasons of the other two files are not told.
QString uploadsFailedText(const UploadsEnded& ended) {
    const int failed = ended.failed;
    if (!ended.firstFailure) {
        const TranslationsUploadNotices& notices = currentTranslations().uploadNotices();
        return failed == 1 ? notices.failedToUploadTo(ended.alias)
                           : notices.countFailedToUploadTo({.name = ended.alias, .n = failed});
    }
    const TranslationsUploadResults& results = currentTranslations().uploadResults();
    const QString reason = describeSendFailure(*ended.firstFailure);
    return failed == 1 ? results.failedToUploadToBecause({.name = ended.alias, .reason = reason})
                       : results.countFailedToUploadToBecause(
                             {.n = failed, .name = ended.alias, .reason = reason});
}

QString sendSessionFailureText(const SendSessionFailure& failure) {
    // A session that got as far as uploading is told by its uploads; `offer` is read when there
    // are none.
    return failure.uploads ? uploadsFailedText(*failure.uploads) : offerRefusedText(failure.offer);
}

SendPresenter::SendPresenter(Services services) : m_services(std::move(services)) {}

bool SendPresenter::present() const {
    return m_services.dialogs && m_services.dialogs->navigatorMounted();
}

QCoro::Task<bool> SendPresenter::confirmCancel() {
    DialogService* dialogs = m_services.dialogs;
    // With no way to ask, the answer is no, so the session is not cancelled without the person's
    // word.
    if (!dialogs) co_return false;
    auto asked = dialogs->confirm(currentTranslations().uploadNotices().cancelUploadQuestion(), {});
    const std::optional<bool> confirmed = co_await std::move(asked);
    // An empty answer counts as no, just like false.
    co_return confirmed == true;
}

// Checks for the dialog service alone and not for the navigator, unlike the reports. An empty
// result means that no PIN was given, which differs from an empty string that was typed.
QCoro::Task<std::optional<QString>> SendPresenter::askForPin(PinQuestion question) {
    DialogService* dialogs = m_services.dialogs;
    if (!dialogs) co_return std::nullopt;
    const Translations& texts = currentTranslations();
    // The first question names the locked device; a repeated one says that the last entry was
    // wrong.
    const QString hint = question.again ? texts.password().incorrectPassword()
                                        : texts.peerNotices().isLocked(question.name);
    auto asked = dialogs->pin(hint, question.again, question.digitsOnly);
    std::optional<QString> typed = co_await std::move(asked);
    co_return typed;
}

QCoro::Task<std::optional<bool>> SendPresenter::askToOverwrite(std::optional<QString> names) {
    // Empty stands for no decision, which the caller has to tell apart from a false that the
    // person chose.
    if (!present()) co_return std::nullopt;
    auto asked = m_services.dialogs->overwriteFiles(std::move(names));
    const std::optional<bool> decided = co_await std::move(asked);
    co_return decided;
}

QCoro::Task<bool> SendPresenter::askToPair(Device device) {
    if (!present()) co_return true;
    const TranslationsPairing& texts = currentTranslations().pairing();
    auto asked = m_services.dialogs->singleActionSheet(texts.pairWithQuestion(device.alias),
                                                       texts.pairingRequestHint(),
                                                       texts.sendPairingRequest(), false);
    const std::optional<bool> pressed = co_await std::move(asked);
    co_return pressed.has_value();
}

// The picker is the interface's; the message leads to it.
void SendPresenter::noFilesSelected() {
    if (!present()) return;
    const Translations& t = currentTranslations();
    std::optional<DialogService::SnackBarAction> addFiles;
    // Two steps can come up empty: the provider may not be set, and it may return no action. The
    // message is then shown without a button. The provider is asked at each message, so an action
    // registered after this presenter was made is still found.
    if (std::function<void()> add =
            m_services.addFilesAction ? m_services.addFilesAction() : std::function<void()>()) {
        addFiles =
            DialogService::SnackBarAction{.label = t.addFiles().addFiles(), .onPressed = add};
    }
    m_services.dialogs->showInfoSnackBar(t.selection().noFilesSelected(), std::move(addFiles));
}

void SendPresenter::offerRefused(OfferRefused refused) {
    if (present()) m_services.dialogs->showErrorSnackBar(offerRefusedText(refused));
}

void SendPresenter::cancelledAtQuestion() {
    if (present())
        m_services.dialogs->showInfoSnackBar(
            currentTranslations().uploadNotices().uploadCanceled());
}

void SendPresenter::uploadsEnded(UploadsEnded ended) {
    if (!present()) return;
    DialogService* dialogs = m_services.dialogs;
    // The setting is read when the session ends, so a change made during the upload already
    // counts.
    if (m_services.settings.value().uploadInfo) {
        // The reason is worded before `ended` is moved into the summary below, and stays in the
        // locale of this moment while the sheet is open.
        const QString reason =
            ended.firstFailure ? describeSendFailure(*ended.firstFailure) : QString();
        // The session has closed; the sheet stays until the person closes it.
        SelectedFilesNotifier* selection = &m_services.selectedFiles;
        // Detached because this report must return while the sheet may stay open for long. The
        // selection is the context object and is also passed as a guarded pointer for use after
        // the wait.
        startDetached(selection,
                      showSummary(QPointer<SelectedFilesNotifier>(selection), dialogs,
                                  std::move(ended), reason),
                      QStringLiteral("Upload"), QStringLiteral("Showing the upload summary"));
        return;
    }
    // One failed file is enough for the error message, which then counts the failed files and does
    // not mention those that arrived.
    if (ended.failed == 0) {
        const TranslationsUploadNotices& texts = currentTranslations().uploadNotices();
        dialogs->showInfoSnackBar(
            ended.sent == 1 ? texts.uploadedTo(ended.alias)
                            : texts.countUploadedTo({.n = ended.sent, .name = ended.alias}));
    } else {
        dialogs->showErrorSnackBar(uploadsFailedText(ended));
    }
}

void SendPresenter::pairing(PairingNews news) {
    if (!present()) return;
    DialogService* dialogs = m_services.dialogs;
    const Translations& texts = currentTranslations();
    const QString& name = news.name;
    // Progress and success go to the info snack bar, refusals and errors to the error one. The
    // switch has no default, so a new kind shows nothing until it gets a case here.
    switch (news.kind) {
        case PairingNews::Kind::sent:
            dialogs->showInfoSnackBar(texts.pairing().pairingRequestSentTo(name));
            return;
        case PairingNews::Kind::paired:
            dialogs->showInfoSnackBar(texts.pairing().pairedWith(name));
            return;
        case PairingNews::Kind::awaitingApproval:
            dialogs->showInfoSnackBar(texts.pairing().waitingForPairingApproval(name));
            return;
        case PairingNews::Kind::declined:
            dialogs->showErrorSnackBar(texts.peerNotices().peerPairingDeclined(name));
            return;
        case PairingNews::Kind::busy:
            dialogs->showErrorSnackBar(texts.peerNotices().peerPairingBusy(name));
            return;
        case PairingNews::Kind::refusedWithStatus:
            dialogs->showErrorSnackBar(texts.peerNotices().peerPairingFailedWithError(
                {.code = news.status, .name = name}));
            return;
        case PairingNews::Kind::invalidAnswer:
            dialogs->showErrorSnackBar(texts.peerNotices().peerPairingInvalidResponse(name));
            return;
        case PairingNews::Kind::failed:
            // The description is joined to the name as it came, without a translated sentence
            // around it.
            dialogs->showErrorSnackBar(name + QStringLiteral(": ") + news.described);
            return;
    }
}

}  // namespace quendrel
