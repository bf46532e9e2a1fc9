#include "net/server/http_connection.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <utility>

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslSocket>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/status.hpp>

#include "core/log/logger.h"
#include "core/security/security_context.h"
#include "net/http/json_response.h"
#include "net/server/connection_request.h"
#include "net/server/request_parser.h"
#include "net/server/request_target.h"

namespace quendrel {

namespace {

namespace http = boost::beast::http;

const Logger logger{QStringLiteral("Server")};

// Bytes go to the socket this many at a time, each piece once the last one went out: the TLS
// layer encrypts what it is given in one stretch, and the 15 MB answer to an offer of 200,000
// files held the event loop for half a second that way.
constexpr qsizetype sentPieceBytes = 256 * 1024;

QString dottedAddress(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

QByteArray reasonPhrase(int status) {
    const http::status known = http::int_to_status(unsigned(status));
    if (known == http::status::unknown) return {};
    const auto text = http::obsolete_reason(known);
    return QByteArray(text.data(), qsizetype(text.size()));
}

}  // namespace

HttpConnection::HttpConnection(QSslSocket* socket, const Router& router,
                               const ConnectionLimits& limits, QObject* parent)
    : QObject(parent),
      m_socket(socket),
      m_router(router),
      m_limits(limits),
      m_remoteIp(dottedAddress(socket->peerAddress())),
      m_peerFingerprint(presentedFingerprint(socket->peerCertificate())),
      m_parser(std::make_unique<RequestParser>(std::uint32_t(limits.maxHeaderBytes))) {
    m_socket->setParent(this);
    m_socket->setReadBufferSize(m_limits.socketReadBufferBytes);
    connect(m_socket, &QSslSocket::readyRead, this, &HttpConnection::pump);
    connect(m_socket, &QSslSocket::disconnected, this, &HttpConnection::onDisconnected);
    // Reading the next request waits while answers pile up unsent.
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, [this] {
        sendMore();
        if (m_phase == Phase::header) pump();
    });

    m_sinceBytes.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
    m_timer.start(m_limits.headerTimeout);

    // Bytes may have come with the handshake; their readyRead is gone.
    QMetaObject::invokeMethod(this, &HttpConnection::pump, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() {
    // The socket goes with the QObject base, after this part is gone.
    disconnect(m_socket, nullptr, this, nullptr);
    if (m_body) m_body->fail(QStringLiteral("The connection is closed"));
}

void HttpConnection::abort() {
    if (m_phase == Phase::closed) return;
    finish(QStringLiteral("The server closed the connection"));
    m_socket->abort();
}

qint64 HttpConnection::bufferedBytes() const {
    return m_input.size() + (m_body ? m_body->pendingBytes() : 0) + m_socket->bytesAvailable();
}

qint64 HttpConnection::unsentBytes() const {
    // The TLS layer moves plain bytes into its own encrypted buffer at once,
    // so both count, and so does what send() holds back.
    return m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() +
           (m_held.size() - m_heldFrom);
}

std::optional<qint64> HttpConnection::peerSilentFor() const {
    const bool waiting =
        m_phase == Phase::header || m_phase == Phase::draining ||
        (m_phase == Phase::handling && m_bodyWanted && m_body && m_body->pendingBytes() == 0);
    if (!waiting) return std::nullopt;
    return m_sinceBytes.elapsed();
}

bool HttpConnection::answersBacklogged() const {
    return unsentBytes() > m_limits.maxUnsentAnswerBytes;
}

void HttpConnection::onTimeout() {
    if (m_phase == Phase::handling) {
        logger.fine(QStringLiteral("Cutting a body that stopped arriving from ") + m_remoteIp);
        finish(QStringLiteral("The body stopped arriving"));
        m_socket->abort();
        return;
    }
    logger.fine(QStringLiteral("Closing the idle connection from ") + m_remoteIp);
    abort();
}

void HttpConnection::finish(const QString& reason) {
    if (m_phase == Phase::closed) return;
    m_phase = Phase::closed;
    m_timer.stop();
    if (m_body) {
        m_body->fail(reason);
        m_body->callerGone();
    }
    m_body.reset();
    m_request = nullptr;
    emit closed();
}

void HttpConnection::onDisconnected() {
    switch (m_phase) {
        case Phase::closed:
            return;
        case Phase::handling:
            // The handler may still take what arrived before the end; the
            // body fails once that is used up.
            pump();
            if (m_phase != Phase::handling || !m_body) return;
            if (m_body->isComplete()) {
                // Nothing more to read, and nobody to answer.
                finish(QStringLiteral("The connection is closed"));
            } else {
                m_body->callerGone();
            }
            return;
        default:
            finish(QStringLiteral("The connection is closed"));
    }
}

bool HttpConnection::peerGone() const {
    return m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() <= 0;
}

// The one place that reads the socket. It never runs handler code: handlers
// start and resume from the event loop, so nothing can pull the connection
// away while this runs.
void HttpConnection::pump() {
    if (m_pumping) {
        m_pumpAgain = true;
        return;
    }
    m_pumping = true;
    do {
        m_pumpAgain = false;
        switch (m_phase) {
            case Phase::header:
                if (!answersBacklogged()) readHeader();
                break;
            case Phase::handling:
                if (m_bodyWanted) readBodyPiece();
                break;
            case Phase::draining:
                drain();
                break;
            case Phase::closing:
            case Phase::closed:
                break;
        }
    } while (m_pumpAgain);
    m_pumping = false;
}

bool HttpConnection::appendFromSocket(qint64 maxBytes) {
    const qint64 available = std::min(m_socket->bytesAvailable(), maxBytes);
    if (available <= 0) return false;
    const qsizetype before = m_input.size();
    m_input.resize(before + available);
    const qint64 got = m_socket->read(m_input.data() + before, available);
    m_input.resize(before + std::max<qint64>(got, 0));
    if (got <= 0) return false;
    m_sinceBytes.start();
    m_inputSeen = false;
    return true;
}

void HttpConnection::readHeader() {
    for (;;) {
        if (!m_input.isEmpty() && !m_inputSeen) {
            boost::beast::error_code ec;
            const std::size_t used =
                m_parser->put(boost::asio::buffer(m_input.constData(), m_input.size()), ec);
            m_input.remove(0, qsizetype(used));
            if (ec == http::error::need_more) m_inputSeen = true;
            if (!ec && m_parser->is_header_done()) {
                startRequest();
                return;
            }
            if (ec == http::error::header_limit) {
                refuse(431, "Request Header Fields Too Large");
                return;
            }
            if (ec && ec != http::error::need_more) {
                refuse(400, "Bad Request");
                return;
            }
            if (!ec && used == 0) {
                refuse(400, "Bad Request");
                return;
            }
        }
        if (!appendFromSocket(m_limits.maxHeaderBytes)) break;
    }
    if (peerGone()) finish(QStringLiteral("The connection is closed"));
}

void HttpConnection::refuse(int status, const QByteArray& text) {
    writeAnswer(plainResponse(status, text), true, false);
    startClosing();
}

void HttpConnection::startRequest() {
    m_timer.stop();
    const std::optional<RequestTarget> target = parseRequestTarget(m_parser->target());
    if (!target) {
        refuse(400, "Bad Request");
        return;
    }
    m_body = std::make_shared<IncomingBody>(static_cast<BodySource*>(this));
    auto request = std::make_shared<ConnectionRequest>(m_body);
    request->method = m_parser->method();
    request->path = target->path;
    request->query = target->query;
    request->remoteIp = m_remoteIp;
    request->peerFingerprint = m_peerFingerprint;
    if (!m_parser->chunked()) {
        if (const auto length = m_parser->content_length()) {
            // Beyond what a signed length holds no file comes near.
            if (*length > std::uint64_t(std::numeric_limits<qint64>::max())) {
                refuse(413, "Payload Too Large");
                return;
            }
            request->contentLength = qint64(*length);
        }
    }
    m_request = request.get();
    m_phase = Phase::handling;
    m_bodyWanted = false;
    m_continueSent = false;
    m_malformedBody = false;
    if (m_parser->is_done()) m_body->complete();

    const RouteHandler* handler = m_router.find(request->method, request->path);
    if (!handler) {
        answer(*request, plainResponse(404, "Route not found"));
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, handler = *handler, request = std::move(request)]() mutable {
            runHandler(this, std::move(handler), std::move(request));
        },
        Qt::QueuedConnection);
}

QCoro::Task<> HttpConnection::runHandler(QPointer<HttpConnection> connection, RouteHandler handler,
                                         std::shared_ptr<ConnectionRequest> request) {
    HttpAnswer result;
    try {
        QCoro::Task<HttpAnswer> task = handler(request);
        result = co_await std::move(task);
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Handling %1 %2 failed")
                           .arg(QString::fromLatin1(request->method), request->path),
                       QString::fromUtf8(e.what()));
        result = plainResponse(500, "Internal Server Error");
    } catch (...) {
        logger.warning(QStringLiteral("Handling %1 %2 failed")
                           .arg(QString::fromLatin1(request->method), request->path));
        result = plainResponse(500, "Internal Server Error");
    }
    if (connection) connection->answer(*request, result);
}

void HttpConnection::demandBody() {
    if (m_phase != Phase::handling || !m_body) return;
    // The handler has taken all there was and waits: the sender's bytes
    // must keep coming.
    m_timer.start(m_limits.bodyTimeout);
    if (m_parser->expectsContinue() && !m_continueSent) {
        m_continueSent = true;
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            send("HTTP/1.1 100 Continue\r\n\r\n");
        }
    }
    m_bodyWanted = true;
    pump();
}

// Keeps up to one piece read ahead of the handler once it has asked for the
// body; the socket's bounded buffer holds the rest back.
void HttpConnection::readBodyPiece() {
    QByteArray& pending = m_body->pending();
    const qsizetype before = pending.size();
    m_sink = &pending;
    m_parser->setBodySink(&pending, m_limits.maxPieceBytes);
    const bool wellFormed = feedBody();
    m_parser->setBodySink(nullptr, 0);
    m_sink = nullptr;

    if (!wellFormed) {
        m_malformedBody = true;
        m_bodyWanted = false;
        m_body->fail(QStringLiteral("The body is malformed"));
    } else if (m_parser->is_done()) {
        m_bodyWanted = false;
        m_timer.stop();
        m_body->complete();
    } else if (pending.size() > before) {
        // The handler has bytes to work on; its time is not the sender's.
        m_timer.stop();
        m_body->arrived();
    } else if (peerGone()) {
        m_bodyWanted = false;
        m_body->fail(QStringLiteral("The connection closed before the whole body arrived"));
    }
}

bool HttpConnection::feedBody() {
    while (!m_parser->is_done() && !m_parser->sinkFull()) {
        if (!m_input.isEmpty()) {
            if (!m_inputSeen) {
                boost::beast::error_code ec;
                const std::size_t used =
                    m_parser->put(boost::asio::buffer(m_input.constData(), m_input.size()), ec);
                m_input.remove(0, qsizetype(used));
                if (ec == http::error::need_more) {
                    m_inputSeen = true;
                } else if (ec) {
                    return false;
                }
                continue;
            }
            // A chunk's framing is split; it needs the bytes after it, and
            // framing that never ends is refused before it fills memory.
            if (m_input.size() > m_limits.maxChunkFramingBytes) return false;
            if (!appendFromSocket(m_limits.maxPieceBytes)) return true;
            continue;
        }
        if (m_sink) {
            bool malformed = false;
            const bool progressed = readIntoSink(malformed);
            if (malformed) return false;
            if (!progressed) return true;
        } else if (!appendFromSocket(m_limits.maxPieceBytes)) {
            return true;
        }
    }
    return true;
}

// Reads socket bytes straight into the sink's tail and parses them there, so
// a body of known length is copied once on its way to the handler.
bool HttpConnection::readIntoSink(bool& malformed) {
    QByteArray& sink = *m_sink;
    const qsizetype filled = m_parser->filled();
    const qint64 wanted =
        std::min<qint64>(m_socket->bytesAvailable(), m_limits.maxPieceBytes - filled);
    if (wanted <= 0) return false;
    // One allocation per piece, not one per read.
    if (filled == 0) sink.reserve(m_limits.maxPieceBytes);
    sink.resize(filled + wanted);
    char* raw = sink.data() + filled;
    const qint64 got = m_socket->read(raw, wanted);
    if (got <= 0) {
        sink.resize(filled);
        return false;
    }
    m_sinceBytes.start();
    qint64 used = 0;
    bool needMore = false;
    while (used < got && !m_parser->is_done()) {
        boost::beast::error_code ec;
        used += qint64(m_parser->put(boost::asio::buffer(raw + used, std::size_t(got - used)), ec));
        if (ec == http::error::need_more) {
            needMore = true;
            break;
        }
        if (ec) {
            malformed = true;
            break;
        }
    }
    // What follows the body, or a chunk's framing cut in two (which the
    // parser has seen).
    if (used < got) {
        m_input = QByteArray(raw + used, got - used);
        m_inputSeen = needMore;
    }
    sink.resize(m_parser->filled());
    return true;
}

void HttpConnection::drain() {
    if (!feedBody()) {
        startClosing();
    } else if (m_parser->is_done()) {
        nextRequest();
    } else if (peerGone()) {
        finish(QStringLiteral("The connection is closed"));
    }
}

void HttpConnection::answer(const ConnectionRequest& request, const HttpAnswer& result) {
    if (m_phase != Phase::handling || &request != m_request) return;
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        finish(QStringLiteral("The connection is closed"));
        return;
    }
    bool keepAlive = m_parser->keep_alive() && !m_malformedBody;
    if (!m_parser->is_done()) {
        const auto remaining = m_parser->content_length_remaining();
        // Without a 100 Continue the client may hold the body back for
        // good; a long rest costs more to read than a new connection.
        if ((m_parser->expectsContinue() && !m_continueSent) || !remaining ||
            *remaining > std::uint64_t(m_limits.maxDrainBytes)) {
            keepAlive = false;
        }
    }
    m_body->fail(QStringLiteral("The answer was already sent"));
    m_body.reset();
    m_request = nullptr;
    m_bodyWanted = false;

    writeAnswer(result, request.method != "HEAD", keepAlive);
    if (!keepAlive) {
        startClosing();
    } else if (m_parser->is_done()) {
        nextRequest();
    } else {
        m_phase = Phase::draining;
        m_timer.start(m_limits.headerTimeout);
        pump();
    }
}

void HttpConnection::writeAnswer(const HttpAnswer& result, bool withBody, bool keepAlive) {
    // A handler cannot end a request with an interim or invalid status.
    const bool valid = result.status >= 200 && result.status <= 599;
    const HttpAnswer& sent = valid ? result : plainResponse(500, "Internal Server Error");
    // A body of more than a piece goes after the head as it is: a copy of megabytes into one
    // buffer with the head took longer than sending it.
    const bool bodyApart = withBody && sent.body.size() > sentPieceBytes;
    QByteArray bytes;
    bytes.reserve(128 + (withBody && !bodyApart ? sent.body.size() : 0));
    bytes +=
        "HTTP/1.1 " + QByteArray::number(sent.status) + ' ' + reasonPhrase(sent.status) + "\r\n";
    if (!sent.contentType.isEmpty()) bytes += "content-type: " + sent.contentType + "\r\n";
    bytes += "content-length: " + QByteArray::number(sent.body.size()) + "\r\n";
    if (!keepAlive) bytes += "connection: close\r\n";
    bytes += "\r\n";
    if (withBody && !bodyApart) bytes += sent.body;
    if (m_socket->state() != QAbstractSocket::ConnectedState) return;
    send(bytes);
    if (bodyApart) send(sent.body);
}

void HttpConnection::send(const QByteArray& bytes) {
    if (m_heldFrom < m_held.size()) {
        m_held = m_held.mid(m_heldFrom) + bytes;
        m_heldFrom = 0;
        return;
    }
    m_held = bytes;
    m_heldFrom = 0;
    sendMore();
}

void HttpConnection::sendMore() {
    if (m_heldFrom >= m_held.size()) return;
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_held.clear();
        m_heldFrom = 0;
        return;
    }
    if (m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() >= sentPieceBytes) return;
    const qsizetype piece = std::min(sentPieceBytes, m_held.size() - m_heldFrom);
    m_socket->write(m_held.constData() + m_heldFrom, piece);
    m_heldFrom += piece;
    // Out now rather than from the next loop turn: the sender waits for nothing else, and
    // whatever this turn still does would otherwise come first.
    m_socket->flush();
    if (m_heldFrom < m_held.size()) {
        // A socket that took the piece at once, from inside its own signal that bytes went
        // out, gives no signal of it: the next piece then goes from the next loop turn.
        if (!m_nextPiecePosted && unsentBytes() - (m_held.size() - m_heldFrom) < sentPieceBytes) {
            m_nextPiecePosted = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_nextPiecePosted = false;
                    sendMore();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    m_held.clear();
    m_heldFrom = 0;
    if (std::exchange(m_closeWhenSent, false)) m_socket->disconnectFromHost();
}

void HttpConnection::nextRequest() {
    m_parser = std::make_unique<RequestParser>(std::uint32_t(m_limits.maxHeaderBytes));
    m_phase = Phase::header;
    // What is left is for the new parser.
    m_inputSeen = false;
    m_timer.start(m_limits.headerTimeout);
    pump();
}

void HttpConnection::startClosing() {
    m_phase = Phase::closing;
    if (m_body) m_body->fail(QStringLiteral("The connection is closing"));
    m_body.reset();
    m_request = nullptr;
    // A peer that never reads the last answer does not hold the
    // connection for ever.
    m_timer.start(m_limits.headerTimeout);
    if (m_heldFrom < m_held.size()) {
        m_closeWhenSent = true;
        return;
    }
    m_socket->disconnectFromHost();
}

}  // namespace quendrel
