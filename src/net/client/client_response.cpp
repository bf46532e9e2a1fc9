/*
 * Looks up answer headers and turns a body's bytes into JSON or text according to the Content-Type
 * the peer stated. ResponseReader::take uses the decoder when it builds the answer.
 */
#include "net/client/client_response.h"

namespace quendrel {

std::optional<QByteArray> ClientResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

bool isJsonContentType(const QByteArray& contentType) {
    const qsizetype semicolon = contentType.indexOf(';');
    // Parameters and case go before the comparison: "Application/JSON; charset=utf-8" is compared
    // as "application/json".
    const QByteArray type =
        (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
    return type == "application/json" || type == "text/json" || type.endsWith("+json");
}

ResponseBody decodeResponseBody(const QByteArray& contentType, const QByteArray& bytes) {
    if (isJsonContentType(contentType)) {
        try {
            return parseJson(std::string_view(bytes.constData(), size_t(bytes.size())));
        } catch (const std::exception&) {
            // Kept as text, so that a describing caller still shows what came.
        }
    }
    return QString::fromUtf8(bytes);
}

}  // namespace quendrel
