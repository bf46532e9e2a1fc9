#pragma once

#include <chrono>

#include <QElapsedTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

namespace quendrel {

// Lets the event loop run now and then during a long stretch of work done in one coroutine
// (thousands of files taken at once), so that the window keeps drawing and the sockets keep
// being served. Work shorter than one turn never gives the loop a turn, and so runs exactly
// as it would without.
class LoopTurns {
public:
    static constexpr qint64 turnMs = 8;

    LoopTurns() { m_busy.start(); }

    // Whether the work has run for a turn since the loop last ran.
    bool due() const { return m_busy.elapsed() >= turnMs; }
    // Gives the loop its turn; the caller checks afterwards that what it works on is still there.
    QCoro::Task<> giveTurn() {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        m_busy.restart();
    }

private:
    QElapsedTimer m_busy;
};

}  // namespace quendrel
