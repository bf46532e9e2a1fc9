#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "core/records/handles.h"
#include "core/records/json.h"
#include "net/client/client_connection.h"
#include "net/client/peer_check.h"

namespace quendrel {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// A body sent as it comes, a file's bytes for instance. The client asks for
// the next piece only when the socket has room for it, so a large file
// never sits in memory; none means the stream has ended, and a throw fails
// the request. A piece is read at once: nothing here waits for the loop. The
// length is sent as Content-Length, and a stream that ends short of it or
// runs past it fails the request.
struct ByteStreamBody {
    std::function<std::optional<QByteArray>()> nextChunk;
    qint64 length = 0;
    // Starts the stream again from its first byte, for a request that is
    // sent once more; false, or none, when it cannot.
    std::function<bool()> rewind;
};

// A JSON message written already, sent as application/json as it is: one
// too large to write in one go is written a piece at a time beforehand.
struct JsonText {
    QByteArray text;
};

// No body, a JSON message (sent as application/json), or a byte stream.
using ClientRequestBody = std::variant<std::monostate, Json, JsonText, ByteStreamBody>;

// Called while the body goes out: the bytes sent so far and the body's size.
using SendProgress = std::function<void(qint64 sent, qint64 total)>;

struct ClientRequest {
    QByteArray method;  // "GET", "POST"
    // An address from buildUrl or buildUrlFor.
    QString url;
    PeerCheck peer;
    ClientRequestBody body;
    // Sent as given; Host, Connection and the framing of the body are the
    // client's own.
    HttpHeaders headers;
    std::shared_ptr<CancelToken> cancelToken;
    SendProgress onProgress;
    // When set, the request goes on the connection an earlier one left open
    // to the same address, if there is one, and leaves its own open there.
    std::shared_ptr<ClientConnection> connection;
    // When set, the request fails once no byte has moved either way (none
    // taken by the socket, none of the answer) for this long: the link or the
    // peer is taken as gone, however long the client would wait otherwise.
    std::optional<std::chrono::milliseconds> stallLimit;
};

}  // namespace quendrel
