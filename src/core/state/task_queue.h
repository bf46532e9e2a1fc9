#pragma once

#include <map>
#include <utility>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/util/one_shot.h"

namespace quendrel {

// Runs asynchronous changes of one holder one after another, in the order
// they were started, so each starts from the value its predecessor left.
class TaskQueue : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Completes when it is the caller's turn; the caller must `release()`
    // once done: `co_await queue.acquire(); TaskQueue::Turn turn(queue);`.
    QCoro::Task<> acquire();
    // Takes the turn at once when nobody holds or awaits one (false otherwise); the caller then
    // releases it as after acquire().
    bool tryAcquire();
    void release();

    class Turn {
    public:
        explicit Turn(TaskQueue& queue) : m_queue(&queue) {}
        Turn(Turn&& other) noexcept : m_queue(std::exchange(other.m_queue, nullptr)) {}
        Turn(const Turn&) = delete;
        ~Turn() {
            if (m_queue) m_queue->release();
        }

    private:
        // The queue's owner may be gone by the time a waiting turn ends.
        QPointer<TaskQueue> m_queue;
    };

signals:
    void turnChanged();

private:
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
    // The waiting turns by ticket; a queue that goes breaks the waits it leaves.
    std::map<quint64, OneShot<>> m_waiting;
};

}  // namespace quendrel
