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

}  // namespace quendrel
