#include "core/state/task_queue.h"

namespace quendrel {

QCoro::Task<> TaskQueue::acquire() {
    const quint64 ticket = m_nextTicket++;
    if (ticket == m_serving) co_return;
    // Each waiter is resumed by the release that makes its turn, inside it, as a signal's
    // direct delivery did; a waiter whose frame goes first takes itself off the list.
    struct Wait {
        QPointer<TaskQueue> queue;
        quint64 ticket;
        bool await_ready() const noexcept { return !queue || queue->m_serving == ticket; }
        void await_suspend(std::coroutine_handle<> handle) { queue->m_waiting[ticket] = handle; }
        void await_resume() const noexcept {}
        ~Wait() {
            if (queue) queue->m_waiting.erase(ticket);
        }
    };
    co_await Wait{this, ticket};
}

bool TaskQueue::tryAcquire() {
    if (m_nextTicket != m_serving) return false;
    ++m_nextTicket;
    return true;
}

void TaskQueue::release() {
    ++m_serving;
    if (auto next = m_waiting.find(m_serving); next != m_waiting.end()) {
        const std::coroutine_handle<> waiter = next->second;
        m_waiting.erase(next);
        waiter.resume();
        return;
    }
    emit turnChanged();
}

}  // namespace quendrel
