#pragma once

#include <exception>
#include <optional>
#include <stdexcept>

#include <QString>

#include "net/client/client_response.h"

namespace quendrel {

// Why a request failed. Only a bad answer carries the answer.
class RequestError : public std::runtime_error {
public:
    enum class Kind {
        badAnswer,   // a status outside 200..299
        connection,  // refused, unreachable, broken, or the peer's certificate refused
        cancelled,   // the request's cancel token was cancelled
        timeout,     // connecting, sending or (where limited) waiting took too long
        other,       // the request could not be prepared, or its body not read
    };

    RequestError(Kind kind, const QString& message);
    explicit RequestError(ClientResponse answer);

    Kind kind() const { return m_kind; }
    const std::optional<ClientResponse>& answer() const { return m_answer; }

private:
    Kind m_kind;
    std::optional<ClientResponse> m_answer;
};

// The one text of a failed request for the in-app log and messages: "[404] text"
// for a bad answer (its JSON "message", else its text body), else the
// error's own text. Never throws.
QString describeRequestError(const std::exception& error);

}  // namespace quendrel
