#pragma once

#include <QObject>
#include <QTimer>

#include "net/receive/stall_limit.h"

namespace quendrel {

// Watches an open receive session for the time without a byte. Bytes move
// the deadline without touching the timer, which would cost a restart per
// piece; the timer only says when to look again.
class StallWatch : public QObject {
    Q_OBJECT
public:
    explicit StallWatch(std::chrono::milliseconds limit, QObject* parent = nullptr);

    std::chrono::milliseconds limit() const { return m_limit; }
    // A session opened: the quiet time starts now.
    void start();
    void noteActivity();
    void stop();
    // Whether the limit passed without a byte; when not, the watch waits
    // for the rest of it.
    bool expired();

signals:
    // Time to look whether the session stalled.
    void due();

private:
    std::chrono::milliseconds m_limit;
    QTimer m_timer;
    // On the monotonic clock, when the session last received anything.
    qint64 m_lastActivity = 0;
};

}  // namespace quendrel
