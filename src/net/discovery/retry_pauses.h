#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace quendrel {

// When a hello or the info request of an ask-back that reached nobody is
// tried again. A device that misses a hello is otherwise missed for good, as
// nothing announces on a timer; but a device that does not answer may only
// be busy (waking, compiling, a crowd starting at once). The pauses grow, so
// that a device that is really gone costs a few tries, and each is drawn at
// random between half and one and a half times its length, so that devices
// that failed together do not come back together.
struct RetryPauses {
    // The nominal pause before the first retry; each later one doubles it.
    std::chrono::milliseconds first{1000};
    // No retry would start after this long since the first try.
    std::chrono::milliseconds total{60000};
    int maxRetries = 5;
    // Each try that ran out of time is followed by one given twice its limits on connecting
    // and on the answer, up to this many times the first's: a device whose event loop is
    // slow, as in a crowd starting on one busy machine, is reached late rather than never,
    // and the handshakes both sides paid for are not cut short again and again.
    int maxPatience = 4;
    // In [0, 1); QRandomGenerator's when empty. Injectable for tests.
    std::function<double()> random;

    // The pause before retry `retry` (0 for the first) when `elapsed` has
    // passed since the first try; none when no retry is left.
    std::optional<std::chrono::milliseconds> pause(int retry,
                                                   std::chrono::milliseconds elapsed) const;
    // The factor on the limits of a try after `timedOut` tries that ran out of time.
    int patience(int timedOut) const;
};

}  // namespace quendrel
