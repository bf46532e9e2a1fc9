#include "net/receive/receive_failure.h"

#include <cerrno>

#include "i18n/locale_settings.h"

namespace quendrel {

ReceiveFailure receiveFailureOfErrno(int errorNumber) {
    switch (errorNumber) {
        case EACCES:
        case EPERM:
        case EROFS:
        // Something that is not a folder stands where a folder must be.
        case ENOTDIR:
        case EEXIST:
            return ReceiveFailure::folderNotWritable;
        case ENOSPC:
        case EDQUOT:
            return ReceiveFailure::diskFull;
        case ENAMETOOLONG:
            return ReceiveFailure::nameTooLong;
        default:
            return ReceiveFailure::notSaved;
    }
}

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
        case ReceiveFailure::notSaved:
            break;
    }
    return texts.notSaved();
}

std::optional<SessionFailures> sessionFailures(const ReceiveSessionState& session) {
    std::optional<SessionFailures> failures;
    for (const auto& entry : session.files) {
        const ReceivingFile& file = entry.second;
        if (file.status != FileStatus::failed) continue;
        if (!failures)
            failures = SessionFailures{.cause = file.failure.value_or(ReceiveFailure::notSaved)};
        ++failures->count;
    }
    return failures;
}

QString describeSessionFailures(const QString& senderName, const SessionFailures& failures) {
    return currentTranslations().uploadNotices().peerFilesFailed(
        {.name = senderName,
         .n = failures.count,
         .reason = describeReceiveFailure(failures.cause)});
}

}  // namespace quendrel
