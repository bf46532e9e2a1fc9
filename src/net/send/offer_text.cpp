#include "net/send/offer_text.h"

#include "core/records/record_json.h"
#include "core/records/wire_messages.h"
#include "net/client/request_error.h"

namespace quendrel {

void OfferText::addFile(const FileDto& file) {
    std::string entry;
    std::string key;
    try {
        entry = JsonTraits<FileDto>::toJson(file).dump();
        key = Json(file.id.toStdString()).dump();
    } catch (const Json::exception& e) {
        // As the client words a body it cannot write.
        throw RequestError(
            RequestError::Kind::other,
            QStringLiteral("Cannot write the request body: ") + QString::fromUtf8(e.what()));
    }
    if (!m_files.empty()) m_files += ',';
    m_files += key;
    m_files += ':';
    m_files += entry;
}

QByteArray OfferText::write(const std::optional<QString>& passwordHash,
                            std::optional<bool> overwriteFiles) const {
    // The other members as the record writes them; the files go where its
    // empty map would.
    const Json head = toJson(PreUploadRequestDto{
        .pairId = m_pairId, .passswordHash = passwordHash, .overwriteFiles = overwriteFiles});
    QByteArray out;
    out.reserve(qsizetype(m_files.size()) + 256);
    out += '{';
    bool first = true;
    for (auto member = head.begin(); member != head.end(); ++member) {
        if (!first) out += ',';
        first = false;
        out += Json(member.key()).dump();
        out += ':';
        if (member.key() == "files") {
            out += '{';
            out.append(m_files.data(), qsizetype(m_files.size()));
            out += '}';
        } else {
            out += member.value().dump();
        }
    }
    out += '}';
    return out;
}

namespace {

struct Pieces {
    QByteArray text;
    qsizetype sent = 0;
};

// Held by value in the stream's function: the sender writes a bounded amount before it waits
// for the socket, so the event loop runs between those rounds instead of after the whole text.
std::optional<QByteArray> nextPiece(Pieces& pieces) {
    if (pieces.sent >= pieces.text.size()) return std::nullopt;
    QByteArray piece = pieces.text.mid(pieces.sent, OfferText::pieceBytes);
    pieces.sent += piece.size();
    return piece;
}

}  // namespace

ByteStreamBody OfferText::body(const std::optional<QString>& passwordHash,
                               std::optional<bool> overwriteFiles) const {
    auto pieces = std::make_shared<Pieces>();
    pieces->text = write(passwordHash, overwriteFiles);
    const qint64 length = pieces->text.size();
    return ByteStreamBody{
        .nextChunk = [pieces] { return nextPiece(*pieces); },
        .length = length,
        .rewind =
            [pieces] {
                pieces->sent = 0;
                return true;
            },
    };
}

HttpHeaders OfferText::jsonHeaders() {
    return {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
}

}  // namespace quendrel
