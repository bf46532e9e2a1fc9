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

    // What is known of the failure beyond its kind, for a sender that tells
    // the person why it failed.
    enum class Detail {
        none,
        bodyUnreadable,  // the body's stream could not be opened or read
        bodyChanged,     // the body ran short of its stated length, or past it
        closedByPeer,    // the peer closed or reset the connection
        stalled,         // no byte moved either way within the request's stall limit
    };

    RequestError(Kind kind, const QString& message, Detail detail = Detail::none);
    explicit RequestError(ClientResponse answer);

    Kind kind() const { return m_kind; }
    Detail detail() const { return m_detail; }
    const std::optional<ClientResponse>& answer() const { return m_answer; }

private:
    Kind m_kind;
    Detail m_detail = Detail::none;
    std::optional<ClientResponse> m_answer;
};

// The one text of a failed request for the in-app log and messages: "[404] text"
// for a bad answer (its JSON "message", else its text body), else the
// error's own text. Never throws.
QString describeRequestError(const std::exception& error);

}  // namespace quendrel
