#pragma once

#include <chrono>

namespace quendrel {

// A receive session ends when none of its uploads has carried a byte for
// this long: a sender that went away without a word would otherwise keep
// every other device out for good. A sender reads its files from a local
// disk, so half a minute without a byte is no honest pause.
inline constexpr std::chrono::milliseconds receiveStallLimit = std::chrono::seconds(30);

}  // namespace quendrel
