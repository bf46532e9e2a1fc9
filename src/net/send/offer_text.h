#pragma once

#include <optional>
#include <string>
#include <utility>

#include <QByteArray>
#include <QString>

#include "core/records/file_dto.h"
#include "net/client/client_request.h"

namespace quendrel {

// The JSON text of a session's offer, written one file at a time as the
// session's records are made: thousands of files need not be written in
// one stretch, and an offer sent again (after a PIN, or the answer about
// existing files) does not write its files again. The text is the one the
// whole PreUploadRequestDto writes, byte for byte.
class OfferText {
public:
    explicit OfferText(QString pairId) : m_pairId(std::move(pairId)) {}

    // Appends `file` under its id, after the files added before. Throws
    // RequestError when it cannot be written as JSON.
    void addFile(const FileDto& file);
    // The whole offer with the files added so far.
    QByteArray write(const std::optional<QString>& passwordHash,
                     std::optional<bool> overwriteFiles) const;
    // The same text as a body that goes out a piece at a time, with the loop given its turn
    // between the pieces: the offer of thousands of files, handed to the socket and encrypted in
    // one go, held the window for tens of milliseconds. Sent as JSON with `jsonHeaders`.
    ByteStreamBody body(const std::optional<QString>& passwordHash,
                        std::optional<bool> overwriteFiles) const;
    static HttpHeaders jsonHeaders();
    // The size of the pieces.
    static constexpr qsizetype pieceBytes = 64 * 1024;

private:
    QString m_pairId;
    // The members of the "files" object, without its braces.
    std::string m_files;
};

}  // namespace quendrel
