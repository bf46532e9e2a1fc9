#pragma once

#include <memory>

#include <QByteArray>

#include "net/client/client_response.h"

namespace quendrel {

// Reads one HTTP/1.1 answer from the bytes of a connection as they arrive.
// Interim answers (100 Continue and the like) are skipped.
class ResponseReader {
public:
    // Answers larger than this are refused: every answer of the protocol is
    // a small JSON object.
    static constexpr qint64 maxBodyBytes = 8 * 1024 * 1024;
    // What may wait unparsed for the bytes after it: an answer's head, or a
    // chunk's framing (its size line, or the trailer after the last chunk).
    // Twice the longest head the parser takes; no honest framing comes near.
    static constexpr qint64 maxUnparsedBytes = 16 * 1024;

    // Answers whose body is longer than `maxBody` are refused.
    explicit ResponseReader(bool headRequest, qint64 maxBody = maxBodyBytes);
    ~ResponseReader();
    ResponseReader(const ResponseReader&) = delete;
    ResponseReader& operator=(const ResponseReader&) = delete;

    // Throws RequestError (other) when the bytes are no HTTP answer.
    void feed(const QByteArray& bytes);
    // The connection has closed: an answer framed by the close is complete
    // now. Throws RequestError (connection) when the answer is cut off.
    void finishAtClose();

    bool isComplete() const;
    // The complete answer; its peer fingerprint is left for the caller.
    ClientResponse take();
    // After take: the answer let the connection stay open and nothing
    // followed it, so another request may use the connection.
    bool leftConnectionOpen() const { return m_leftOpen; }

private:
    struct Parser;
    void parsePending();
    void prepareParser();

    bool m_headRequest;
    qint64 m_maxBody;
    std::unique_ptr<Parser> m_parser;
    QByteArray m_pending;
    // The parser has seen all of m_pending and asked for more: it is given
    // m_pending again only once more bytes are added, since a parser given
    // the same bytes twice may take them for a later part of the answer.
    bool m_pendingSeen = false;
    bool m_leftOpen = false;
};

}  // namespace quendrel
