#pragma once

#include <optional>
#include <variant>

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include "core/records/json.h"
#include "net/client/client_request.h"

namespace quendrel {

// A JSON value when the answer said its body is JSON and it parses, else
// the body as text.
using ResponseBody = std::variant<QString, Json>;

struct ClientResponse {
    int status = 0;
    HttpHeaders headers;
    ResponseBody body;
    // What the peer's certificate is, as presented: with an accept-any check
    // the caller compares it with the fingerprint the answer states.
    QString peerFingerprint;

    // The first header of that name, compared without regard to case.
    std::optional<QByteArray> header(const QByteArray& name) const;
    const Json* json() const { return std::get_if<Json>(&body); }
    const QString* text() const { return std::get_if<QString>(&body); }
};

// True for application/json, text/json and any type ending in "+json",
// parameters and case aside.
bool isJsonContentType(const QByteArray& contentType);

// Never throws: a JSON body that does not parse stays text.
ResponseBody decodeResponseBody(const QByteArray& contentType, const QByteArray& bytes);

}  // namespace quendrel
