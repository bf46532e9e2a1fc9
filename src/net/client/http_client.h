#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/records/stored_security_context.h"
#include "net/client/client_request.h"
#include "net/client/client_response.h"
#include "net/client/client_settings.h"
#include "net/client/request_error.h"
#include "net/client/response_reader.h"

namespace quendrel {

// Sends requests over HTTPS, each on a connection of its own unless it
// shares one (ClientRequest::connection), presenting this device's
// certificate. Holds no per-request state, so any number of
// requests may run at once, and a request runs to its end even when the
// client is dropped meanwhile.
class HttpClient {
public:
    HttpClient(std::chrono::milliseconds timeout, const StoredSecurityContext& identity,
               std::optional<std::chrono::milliseconds> answerLimit,
               qint64 maxAnswerBytes = ResponseReader::maxBodyBytes);

    std::chrono::milliseconds timeout() const { return m_settings.timeout; }
    std::optional<std::chrono::milliseconds> answerLimit() const { return m_settings.answerLimit; }

    // The answer when its status is 2xx; else throws RequestError.
    QCoro::Task<ClientResponse> send(ClientRequest request) const;

private:
    ClientSettings m_settings;
};

// Never fails: an identity that cannot be used fails each request instead.
// Answers with a body longer than `maxAnswerBytes` are refused.
std::shared_ptr<const HttpClient> createHttpClient(
    std::chrono::milliseconds timeout, const StoredSecurityContext& identity,
    std::optional<std::chrono::milliseconds> answerLimit = std::nullopt,
    qint64 maxAnswerBytes = ResponseReader::maxBodyBytes);

}  // namespace quendrel
