/*
 * Converts an offered file between FileDto and JSON, and works out file kinds and MIME types from
 * names. Encoding derives the MIME type from the file name; decoding turns the MIME type it reads
 * back into a kind, so the kind a receiver sees may differ from the sender's. Decoding checks the
 * required keys before it builds the record and throws RecordReadError at the first bad one. The
 * lookup tables are built on first use and then only read.
 */
#include "core/records/file_dto.h"

#include <limits>

#include <QHash>

#include <nlohmann/json.hpp>

namespace quendrel {

namespace {

// Keys are lower case, since mimeTypeOfName lowers the extension before it looks it up. Each
// extension that fileTypeFromName knows also has a row here, so keep the two tables in step.
const QHash<QString, QString>& mimeTable() {
    // A common extension table; the first rows are the ones a receiver's
    // reading of the kind depends on.
    static const QHash<QString, QString> table = {
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"webp", "image/webp"},
        {"heic", "image/heic"},
        {"svg", "image/svg+xml"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"mp4", "video/mp4"},
        {"mov", "video/quicktime"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/x-wav"},
        {"m4a", "audio/mp4"},
        {"ogg", "audio/ogg"},
        {"wma", "audio/x-ms-wma"},
        {"aac", "audio/aac"},
        {"flac", "audio/x-flac"},
        {"pdf", "application/pdf"},
        {"txt", "text/plain"},
        {"apk", "application/vnd.android.package-archive"},
        {"heif", "image/heif"},
        {"ico", "image/x-icon"},
        {"avif", "image/avif"},
        {"jpe", "image/jpeg"},
        {"svgz", "image/svg+xml"},
        {"psd", "image/vnd.adobe.photoshop"},
        {"avi", "video/x-msvideo"},
        {"mkv", "video/x-matroska"},
        {"webm", "video/webm"},
        {"mpeg", "video/mpeg"},
        {"mpg", "video/mpeg"},
        {"m4v", "video/x-m4v"},
        {"3gp", "video/3gpp"},
        {"wmv", "video/x-ms-wmv"},
        {"flv", "video/x-flv"},
        {"oga", "audio/ogg"},
        {"opus", "audio/ogg"},
        {"mid", "audio/midi"},
        {"midi", "audio/midi"},
        {"weba", "audio/webm"},
        {"html", "text/html"},
        {"htm", "text/html"},
        {"css", "text/css"},
        {"csv", "text/csv"},
        {"md", "text/markdown"},
        {"xml", "application/xml"},
        {"ics", "text/calendar"},
        {"vcf", "text/vcard"},
        {"rtf", "application/rtf"},
        {"js", "application/javascript"},
        {"json", "application/json"},
        {"zip", "application/zip"},
        {"gz", "application/gzip"},
        {"tar", "application/x-tar"},
        {"7z", "application/x-7z-compressed"},
        {"rar", "application/vnd.rar"},
        {"bz2", "application/x-bzip2"},
        {"xz", "application/x-xz"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"odp", "application/vnd.oasis.opendocument.presentation"},
        {"epub", "application/epub+zip"},
        {"exe", "application/x-msdownload"},
        {"msi", "application/x-msdownload"},
        {"dmg", "application/x-apple-diskimage"},
        {"deb", "application/vnd.debian.binary-package"},
        {"iso", "application/x-iso9660-image"},
        {"jar", "application/java-archive"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
    };
    return table;
}

// A key that is absent and one that holds null give the same message. decode calls this before
// text(), which has no checks of its own.
void requireText(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        throw RecordReadError(std::string("Parameter ") + key + " is missing.");
    }
    if (!it->is_string())
        throw RecordReadError(std::string("Parameter ") + key + " must be a text.");
}

// Absent and null both mean no value, while an empty string is kept as a value that is set.
std::optional<QString> optionalText(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    if (!it->is_string())
        throw RecordReadError(std::string("Parameter ") + key + " must be a text.");
    return QString::fromStdString(it->get<std::string>());
}

qint64 wholeNumber(const Json& value, const char* key) {
    // Signed and unsigned integers both pass; a number written as 1.0 is held as a float and
    // fails.
    if (!value.is_number_integer()) {
        throw RecordReadError(std::string("Parameter ") + key + " must be a whole number.");
    }
    // Non-negative numbers are parsed as unsigned and may not fit: 9223372036854775808, one above
    // the limit, would turn negative in the conversion below.
    if (value.is_number_unsigned() &&
        value.get<quint64>() > static_cast<quint64>(std::numeric_limits<qint64>::max())) {
        throw RecordReadError(std::string("Parameter ") + key + " is out of range.");
    }
    return value.get<qint64>();
}

// Needs a requireText call for the same key first; otherwise at() or get() throws the JSON
// library's own exception instead of RecordReadError.
QString text(const Json& json, const char* key) {
    return QString::fromStdString(json.at(key).get<std::string>());
}

}  // namespace

bool operator==(const FileDto& a, const FileDto& b) {
    return a.id == b.id && a.fileName == b.fileName && a.size == b.size &&
           a.fileType == b.fileType && a.hash == b.hash && a.preview == b.preview;
}

// Mixes exactly the fields that operator== compares. Keep the two alike: if a field were hashed
// but not compared, equal files could get different hashes and a lookup would miss them.
size_t qHash(const FileDto& file, size_t seed) {
    size_t h = seed;
    h = hashCombine(h, ValueTraits<QString>::hash(file.id));
    h = hashCombine(h, ValueTraits<QString>::hash(file.fileName));
    h = hashCombine(h, ValueTraits<qint64>::hash(file.size));
    h = hashCombine(h, ValueTraits<FileType>::hash(file.fileType));
    h = hashCombine(h, ValueTraits<std::optional<QString>>::hash(file.hash));
    h = hashCombine(h, ValueTraits<std::optional<QString>>::hash(file.preview));
    return h;
}

QString toString(const FileDto& file) {
    // All four arguments go in with one arg() call, so a file name that contains "%3" is not
    // itself filled in.
    return QStringLiteral("FileDto(id: %1, fileName: %2, size: %3, fileType: %4)")
        .arg(file.id, file.fileName, QString::number(file.size), enumText(file.fileType));
}

Json FileDtoMapper::encode(const FileDto& file) {
    Json out = Json::object();
    out["id"] = file.id.toStdString();
    out["fileName"] = file.fileName.toStdString();
    out["size"] = file.size;
    // fileType is not consulted: a file named "a.txt" is written as text/plain whatever its kind
    // says.
    out["fileType"] = mimeTypeOf(file).toStdString();
    // From here on a key is written whenever the optional holds a value, even an empty text.
    if (file.hash) out["hash"] = file.hash->toStdString();
    if (file.preview) out["preview"] = file.preview->toStdString();
    if (file.timestamp) out["timestamp"] = *file.timestamp;
    if (file.fingerprint) out["fingerprint"] = file.fingerprint->toStdString();
    if (file.alias) out["alias"] = file.alias->toStdString();
    return out;
}

FileDto FileDtoMapper::decode(const Json& json) {
    if (!json.is_object()) throw RecordReadError("FileDto must be read from a JSON object");
    // The order of the checks decides which error is reported when several keys are bad: fileType,
    // id, fileName, then size. Unknown keys are ignored.
    requireText(json, "fileType");
    requireText(json, "id");
    requireText(json, "fileName");
    const auto size = json.find("size");
    if (size == json.end() || size->is_null()) throw RecordReadError("Parameter size is missing.");
    const qint64 sizeValue = wholeNumber(*size, "size");

    std::optional<qint64> timestamp;
    if (const auto it = json.find("timestamp"); it != json.end() && !it->is_null()) {
        timestamp = wholeNumber(*it, "timestamp");
    }
    // The optional texts are checked only here, so a wrong type in one of them surfaces after the
    // required keys have passed.
    return FileDto{
        .id = text(json, "id"),
        .fileName = text(json, "fileName"),
        .size = sizeValue,
        .fileType = fileTypeFromMime(text(json, "fileType")),
        .hash = optionalText(json, "hash"),
        .preview = optionalText(json, "preview"),
        .timestamp = timestamp,
        .fingerprint = optionalText(json, "fingerprint"),
        .alias = optionalText(json, "alias"),
    };
}

Json JsonTraits<FileDto>::toJson(const FileDto& v) {
    return FileDtoMapper::encode(v);
}

FileDto JsonTraits<FileDto>::fromJson(const Json& j) {
    try {
        return FileDtoMapper::decode(j);
    } catch (const RecordReadError& e) {
        // Callers of JsonTraits get ConversionError, while direct callers of decode get
        // RecordReadError. The message is kept, and other exceptions pass unchanged.
        throw ConversionError(e.what());
    }
}

QString fileExtension(const QString& fileName) {
    // Only the last dot counts: "a.tar.GZ" gives "gz", ".profile" gives "profile" and "name."
    // gives an empty text.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return QString();
    return fileName.mid(dot + 1).toLower();
}

FileType fileTypeFromName(const QString& fileName) {
    static const QHash<QString, FileType> kinds = {
        {"bmp", FileType::image},  {"jpg", FileType::image},  {"jpeg", FileType::image},
        {"heic", FileType::image}, {"png", FileType::image},  {"gif", FileType::image},
        {"svg", FileType::image},  {"webp", FileType::image}, {"tif", FileType::image},
        {"tiff", FileType::image}, {"mp4", FileType::video},  {"mov", FileType::video},
        {"mp3", FileType::audio},  {"wav", FileType::audio},  {"m4a", FileType::audio},
        {"ogg", FileType::audio},  {"wma", FileType::audio},  {"aac", FileType::audio},
        {"flac", FileType::audio}, {"pdf", FileType::pdf},    {"txt", FileType::text},
        {"apk", FileType::apk},
    };
    // A name without an extension gives an empty key, which has no row, and so ends up as other.
    return kinds.value(fileExtension(fileName), FileType::other);
}

QString mimeTypeOfName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // No dot, or nothing after it: the whole name is looked up as it is.
    const QString key =
        (dot < 0 || dot == fileName.size() - 1) ? fileName : fileName.mid(dot + 1).toLower();
    // A file named just "pdf" therefore finds application/pdf, though fileTypeFromName calls it
    // other. The whole name is not lowered, so "PDF" finds nothing and gets the default.
    return mimeTable().value(key, QStringLiteral("application/octet-stream"));
}

QString mimeTypeOf(const FileDto& file) {
    return mimeTypeOfName(file.fileName);
}

FileType fileTypeFromMime(const QString& value) {
    // Without a slash the text is taken as a bare kind name, such as "pdf"; an unknown name
    // becomes other.
    if (!value.contains(QLatin1Char('/'))) {
        return enumFromName<FileType>(value.toStdString()).value_or(FileType::other);
    }
    // Comparison is case-sensitive. The prefix tests take in subtypes that fileTypeFromName does
    // not list: "page.html" is other by name, but its MIME type text/html reads as text.
    if (value.startsWith(QLatin1String("image/"))) return FileType::image;
    if (value.startsWith(QLatin1String("video/"))) return FileType::video;
    if (value == QLatin1String("application/pdf")) return FileType::pdf;
    if (value.startsWith(QLatin1String("text/"))) return FileType::text;
    if (value == QLatin1String("application/vnd.android.package-archive")) return FileType::apk;
    return FileType::other;
}

}  // namespace quendrel
