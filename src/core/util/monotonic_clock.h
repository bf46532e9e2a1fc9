#pragma once

#include <QtGlobal>

namespace quendrel {

// Milliseconds since the first call, on a clock that never goes back: what limits and
// throttles count time on, so that a change of the wall clock neither frees nor locks anyone.
qint64 monotonicMs();

}  // namespace quendrel
