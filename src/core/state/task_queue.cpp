#include "core/state/task_queue.h"

namespace quendrel {

QCoro::Task<> TaskQueue::acquire() {
    const quint64 ticket = m_nextTicket++;
    if (ticket == m_serving) co_return;
    // Each waiter has its own answer, given when its turn comes: a signal awaited by several
    // could be delivered to a waiter its first delivery had already finished.
    auto turn = m_waiting[ticket].awaiter();
    co_await turn;
}

bool TaskQueue::tryAcquire() {
    if (m_nextTicket != m_serving) return false;
    ++m_nextTicket;
    return true;
}

void TaskQueue::release() {
    ++m_serving;
    if (auto next = m_waiting.find(m_serving); next != m_waiting.end()) {
        next->second.settle();
        m_waiting.erase(next);
    }
    emit turnChanged();
}

}  // namespace quendrel
