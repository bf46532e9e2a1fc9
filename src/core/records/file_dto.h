#pragma once

#include <optional>

#include <QString>

#include "core/records/enums.h"
#include "core/records/json.h"
#include "core/records/value_traits.h"

namespace quendrel {

// One offered file inside a pre-upload request. Its JSON form is written by
// hand: "fileType" travels as a MIME type and empty optional keys are left
// out, so it is not declared as a generic record.
struct FileDto {
    QString id;
    QString fileName;
    qint64 size = 0;
    FileType fileType = FileType::other;
    std::optional<QString> hash;
    std::optional<QString> preview;
    std::optional<qint64> timestamp;
    std::optional<QString> fingerprint;
    std::optional<QString> alias;
};

// Only id, fileName, size, fileType, hash and preview take part.
bool operator==(const FileDto& a, const FileDto& b);
size_t qHash(const FileDto& file, size_t seed = 0);
QString toString(const FileDto& file);

struct FileDtoMapper {
    static Json encode(const FileDto& file);
    // Strict: no conversions; a value of another JSON type fails.
    static FileDto decode(const Json& json);
};

// Defined out of line, so that holders of a FileDto need not parse the JSON
// library.
template <>
struct JsonTraits<FileDto> {
    static Json toJson(const FileDto& v);
    static FileDto fromJson(const Json& j);
};

template <>
struct ValueTraits<FileDto> {
    static QString toText(const FileDto& v) { return toString(v); }
    static bool equal(const FileDto& a, const FileDto& b) { return a == b; }
    static size_t hash(const FileDto& v) { return qHash(v); }
};

// The lower-cased text after the last "."; empty when there is none.
QString fileExtension(const QString& fileName);
FileType fileTypeFromName(const QString& fileName);
// The MIME type of a name, "application/octet-stream" when unknown.
QString mimeTypeOfName(const QString& fileName);
QString mimeTypeOf(const FileDto& file);
// The kind a receiver reads from a MIME type (or a bare kind name).
FileType fileTypeFromMime(const QString& mimeOrName);

}  // namespace quendrel
