#pragma once

#include <optional>

#include <QByteArray>

#include "server/http_request.h"

namespace quendrel::testing {

// A request as a handler sees it, without a connection, for what no test
// may send over the network (a caller on another computer).
class FakeHttpRequest : public HttpRequest {
public:
    QByteArray body;

    QCoro::Task<QByteArray> readBody(qint64 maxBytes) override {
        if (body.size() > maxBytes) throw RequestBodyError("The body is too long");
        m_read = true;
        co_return body;
    }

    QCoro::Task<std::optional<QByteArray>> readChunk() override {
        if (m_read) co_return std::nullopt;
        m_read = true;
        co_return body;
    }

private:
    bool m_read = false;
};

}  // namespace quendrel::testing
