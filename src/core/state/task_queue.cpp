#include "core/state/task_queue.h"

#include <qcoro/qcorosignal.h>

namespace quendrel {

QCoro::Task<> TaskQueue::acquire() {
    const quint64 ticket = m_nextTicket++;
    while (ticket != m_serving) co_await qCoro(this, &TaskQueue::turnChanged);
}

bool TaskQueue::tryAcquire() {
    if (m_nextTicket != m_serving) return false;
    ++m_nextTicket;
    return true;
}

void TaskQueue::release() {
    ++m_serving;
    emit turnChanged();
}

}  // namespace quendrel
