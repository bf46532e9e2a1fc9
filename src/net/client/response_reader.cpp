/*
 * Parses one HTTP answer from bytes that arrive in pieces of any size. feed appends to m_pending
 * and parsePending hands that to the Beast parser, which takes what it can; the rest waits for
 * more bytes. Interim 1xx answers are parsed and dropped, each making way for a fresh parser. The
 * caller feeds until isComplete, or calls finishAtClose when the connection ends, and then calls
 * take once, as it moves the message out of the parser.
 */
#include "net/client/response_reader.h"

#include <optional>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>

#include "net/client/request_error.h"

namespace quendrel {

namespace http = boost::beast::http;

// A Beast parser handles a single message, so it sits in an optional that prepareParser refills
// for the next one.
struct ResponseReader::Parser {
    std::optional<http::response_parser<http::string_body>> parser;
};

namespace {

[[noreturn]] void throwMalformed(const boost::system::error_code& error) {
    throw RequestError(RequestError::Kind::other,
                       QStringLiteral("The peer's answer is not valid HTTP: ") +
                           QString::fromStdString(error.message()));
}

}  // namespace

ResponseReader::ResponseReader(bool headRequest, qint64 maxBody)
    : m_headRequest(headRequest), m_maxBody(maxBody), m_parser(std::make_unique<Parser>()) {
    prepareParser();
}

void ResponseReader::prepareParser() {
    auto& parser = m_parser->parser.emplace();
    parser.body_limit(std::uint64_t(m_maxBody));
    // Lets one put go on from the header into the body instead of stopping between them.
    parser.eager(true);
    // An answer to HEAD may state a Content-Length though no body follows; without this the parser
    // would wait for those bytes.
    parser.skip(m_headRequest);
}

ResponseReader::~ResponseReader() = default;

void ResponseReader::feed(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    m_pending.append(bytes);
    // The flag means that the parser has already seen all of m_pending and needs more; new bytes
    // make another try worthwhile.
    m_pendingSeen = false;
    parsePending();
}

void ResponseReader::parsePending() {
    while (!m_pending.isEmpty() && !m_pendingSeen) {
        auto& parser = *m_parser->parser;
        if (parser.is_done()) {
            const unsigned status = parser.get().result_int();
            // Only a final answer counts; an interim one is followed by it.
            if (status < 100 || status >= 200 || status == 101) return;
            prepareParser();
            continue;
        }
        boost::system::error_code error;
        const std::size_t used =
            parser.put(boost::asio::buffer(m_pending.constData(), size_t(m_pending.size())), error);
        m_pending.remove(0, qsizetype(used));
        // The unfinished piece stays in m_pending to be offered again with the bytes that follow,
        // and the limit keeps it from growing without end.
        if (error == http::error::need_more) {
            m_pendingSeen = true;
            if (m_pending.size() > maxUnparsedBytes) {
                throw RequestError(RequestError::Kind::other,
                                   QStringLiteral("The peer's answer is not valid HTTP: its "
                                                  "framing is longer than ") +
                                       QString::number(maxUnparsedBytes) +
                                       QStringLiteral(" bytes"));
            }
            return;
        }
        if (error) throwMalformed(error);
        // Without progress another pass would repeat this one for ever.
        if (used == 0 && !parser.is_done()) return;
    }
}

void ResponseReader::finishAtClose() {
    parsePending();
    auto& parser = *m_parser->parser;
    if (isComplete()) return;
    boost::system::error_code error;
    // A body with neither a length nor chunks ends where the connection does, so the close
    // completes it. One cut at 40 of 100 stated bytes gives an error instead. put_eof may only be
    // called once the parser has had some input.
    if (parser.got_some()) parser.put_eof(error);
    if (!parser.got_some() || error || !isComplete())
        throw RequestError(RequestError::Kind::connection,
                           QStringLiteral("The connection closed before the answer was complete"));
}

bool ResponseReader::isComplete() const {
    const auto& parser = *m_parser->parser;
    if (!parser.is_done()) return false;
    const unsigned status = parser.get().result_int();
    // Must agree with the status test in parsePending, or an interim answer could pass as the
    // final one.
    return status >= 200 || status == 101 || status < 100;
}

ClientResponse ResponseReader::take() {
    // Read before release empties the parser. Bytes left over after the answer would be taken for
    // the start of the next one, so they rule out keeping the connection.
    m_leftOpen = m_parser->parser->keep_alive() && m_pending.isEmpty();
    auto message = m_parser->parser->release();
    ClientResponse response;
    response.status = int(message.result_int());
    QByteArray contentType;
    for (const auto& field : message.base()) {
        QByteArray name(field.name_string().data(), qsizetype(field.name_string().size()));
        QByteArray value(field.value().data(), qsizetype(field.value().size()));
        // The first Content-Type that is not empty decides how the body is decoded; repeated
        // headers are all kept, in order.
        if (name.compare("content-type", Qt::CaseInsensitive) == 0 && contentType.isEmpty())
            contentType = value;
        response.headers.append({std::move(name), std::move(value)});
    }
    const std::string& body = message.body();
    response.body =
        decodeResponseBody(contentType, QByteArray(body.data(), qsizetype(body.size())));
    return response;
}

}  // namespace quendrel
