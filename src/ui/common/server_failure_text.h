#pragma once

#include <exception>

#include <QString>

#include "core/state/server_notifier.h"

namespace quendrel {

// Why the server could not start, in the interface's language: "The server could not start: "
// and the port taken, in words, or the system's own reason.
QString serverFailureText(const ServerStartFailure& failure);
// The same for what a start threw; a failure the server did not describe keeps its message
// after the lead text.
QString serverFailureText(const std::exception& error);

}  // namespace quendrel
