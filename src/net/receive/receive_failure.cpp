/*
 * Sorts file system errors into ReceiveFailure kinds and sums up a session's failed files.
 */
#include "net/receive/receive_failure.h"

#include <cerrno>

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
        // Covers every other number, 0 included.
        default:
            return ReceiveFailure::notSaved;
    }
}

std::optional<SessionFailures> sessionFailures(const ReceiveSessionState& session) {
    std::optional<SessionFailures> failures;
    for (const auto& entry : session.files) {
        const ReceivingFile& file = entry.second;
        if (file.status != FileStatus::failed) continue;
        // Only the first failed file sets the cause; later ones just raise the count. With
        // diskFull before nameTooLong the result is 2 and diskFull. A failed file without a
        // recorded cause gives notSaved.
        if (!failures)
            failures = SessionFailures{.cause = file.failure.value_or(ReceiveFailure::notSaved)};
        ++failures->count;
    }
    return failures;
}

}  // namespace quendrel
