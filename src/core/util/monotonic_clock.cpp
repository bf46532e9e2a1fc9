/*
 * Reads a function-local static timer, which the first call starts, so that call returns about 0.
 */
#include "core/util/monotonic_clock.h"

#include <QElapsedTimer>

namespace quendrel {

qint64 monotonicMs() {
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

}  // namespace quendrel
