#pragma once

#include <algorithm>
#include <optional>

#include <QByteArray>

#include "server/http_request.h"
#include "support/gate.h"

namespace quendrel::testing {

// A request as a handler sees it, without a connection: its body is given
// whole and handed out in chunks; it can break off after some bytes (the
// peer went away) or hold every read until a gate opens (a slow peer).
class FakeHttpRequest : public HttpRequest {
public:
    QByteArray body;
    qint64 chunkSize = 64 * 1024;
    std::optional<qint64> breakAfter;
    Gate* holdReads = nullptr;

    QCoro::Task<QByteArray> readBody(qint64 maxBytes) override {
        if (holdReads) co_await *holdReads;
        if (breakAfter) throw RequestBodyError("The connection was closed");
        if (body.size() > maxBytes) throw RequestBodyError("The body is too long");
        m_offset = body.size();
        co_return body;
    }

    QCoro::Task<std::optional<QByteArray>> readChunk() override {
        if (holdReads) co_await *holdReads;
        const qint64 end = breakAfter ? std::min<qint64>(*breakAfter, body.size()) : body.size();
        if (m_offset >= end) {
            if (breakAfter) throw RequestBodyError("The connection was closed");
            co_return std::nullopt;
        }
        const qint64 take = std::min(chunkSize, end - m_offset);
        QByteArray chunk = body.mid(m_offset, take);
        m_offset += take;
        co_return chunk;
    }

private:
    qint64 m_offset = 0;
};

}  // namespace quendrel::testing
