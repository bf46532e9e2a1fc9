/*
 * Builds complete answers in two forms, JSON and plain text; the fixed answers for a malformed
 * body and a vanished server go through the same two builders.
 */
#include "net/http/json_response.h"

namespace quendrel {

HttpAnswer jsonResponse(int status, std::optional<QString> message,
                        std::optional<nlohmann::ordered_json> body) {
    // Starting from an object rather than a null value makes an answer without message and body
    // read {} and not null.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (message) {
        json["message"] = message->toStdString();
    } else if (body) {
        json = std::move(*body);
    }
    return HttpAnswer{status, QByteArrayLiteral("application/json"),
                      QByteArray::fromStdString(json.dump())};
}

HttpAnswer malformedBody() {
    return jsonResponse(400, QStringLiteral("Request body malformed"));
}

HttpAnswer serverGone() {
    return plainResponse(500, QByteArrayLiteral("Internal Server Error"));
}

HttpAnswer plainResponse(int status, QByteArray text) {
    return HttpAnswer{status, QByteArrayLiteral("text/plain; charset=utf-8"), std::move(text)};
}

}  // namespace quendrel
