/*
 * Puts the start and end of a receive session into words of the current locale and shows them as
 * snack bars. Session outcomes choose between an info and an error message, and the failure texts
 * are built by free functions that other code can call too. Both kinds of message pass through
 * helpers that first check that the navigator is mounted.
 */
#include "ui/inbox/receive_presenter.h"

#include "core/platform/dialog_service.h"
#include "core/platform/platform.h"
#include "core/platform/window_control.h"
#include "i18n/locale_settings.h"

namespace quendrel {

QString describeReceiveFailure(ReceiveFailure failure) {
    const TranslationsReceiveFailures& texts = currentTranslations().receiveFailures();
    switch (failure) {
        case ReceiveFailure::folderNotWritable:
            return texts.folderNotWritable();
        case ReceiveFailure::diskFull:
            return texts.diskFull();
        case ReceiveFailure::nameTooLong:
            return texts.nameTooLong();
        case ReceiveFailure::senderStopped:
            return texts.senderStopped();
        case ReceiveFailure::sizeMismatch:
            return texts.sizeMismatch();
        // Leaves the switch for the general text below, which also answers for a value outside the
        // listed cases.
        case ReceiveFailure::notSaved:
            break;
    }
    return texts.notSaved();
}

QString describeSessionFailures(const QString& senderName, const SessionFailures& failures) {
    return currentTranslations().uploadNotices().peerFilesFailed(
        {.name = senderName,
         .n = failures.count,
         .reason = describeReceiveFailure(failures.cause)});
}

// Both are kept as references, so they must outlive the presenter.
ReceivePresenter::ReceivePresenter(DialogService& dialogs, WindowControl& window)
    : m_dialogs(dialogs), m_window(window) {}

void ReceivePresenter::sessionOpened(const QString& senderName) {
    showToast(currentTranslations().uploadNotices().peerUploadStarted(senderName));
}

void ReceivePresenter::sessionEnded(const ReceiveOutcome& outcome) {
    // A cancel by the sender returns here, before the window is raised, so it never brings the
    // window forward.
    if (outcome.kind == ReceiveOutcome::Kind::canceledBySender) {
        showToast(currentTranslations().uploadNotices().peerUploadCanceled(outcome.senderName));
        return;
    }
    if (isDesktop()) bringWindowToFront(m_window);
    if (outcome.kind == ReceiveOutcome::Kind::failed) {
        showError(describeSessionFailures(outcome.senderName, outcome.failures));
    } else {
        showToast(currentTranslations().uploadNotices().peerUploadedFiles(
            {.name = outcome.senderName, .n = outcome.received}));
    }
}

// Without a mounted navigator the text is dropped, not kept for later; raising the window does not
// depend on this check.
void ReceivePresenter::showToast(const QString& text) const {
    if (m_dialogs.navigatorMounted()) m_dialogs.showInfoSnackBar(text);
}

void ReceivePresenter::showError(const QString& text) const {
    if (m_dialogs.navigatorMounted()) m_dialogs.showErrorSnackBar(text);
}

}  // namespace quendrel
