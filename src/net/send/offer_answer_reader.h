#pragma once

#include <nlohmann/json.hpp>

#include "core/records/json.h"
#include "core/records/wire_messages.h"

namespace quendrel {

// Reads a receiver's answer to an offer as a PreUploadResponseDto, one
// file's token at a time, so that the tokens of thousands of files can be
// read in slices between which the event loop runs. It accepts what
// reading the whole record at once accepts and fails with the same errors.
class OfferAnswerReader {
public:
    // Reads the session id and checks the files' map itself; throws
    // RecordReadError when either is wrong. `answer` must outlive the reader.
    explicit OfferAnswerReader(const Json& answer);

    bool atEnd() const { return !m_files || m_read == m_files->size(); }
    // Reads the next file's token; throws RecordReadError when it is not one.
    void readNext();
    // What was read; the whole answer once atEnd().
    PreUploadResponseDto& answer() { return m_answer; }

private:
    PreUploadResponseDto m_answer;
    // The answer's files, when they are a map to read.
    const Json::object_t* m_files = nullptr;
    size_t m_read = 0;
};

}  // namespace quendrel
