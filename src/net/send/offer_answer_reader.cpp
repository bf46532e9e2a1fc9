#include "net/send/offer_answer_reader.h"

#include <string>

#include "core/records/record_json.h"

namespace quendrel {

OfferAnswerReader::OfferAnswerReader(const Json& answer) {
    if (!answer.is_object()) {
        m_answer = fromJson<PreUploadResponseDto>(answer);  // throws its own error
        return;
    }
    // Everything but the tokens, read by the record itself: its errors and
    // the order it finds them in stay its own.
    Json head = Json::object();
    const auto sessionId = answer.find("sessionId");
    if (sessionId != answer.end()) head["sessionId"] = *sessionId;
    const auto files = answer.find("files");
    const bool filesToRead = files != answer.end() && files->is_object();
    if (files != answer.end()) head["files"] = filesToRead ? Json::object() : *files;
    m_answer = fromJson<PreUploadResponseDto>(head);
    if (filesToRead) m_files = &files->get_ref<const Json::object_t&>();
}

void OfferAnswerReader::readNext() {
    // By place: the map's own operator[] looks a key up.
    const auto& [id, token] = m_files->Container::operator[](m_read++);
    try {
        m_answer.files.insert(QString::fromStdString(id), JsonTraits<QString>::fromJson(token));
    } catch (const ConversionError& e) {
        throw RecordReadError(std::string("Parameter files is invalid: ") + e.what());
    }
}

}  // namespace quendrel
