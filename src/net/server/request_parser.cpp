/*
 * Keeps what Beast's parser reports about one request: the method, the target, whether the client
 * expects a 100-continue, and the body. Bodies sent by length and in chunks both pass through
 * take(), which fills the current sink up to its capacity. The connection can set a new sink
 * between puts, and so take a long body in pieces.
 */
#include "net/server/request_parser.h"

#include <algorithm>
#include <cstring>

#include <boost/beast/core/string.hpp>

namespace quendrel {

namespace http = boost::beast::http;
using boost::beast::error_code;
using boost::beast::string_view;

RequestParser::RequestParser(std::uint32_t maxHeaderBytes) {
    header_limit(maxHeaderBytes);
    // Uploads are as long as the file; the handlers bound what they keep.
    body_limit(boost::none);
}

void RequestParser::setBodySink(QByteArray* sink, qsizetype capacity) {
    m_sink = sink;
    m_capacity = capacity;
    // Bytes already in the sink count towards the capacity: with 10 held and a capacity of 100, 90
    // more fit.
    m_filled = sink ? sink->size() : 0;
}

void RequestParser::on_request_impl(http::verb, string_view methodText, string_view target,
                                    int version, error_code& ec) {
    // Beast gives the version as major times ten plus minor, so HTTP/1.0 and HTTP/1.1 pass.
    if (version < 10 || version > 11) {
        ec = http::error::bad_version;
        return;
    }
    m_method = QByteArray(methodText.data(), qsizetype(methodText.size()));
    m_target = QByteArray(target.data(), qsizetype(target.size()));
}

void RequestParser::on_response_impl(int, string_view, int, error_code&) {}

void RequestParser::on_field_impl(http::field name, string_view, string_view value, error_code&) {
    if (name == http::field::expect && boost::beast::iequals(value, "100-continue")) {
        m_expectsContinue = true;
    }
}

void RequestParser::on_header_impl(error_code&) {}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) {}

std::size_t RequestParser::take(string_view body) {
    if (!m_sink) return body.size();
    const auto room = std::size_t(std::max<qsizetype>(0, m_capacity - m_filled));
    const auto n = qsizetype(std::min(room, body.size()));
    // Body read into the sink's tail lies at or after the filled end and
    // inside the sink already; only bytes from elsewhere make it grow.
    if (m_filled + n > m_sink->size()) m_sink->resize(m_filled + n);
    char* end = m_sink->data() + m_filled;
    // Source and destination can overlap inside the sink, which memcpy would not allow.
    if (end != body.data()) std::memmove(end, body.data(), std::size_t(n));
    m_filled += n;
    // Beast counts only these bytes as consumed: with room for 4 of 10, the other 6 must be put
    // again.
    return std::size_t(n);
}

std::size_t RequestParser::on_body_impl(string_view body, error_code&) {
    return take(body);
}

void RequestParser::on_chunk_header_impl(std::uint64_t, string_view, error_code&) {}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, string_view body, error_code&) {
    return take(body);
}

void RequestParser::on_finish_impl(error_code&) {}

}  // namespace quendrel
