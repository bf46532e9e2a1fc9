#pragma once

#include <QByteArray>
#include <QString>

#include "net/client/client_request.h"

namespace quendrel {

// The bytes of one file as a request body. A file on disk is read a piece
// at a time as the client asks, so at most one piece of it is held here;
// bytes already in memory go as one piece.
class UploadBody {
public:
    static constexpr qint64 pieceSize = 256 * 1024;

    // Throws RequestError when the file cannot be opened. The stated size
    // is what is sent as the length: a file that has changed since it was
    // selected fails the request instead of sending another length.
    static ByteStreamBody fromFile(const QString& path, qint64 size);
    static ByteStreamBody fromBytes(QByteArray bytes);
};

}  // namespace quendrel
