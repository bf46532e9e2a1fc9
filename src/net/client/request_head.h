#pragma once

#include <optional>

#include <QByteArray>

#include "net/client/client_request.h"

namespace quendrel {

// The request line and headers of an HTTP/1.1 request, ready to be written.
// A request with a content length names it; Connection is "close" unless
// the connection is to be kept for the next request.
QByteArray serializeRequestHead(const QByteArray& method, const QByteArray& target,
                                const QByteArray& host, const HttpHeaders& headers,
                                std::optional<qint64> contentLength, bool keepAlive = false);

}  // namespace quendrel
