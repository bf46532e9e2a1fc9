#pragma once

#include <cstdint>

#include <QByteArray>
#include <QtGlobal>

#include <boost/beast/http/basic_parser.hpp>

namespace quendrel {

// Reads one HTTP/1.1 request from bytes put into it: the request line and
// the few header fields the server acts on, then the body (by length or in
// chunks) into a sink the connection provides.
class RequestParser : public boost::beast::http::basic_parser<true> {
public:
    explicit RequestParser(std::uint32_t maxHeaderBytes);

    // Body bytes go to `sink` after the bytes it holds, until `capacity`;
    // put() is not to be called with a full sink. Without a sink they are
    // dropped. Bytes put from the sink's own tail (read there straight from
    // the socket) are moved into place rather than copied again, so the
    // sink may be longer than filled() while a put runs.
    void setBodySink(QByteArray* sink, qsizetype capacity);
    qsizetype filled() const { return m_filled; }
    bool sinkFull() const { return m_sink && m_filled >= m_capacity; }

    const QByteArray& method() const { return m_method; }
    const QByteArray& target() const { return m_target; }
    bool expectsContinue() const { return m_expectsContinue; }

private:
    void on_request_impl(boost::beast::http::verb method, boost::beast::string_view methodText,
                         boost::beast::string_view target, int version,
                         boost::beast::error_code& ec) override;
    void on_response_impl(int status, boost::beast::string_view reason, int version,
                          boost::beast::error_code& ec) override;
    void on_field_impl(boost::beast::http::field name, boost::beast::string_view nameText,
                       boost::beast::string_view value, boost::beast::error_code& ec) override;
    void on_header_impl(boost::beast::error_code& ec) override;
    void on_body_init_impl(const boost::optional<std::uint64_t>& contentLength,
                           boost::beast::error_code& ec) override;
    std::size_t on_body_impl(boost::beast::string_view body, boost::beast::error_code& ec) override;
    void on_chunk_header_impl(std::uint64_t size, boost::beast::string_view extensions,
                              boost::beast::error_code& ec) override;
    std::size_t on_chunk_body_impl(std::uint64_t remain, boost::beast::string_view body,
                                   boost::beast::error_code& ec) override;
    void on_finish_impl(boost::beast::error_code& ec) override;

    std::size_t take(boost::beast::string_view body);

    QByteArray m_method;
    QByteArray m_target;
    bool m_expectsContinue = false;
    QByteArray* m_sink = nullptr;
    qsizetype m_capacity = 0;
    qsizetype m_filled = 0;
};

}  // namespace quendrel
