/*
 * Writes the head of an HTTP/1.1 request with Boost.Beast and returns it as one byte array. The
 * message is declared with an empty body, since the caller sends the real one itself and passes in
 * only its length.
 */
#include "net/client/request_head.h"

#include <string_view>

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http.hpp>

#include "net/client/request_error.h"

namespace quendrel {

namespace {

namespace http = boost::beast::http;

// Borrows the bytes without copying, so the array must outlive the view.
std::string_view view(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

}  // namespace

QByteArray serializeRequestHead(const QByteArray& method, const QByteArray& target,
                                const QByteArray& host, const HttpHeaders& headers,
                                std::optional<qint64> contentLength, bool keepAlive) {
    http::request<http::empty_body> request;
    request.method_string(view(method));
    request.target(view(target));
    request.version(11);
    request.set(http::field::host, view(host));
    // insert keeps repeated names as separate fields, where set would replace the earlier one.
    for (const auto& [name, value] : headers) request.insert(view(name), view(value));
    if (contentLength) request.content_length(std::uint64_t(*contentLength));
    // HTTP/1.1 keeps a connection open by default, so keeping it needs no header.
    if (!keepAlive) request.set(http::field::connection, "close");

    http::request_serializer<http::empty_body> serializer{request};
    // Makes the serializer give out the header on its own, which lets the loop stop at
    // is_header_done.
    serializer.split(true);
    QByteArray out;
    boost::system::error_code error;
    while (!serializer.is_header_done()) {
        serializer.next(error, [&](boost::system::error_code&, const auto& buffers) {
            for (const auto& buffer : boost::beast::buffers_range_ref(buffers))
                out.append(static_cast<const char*>(buffer.data()), qsizetype(buffer.size()));
            // The buffers must be copied before they are consumed; without consume the serializer
            // would not move on and the loop would not end.
            serializer.consume(boost::beast::buffer_bytes(buffers));
        });
        if (error)
            throw RequestError(RequestError::Kind::other,
                               QStringLiteral("Cannot write the request: ") +
                                   QString::fromStdString(error.message()));
    }
    return out;
}

}  // namespace quendrel
