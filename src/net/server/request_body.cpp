#include "server/request_body.h"

#include <utility>

#include <QTimer>

#include "server/http_request.h"

namespace quendrel {

void RequestBody::arrived() {
    wake();
}

void RequestBody::complete() {
    if (m_error) return;
    m_complete = true;
    m_source = nullptr;
    wake();
}

void RequestBody::fail(const QString& reason) {
    if (m_complete || m_error) return;
    m_error = reason;
    m_source = nullptr;
    wake();
}

std::optional<std::optional<QByteArray>> RequestBody::ready() {
    if (!m_pending.isEmpty()) return std::optional<QByteArray>(std::exchange(m_pending, {}));
    if (m_complete) return std::optional<QByteArray>();
    if (m_error) throw RequestBodyError(m_error->toStdString());
    return std::nullopt;
}

std::optional<std::optional<QByteArray>> RequestBody::take() {
    if (auto piece = ready()) return piece;
    // The source may fill the pending bytes, complete or fail the body at
    // once.
    if (m_source) m_source->demandBody();
    return ready();
}

void RequestBody::wake() {
    if (!m_waiter || m_wakeScheduled) return;
    m_wakeScheduled = true;
    // Not a child of the connection: the wake-up must come even when the
    // connection is gone by then.
    QTimer::singleShot(0, [self = shared_from_this()] {
        self->m_wakeScheduled = false;
        if (auto waiter = std::exchange(self->m_waiter, {})) waiter.resume();
    });
}

}  // namespace quendrel
