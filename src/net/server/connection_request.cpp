#include "net/server/connection_request.h"

namespace quendrel {

namespace {

RequestBodyError tooLong(qint64 maxBytes) {
    return RequestBodyError("The body is longer than " + std::to_string(maxBytes) + " bytes");
}

}  // namespace

QCoro::Task<std::optional<QByteArray>> ConnectionRequest::readChunk() {
    // The handler holds this request while it waits, but not necessarily
    // the body's other owner.
    const std::shared_ptr<IncomingBody> body = m_body;
    for (;;) {
        if (auto piece = body->take()) co_return std::move(*piece);
        IncomingBody::Arrival arrival = body->arrival();
        co_await arrival;
    }
}

void ConnectionRequest::whenCallerGone(std::function<void()> callback) {
    m_body->whenCallerGone(std::move(callback));
}

void ConnectionRequest::abandonBody(const QString& reason) {
    m_body->abandon(reason);
}

QCoro::Task<QByteArray> ConnectionRequest::readBody(qint64 maxBytes) {
    if (contentLength && *contentLength > maxBytes) throw tooLong(maxBytes);
    QByteArray whole;
    // Grown by doubling, a large body would take up to twice its size.
    if (contentLength) whole.reserve(*contentLength);
    while (std::optional<QByteArray> piece = co_await readChunk()) {
        if (whole.size() + piece->size() > maxBytes) throw tooLong(maxBytes);
        if (whole.isEmpty() && !contentLength) {
            whole = std::move(*piece);
        } else {
            whole.append(*piece);
        }
    }
    co_return whole;
}

}  // namespace quendrel
