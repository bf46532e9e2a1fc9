#pragma once

#include <optional>

#include <QString>

#include <nlohmann/json.hpp>

#include "net/http/http_request.h"

namespace quendrel {

// The one way every route answers: {"message": message} with a message,
// else the body, else {}.
HttpAnswer jsonResponse(int status, std::optional<QString> message = std::nullopt,
                        std::optional<nlohmann::ordered_json> body = std::nullopt);

// A body that could not be read as the record the route takes.
HttpAnswer malformedBody();

// The answer of a handler whose server went away while it waited; it goes
// nowhere, as the connection is gone with the server.
HttpAnswer serverGone();

// The answers of the server itself, outside the routes.
HttpAnswer plainResponse(int status, QByteArray text);

}  // namespace quendrel
