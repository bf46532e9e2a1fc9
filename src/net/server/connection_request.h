#pragma once

#include <memory>

#include "net/http/http_request.h"
#include "net/server/incoming_body.h"

namespace quendrel {

// A request as a connection hands it to its handler. Its body stays
// readable only while the connection serves it.
class ConnectionRequest : public HttpRequest {
public:
    explicit ConnectionRequest(std::shared_ptr<IncomingBody> body) : m_body(std::move(body)) {}

    QCoro::Task<QByteArray> readBody(qint64 maxBytes) override;
    QCoro::Task<std::optional<QByteArray>> readChunk() override;
    void whenCallerGone(std::function<void()> callback) override;
    void abandonBody(const QString& reason) override;

private:
    std::shared_ptr<IncomingBody> m_body;
};

}  // namespace quendrel
