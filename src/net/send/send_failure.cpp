/*
 * Sorts an exception from an upload into a reason that can be shown, going from the most specific
 * evidence to the least: the receiver's answer, then the error's detail, then its kind. What fits
 * none of them gives no reason.
 */
#include "net/send/send_failure.h"

#include "net/client/request_error.h"

namespace quendrel {

std::optional<SendFailure> sendFailureOf(const std::exception& error) {
    const auto* failed = dynamic_cast<const RequestError*>(&error);
    if (!failed) return std::nullopt;
    // An answer settles the matter, so detail and kind are not read: 500 gives
    // receiverCouldNotSave, 403 gives receiverStopped.
    if (const std::optional<ClientResponse>& answer = failed->answer()) {
        // The receiver answers 500 when writing the file failed; any other refusal of an
        // upload it had accepted means its session no longer takes it.
        return answer->status == 500 ? SendFailure::receiverCouldNotSave
                                     : SendFailure::receiverStopped;
    }
    // Read before the kind, so a connection error marked closedByPeer becomes receiverStopped and
    // not connectionLost.
    switch (failed->detail()) {
        case RequestError::Detail::bodyUnreadable:
            return SendFailure::fileUnreadable;
        case RequestError::Detail::bodyChanged:
            return SendFailure::fileChanged;
        case RequestError::Detail::closedByPeer:
            return SendFailure::receiverStopped;
        case RequestError::Detail::stalled:
            return SendFailure::connectionLost;
        case RequestError::Detail::none:
            break;
    }
    switch (failed->kind()) {
        case RequestError::Kind::connection:
        case RequestError::Kind::timeout:
            return SendFailure::connectionLost;
        case RequestError::Kind::badAnswer:
        case RequestError::Kind::cancelled:
        case RequestError::Kind::other:
            break;
    }
    return std::nullopt;
}

}  // namespace quendrel
