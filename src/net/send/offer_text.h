#pragma once

#include <optional>
#include <string>
#include <utility>

#include <QByteArray>
#include <QString>

#include "core/records/file_dto.h"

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

private:
    QString m_pairId;
    // The members of the "files" object, without its braces.
    std::string m_files;
};

}  // namespace quendrel
