#include "net/server/incoming_body.h"

#include <utility>

#include <QTimer>

#include "net/http/http_request.h"

namespace quendrel {

void IncomingBody::arrived() {
    wake();
}

void IncomingBody::complete() {
    if (m_error) return;
    m_complete = true;
    m_source = nullptr;
    wake();
}

void IncomingBody::fail(const QString& reason) {
    if (m_complete || m_error) return;
    m_error = reason;
    m_source = nullptr;
    wake();
}

void IncomingBody::abandon(const QString& reason) {
    m_abandoned = true;
    m_pending.clear();
    if (!m_error) m_error = reason;
    m_source = nullptr;
    wake();
}

void IncomingBody::callerGone() {
    if (m_callerGone) return;
    m_callerGone = true;
    for (std::function<void()>& callback : std::exchange(m_whenCallerGone, {}))
        QTimer::singleShot(0, std::move(callback));
}

void IncomingBody::whenCallerGone(std::function<void()> callback) {
    if (m_callerGone) {
        QTimer::singleShot(0, std::move(callback));
        return;
    }
    m_whenCallerGone.push_back(std::move(callback));
}

std::optional<std::optional<QByteArray>> IncomingBody::ready() {
    // Whatever the connection still reads is not for the reader any more.
    if (m_abandoned) throw RequestBodyError(m_error->toStdString());
    if (!m_pending.isEmpty()) return std::optional<QByteArray>(std::exchange(m_pending, {}));
    if (m_complete) return std::optional<QByteArray>();
    if (m_error) throw RequestBodyError(m_error->toStdString());
    return std::nullopt;
}

std::optional<std::optional<QByteArray>> IncomingBody::take() {
    if (auto piece = ready()) return piece;
    // The source may fill the pending bytes, complete or fail the body at
    // once.
    if (m_source) m_source->demandBody();
    return ready();
}

IncomingBody::Arrival IncomingBody::arrival() {
    m_arrival.emplace();
    return m_arrival->awaiter();
}

void IncomingBody::wake() {
    // The wake-up is queued on the shot's own state, not on the connection: it comes even
    // when the connection is gone by then.
    if (!m_arrival) return;
    OneShot<> arrival = std::move(*m_arrival);
    m_arrival.reset();
    arrival.settle();
}

}  // namespace quendrel
