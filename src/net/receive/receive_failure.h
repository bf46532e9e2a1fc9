#pragma once

#include <optional>

#include "core/records/enums.h"
#include "core/records/session_records.h"

namespace quendrel {

// The kind of failure a file system error number stands for.
ReceiveFailure receiveFailureOfErrno(int errorNumber);

// The failed files of a receive session: how many, and why the first of them failed.
struct SessionFailures {
    int count = 0;
    ReceiveFailure cause = ReceiveFailure::notSaved;
    bool operator==(const SessionFailures&) const = default;
};

// Nothing when no file of the session failed.
std::optional<SessionFailures> sessionFailures(const ReceiveSessionState& session);

}  // namespace quendrel
