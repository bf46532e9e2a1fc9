#pragma once

#include <exception>
#include <optional>

#include <QString>

#include "core/records/enums.h"

namespace quendrel {

// Why an upload failed, as far as its failure tells; none for a cancel, or
// when it tells nothing the person could act on.
std::optional<SendFailure> sendFailureOf(const std::exception& error);

}  // namespace quendrel
