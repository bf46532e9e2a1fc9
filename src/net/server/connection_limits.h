#pragma once

#include <chrono>

#include <QtGlobal>

namespace quendrel {

// What one connection of the server may cost in time and memory.
struct ConnectionLimits {
    std::chrono::milliseconds handshakeTimeout{30'000};
    // From the handshake to a complete request header, and from one answer
    // to the next header on a kept-alive connection.
    std::chrono::milliseconds headerTimeout{30'000};
    qsizetype maxHeaderBytes = 16 * 1024;
    // The largest piece of a body handed to a handler at once.
    qsizetype maxPieceBytes = 256 * 1024;
    // Bounds what the socket reads ahead of the handler; beyond it TCP slows
    // the sender down.
    qint64 socketReadBufferBytes = 512 * 1024;
    // The rest of a body a handler left unread is read and dropped to keep
    // the connection when it is at most this long; else the connection
    // closes after the answer.
    qint64 maxDrainBytes = 1024 * 1024;
};

}  // namespace quendrel
