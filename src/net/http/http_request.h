#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

namespace quendrel {

// The body of a request could not be read as asked: the peer broke off,
// sent fewer bytes than it announced, sent more than the limit, or the
// server stopped.
class RequestBodyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One answer of the server.
struct HttpAnswer {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
};

// One request as a route handler sees it. The connection owns the socket;
// a handler holds the request by shared pointer, so it may keep it across
// awaits even when the connection is gone (then every read throws and the
// answer goes nowhere).
class HttpRequest {
public:
    virtual ~HttpRequest() = default;

    QByteArray method;  // upper case, as sent
    QString path;       // without the query
    // The query's parameters in the order sent, percent-decoded.
    QList<QPair<QString, QString>> query;
    // The caller's IPv4 address as dotted text.
    QString remoteIp;
    // The lower-case hexadecimal SHA-1 of the client certificate the caller
    // presented during the handshake; none when it presented none.
    std::optional<QString> peerFingerprint;
    // None when the request has no Content-Length (or is chunked).
    std::optional<qint64> contentLength;

    std::optional<QString> queryValue(const QString& name) const {
        for (const auto& [key, value] : query)
            if (key == name) return value;
        return std::nullopt;
    }
    bool hasQuery(const QString& name) const { return queryValue(name).has_value(); }

    // The whole body, at most `maxBytes` of it; throws RequestBodyError when
    // it is longer or cannot be read.
    virtual QCoro::Task<QByteArray> readBody(qint64 maxBytes) = 0;
    // The next piece of the body as it arrives; none once all of it was
    // read. Throws RequestBodyError when the body ends short or the
    // connection is gone. The socket is read only as fast as the pieces
    // are taken, so a fast sender is slowed down by TCP, not by memory.
    virtual QCoro::Task<std::optional<QByteArray>> readChunk() = 0;

    // Runs `callback` once, from the event loop, when the caller goes away
    // (its connection closes) before it has its answer. A handler that waits
    // on the caller's behalf stops waiting then.
    virtual void whenCallerGone(std::function<void()> callback) { (void)callback; }

    // The handler gives up on the rest of the body: a read that waits for it
    // throws RequestBodyError with `reason` at once, and so does every later
    // one.
    virtual void abandonBody(const QString& reason) { (void)reason; }
};

using RouteHandler = std::function<QCoro::Task<HttpAnswer>(std::shared_ptr<HttpRequest>)>;

}  // namespace quendrel
