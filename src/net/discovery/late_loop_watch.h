#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

namespace quendrel {

// Notices that this device was away for seconds: the event loop came back
// late (the process starved of CPU or stopped), or the machine slept. The
// announcements its peers sent meanwhile went unanswered, so the device
// announces itself once more. It only looks at a clock on a coarse timer:
// nothing goes on the network unless the device was away.
class LateLoopWatch : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Milliseconds, all three.
        int tickMs = 5000;
        // Later than this past its tick counts as away.
        int lateMs = 4000;
        // At most one comeback told in this long: a machine that is busy for
        // minutes on end announces once, not at every tick.
        int quietMs = 30000;
        // Milliseconds on a clock that also counts a machine's sleep;
        // injectable for tests.
        std::function<qint64()> clock;
    };

    explicit LateLoopWatch(Options options, QObject* parent = nullptr);
    explicit LateLoopWatch(QObject* parent = nullptr) : LateLoopWatch(Options{}, parent) {}

    void start();
    void stop();
    bool running() const { return m_timer.isActive(); }

signals:
    // The loop ran `lateMs` past the tick.
    void cameBack(qint64 lateMs);

private:
    void onTick();

    Options m_options;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_lastTold = 0;
    bool m_told = false;
};

// Milliseconds since an arbitrary start, the machine's sleep included where
// the system can tell.
qint64 bootClockMs();

}  // namespace quendrel
