/*
 * Pins down how records become JSON text and come back. The parser builds a tree and refuses
 * malformed or too deeply nested text; the conversions for single values are mostly lenient and
 * throw ConversionError where no value can be made; reading a whole record applies defaults and
 * reports RecordReadError, naming the field at fault where there is one. FileDto goes through a
 * mapper of its own that checks types strictly, writes MIME types and leaves unset optionals out,
 * where the other records write null. The expected texts fix key names and key order, so changing
 * them changes the format itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/records/cross_file.h"
#include "core/records/date_time.h"
#include "core/records/device.h"
#include "core/records/favorite_device.h"
#include "core/records/history_entry.h"
#include "core/records/nearby_devices_state.h"
#include "core/records/record_json.h"
#include "core/records/register_dto.h"
#include "core/records/session_records.h"
#include "core/records/settings_state.h"
#include "core/records/stored_security_context.h"
#include "core/records/wire_messages.h"

namespace quendrel {
namespace {

// The single-digit fields differ from one another and the milliseconds are not zero, so swapped
// fields, missing padding or lost milliseconds show up in the written text.
const QDateTime kReceived = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 123), Qt::UTC);

// The version is left to the member's default, which is why "F10" turns up in the expected texts
// without being set here.
RegisterDto sampleRegister() {
    return RegisterDto{.alias = "Laptop",
                       .deviceModel = "ThinkPad",
                       .deviceType = DeviceType::linux,
                       .fingerprint = "ab12",
                       .port = 49284};
}

// The upper-case extension is deliberate input: it must still give image/jpeg when the MIME type
// is derived from the name.
FileDto sampleFile() {
    return FileDto{.id = "f1", .fileName = "Photo.JPG", .size = 2048, .fileType = FileType::image};
}

struct Golden {
    const char* name;
    std::string actual;
    const char* expected;
};

TEST(RecordJson, WritesCompactJsonWithKeysInFieldOrderAndNulls) {
    // "f1" goes in before "f0", so a map that sorts its keys would write them the other way round
    // and fail the PreUploadRequestDto case.
    OrderedMap<FileDto> files;
    files.insert("f1", sampleFile());
    files.insert("f0",
                 FileDto{.id = "f0", .fileName = "notes", .size = 3, .fileType = FileType::text});
    // Members not named in an initialiser keep their defaults and appear in the text as null, true
    // or false. The same kind is written in two ways: HistoryEntry writes its name, "image", while
    // a FileDto writes a MIME type such as "image/jpeg".
    const Golden cases[] = {
        {"Device",
         toJsonText(Device{.ip = "192.168.1.5",
                           .port = 53317,
                           .fingerprint = "ab12",
                           .alias = "Desk",
                           .deviceType = DeviceType::windows}),
         R"({"ip":"192.168.1.5","port":53317,"fingerprint":"ab12","alias":"Desk","deviceModel":null,"deviceType":"windows"})"},
        {"RegisterDto", toJsonText(sampleRegister()),
         R"({"alias":"Laptop","deviceModel":"ThinkPad","deviceType":"linux","fingerprint":"ab12","port":49284,"version":"F10"})"},
        {"RegisterDto without optionals", toJsonText(RegisterDto{.alias = "X", .fingerprint = "f"}),
         R"({"alias":"X","deviceModel":null,"deviceType":null,"fingerprint":"f","port":null,"version":"F10"})"},
        {"PairDto", toJsonText(PairDto{.info = sampleRegister(), .pairId = "p1"}),
         R"({"info":{"alias":"Laptop","deviceModel":"ThinkPad","deviceType":"linux","fingerprint":"ab12","port":49284,"version":"F10"},"pairId":"p1"})"},
        {"NotifyDto", toJsonText(NotifyDto{.pairId = "p1", .code = 3}),
         R"({"pairId":"p1","code":3,"text":null})"},
        {"PreUploadRequestDto",
         toJsonText(PreUploadRequestDto{.pairId = "p1", .files = files, .overwriteFiles = true}),
         R"({"pairId":"p1","files":{"f1":{"id":"f1","fileName":"Photo.JPG","size":2048,"fileType":"image/jpeg"},"f0":{"id":"f0","fileName":"notes","size":3,"fileType":"application/octet-stream"}},"passswordHash":null,"overwriteFiles":true})"},
        {"PreUploadResponseDto",
         toJsonText(PreUploadResponseDto{.sessionId = "s1", .files = {{"f1", "t1"}, {"f0", "t0"}}}),
         R"({"sessionId":"s1","files":{"f1":"t1","f0":"t0"}})"},
        {"FavoriteDevice",
         toJsonText(FavoriteDevice{.id = "e1",
                                   .fingerprint = "ab12",
                                   .ip = "10.0.0.2",
                                   .port = 49284,
                                   .alias = "Phone",
                                   .deviceType = DeviceType::android}),
         R"({"id":"e1","fingerprint":"ab12","ip":"10.0.0.2","port":49284,"alias":"Phone","deviceType":"android","deviceModel":null,"pairId":null,"allowUpload":true,"allowOverwrite":true,"hideDevice":false,"editedAlias":null})"},
        {"HistoryEntry",
         toJsonText(HistoryEntry{.id = "h1",
                                 .fileName = "a.png",
                                 .fileType = FileType::image,
                                 .fileSize = 10,
                                 .timestamp = kReceived,
                                 .alias = "Phone"}),
         R"({"id":"h1","fileName":"a.png","fileType":"image","fileSize":10,"timestamp":"2024-03-05T07:08:09.123Z","fingerprint":null,"alias":"Phone","unread":true})"},
        {"FileDto with every optional",
         FileDtoMapper::encode(FileDto{.id = "f",
                                       .fileName = "a.txt",
                                       .size = 1,
                                       .fileType = FileType::text,
                                       .hash = "h",
                                       .preview = "hi",
                                       .timestamp = 1700000000000,
                                       .fingerprint = "fp",
                                       .alias = "al"})
             .dump(),
         R"({"id":"f","fileName":"a.txt","size":1,"fileType":"text/plain","hash":"h","preview":"hi","timestamp":1700000000000,"fingerprint":"fp","alias":"al"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(RecordJson, RoundTripsEveryStoredAndWireRecord) {
    const auto dto = sampleRegister();
    EXPECT_EQ(fromJsonText<RegisterDto>(toJsonText(dto)), dto);
    const PairDto pair{.info = dto, .pairId = "p"};
    EXPECT_EQ(fromJsonText<PairDto>(toJsonText(pair)), pair);
    // The FileDto inside the map passes through its own mapper here. It survives because Photo.JPG
    // is written as image/jpeg, which reads back as an image; a kind that does not match the file
    // name would come back changed.
    const PreUploadRequestDto request{
        .pairId = "p", .files = {{"f1", sampleFile()}}, .passswordHash = "h"};
    EXPECT_EQ(fromJsonText<PreUploadRequestDto>(toJsonText(request)), request);
    // allowUpload is set against its default of true, so a reader that ignored the key and filled
    // in the default would fail the comparison.
    const FavoriteDevice favorite{.id = "e",
                                  .fingerprint = "f",
                                  .ip = "1.2.3.4",
                                  .port = 1,
                                  .alias = "a",
                                  .deviceType = DeviceType::ios,
                                  .pairId = "x",
                                  .allowUpload = false,
                                  .editedAlias = "Mine"};
    EXPECT_EQ(fromJsonText<FavoriteDevice>(toJsonText(favorite)), favorite);
    // The fingerprint and alias are left unset and must come back unset after being written as
    // null. The unread flag is false because its default is true.
    const HistoryEntry entry{.id = "h",
                             .fileName = "n",
                             .fileType = FileType::pdf,
                             .fileSize = 5,
                             .timestamp = kReceived,
                             .unread = false};
    const auto read = fromJsonText<HistoryEntry>(toJsonText(entry));
    EXPECT_EQ(read, entry);
    // QDateTime's own == compares instants and takes no notice of the zone, so the time being held
    // in UTC is checked separately.
    EXPECT_EQ(read.timestamp.timeSpec(), Qt::UTC);
}

// The json text holds just the members that vary; the test puts the fixed ones in front of it and
// adds the braces.
struct ReadCase {
    const char* name;
    const char* json;
    std::function<void(const FavoriteDevice&)> check;
};

TEST(RecordJson, ReadingAppliesDefaultsFallbacksAndConversions) {
    // These four keys are the same in every case, so port, deviceType and the optional keys are
    // what the cases vary. There are no braces yet, as the helper below adds them.
    const char* base = R"("id":"e","fingerprint":"f","ip":"1.2.3.4","alias":"a")";
    // Appended piece by piece: g++ 12 at -O2 reports a chain of string + as an overflow.
    auto json = [&](const char* rest) {
        std::string text = "{";
        text.append(base).append(",").append(rest).append("}");
        return text;
    };
    // Reading is lenient about types but exact about names. A port of "8080" gives 8080 and 12.9
    // is cut to 12, not rounded to 13, while "Windows" with a capital is no known device type and
    // becomes unknown instead of an error.
    const ReadCase cases[] = {
        {"missing optional keys take defaults", R"("port":1,"deviceType":"ios")",
         [](const FavoriteDevice& d) {
             EXPECT_FALSE(d.pairId);
             EXPECT_TRUE(d.allowUpload);
             EXPECT_TRUE(d.allowOverwrite);
             EXPECT_FALSE(d.hideDevice);
             EXPECT_FALSE(d.editedAlias);
             EXPECT_EQ(d.deviceType, DeviceType::ios);
         }},
        {"null optional keys take defaults",
         R"("port":1,"deviceType":"ios","pairId":null,"allowUpload":null,"allowOverwrite":null,"hideDevice":null,"editedAlias":null)",
         [](const FavoriteDevice& d) {
             // An explicit null behaves like a missing key. For the two allow flags that means
             // true, not the false one might expect from null.
             EXPECT_FALSE(d.pairId);
             EXPECT_TRUE(d.allowUpload);
             EXPECT_TRUE(d.allowOverwrite);
             EXPECT_FALSE(d.hideDevice);
         }},
        {"unknown keys ignored", R"("port":1,"deviceType":"ios","color":"red")",
         [](const FavoriteDevice& d) { EXPECT_EQ(d.port, 1); }},
        {"capitalised enum name falls back", R"("port":1,"deviceType":"Windows")",
         [](const FavoriteDevice& d) { EXPECT_EQ(d.deviceType, DeviceType::unknown); }},
        {"enum given a number falls back", R"("port":1,"deviceType":3)",
         [](const FavoriteDevice& d) { EXPECT_EQ(d.deviceType, DeviceType::unknown); }},
        {"port as a text of digits", R"("port":"8080","deviceType":"mac")",
         [](const FavoriteDevice& d) { EXPECT_EQ(d.port, 8080); }},
        {"fraction is cut", R"("port":12.9,"deviceType":"mac")",
         [](const FavoriteDevice& d) { EXPECT_EQ(d.port, 12); }},
        {"text field given a number", R"("port":1,"deviceType":"mac","deviceModel":42)",
         [](const FavoriteDevice& d) { EXPECT_EQ(d.deviceModel, QString("42")); }},
        {"bool from number", R"("port":1,"deviceType":"mac","allowUpload":0,"hideDevice":2)",
         [](const FavoriteDevice& d) {
             // Zero is false and another number such as 2 is true.
             EXPECT_FALSE(d.allowUpload);
             EXPECT_TRUE(d.hideDevice);
         }},
        {"bool from text", R"("port":1,"deviceType":"mac","allowUpload":"yes","hideDevice":"true")",
         [](const FavoriteDevice& d) {
             // "yes" is no error, but it counts as false; "true" is the text that turns a flag on.
             EXPECT_FALSE(d.allowUpload);
             EXPECT_TRUE(d.hideDevice);
         }},
    };
    for (const auto& c : cases) {
        // The checks sit in lambdas, so a failure there would not tell which case was running
        // without this trace.
        SCOPED_TRACE(c.name);
        c.check(fromJsonText<FavoriteDevice>(json(c.json)));
    }
}

TEST(RecordJson, ReadingFailsWithMessages) {
    struct Failure {
        const char* json;
        const char* message;
    };
    // A key that is missing and one that is null give the same message, since a required field has
    // no default to fall back on. An array is refused as a whole, even with a fitting object
    // inside.
    const Failure cases[] = {
        {R"({"alias":"a","version":"F10"})", "Parameter fingerprint is missing."},
        {R"({"alias":"a","fingerprint":null,"version":"F10"})",
         "Parameter fingerprint is missing."},
        {R"({"alias":"a","fingerprint":"f"})", "Parameter version is missing."},
        {R"([{"alias":"a"}])", "RegisterDto must be read from a JSON object"},
    };
    for (const auto& c : cases) {
        try {
            fromJsonText<RegisterDto>(c.json);
            // Reached only when the read did not throw; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << c.json << " was read";
        } catch (const RecordReadError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.json;
        }
    }
    // A port may come as text, but the text must be a number.
    EXPECT_THROW(
        fromJsonText<RegisterDto>(R"({"alias":"a","fingerprint":"f","version":"F10","port":"x"})"),
        RecordReadError);
    // Errors of the parser arrive as the same type as errors of a field, so a caller needs a
    // single catch for both.
    EXPECT_THROW(fromJsonText<RegisterDto>("{not json"), RecordReadError);
    EXPECT_THROW(
        fromJsonText<HistoryEntry>(
            R"({"id":"h","fileName":"n","fileType":"image","fileSize":1,"timestamp":"yesterday"})"),
        RecordReadError);
}

TEST(RecordJson, RegisterDtoOptionalsAndDeviceConversion) {
    // The version is required but its value is not checked: "X1" is taken as it stands.
    const auto dto = fromJsonText<RegisterDto>(R"({"alias":"a","fingerprint":"f","version":"X1"})");
    EXPECT_FALSE(dto.deviceModel);
    EXPECT_FALSE(dto.deviceType);
    EXPECT_FALSE(dto.port);
    EXPECT_EQ(dto.version, "X1");
    // The last argument is the port to use when the message brings none, here 0. The message's own
    // port wins otherwise, so the sample below keeps 49284 although 1 is passed. A missing device
    // type stays unset in the message but becomes unknown in the Device.
    const Device device = deviceFromRegisterDto(dto, "10.0.0.9", 0);
    EXPECT_EQ(device.port, 0);
    EXPECT_EQ(device.deviceType, DeviceType::unknown);
    EXPECT_FALSE(device.deviceModel);
    EXPECT_EQ(device.ip, "10.0.0.9");
    EXPECT_EQ(deviceFromRegisterDto(sampleRegister(), "10.0.0.9", 1).port, 49284);

    EXPECT_EQ(fromJsonText<RegisterDto>(
                  R"({"alias":"a","fingerprint":"f","version":"F","deviceType":"thisDevice"})")
                  .deviceType,
              DeviceType::thisDevice);
    // A type that is present but not recognised reads as unknown, whereas a missing one stays
    // unset as shown above.
    EXPECT_EQ(fromJsonText<RegisterDto>(
                  R"({"alias":"a","fingerprint":"f","version":"F","deviceType":"Linux"})")
                  .deviceType,
              DeviceType::unknown);
}

TEST(RecordJson, HistoryEntryReading) {
    // The object is left open on purpose: read() appends the members under test and the closing
    // brace.
    const char* base =
        R"({"id":"h","fileName":"n","fileSize":1,"timestamp":"2024-03-05T07:08:09.123Z")";
    auto read = [&](const std::string& rest) {
        return fromJsonText<HistoryEntry>(base + rest + "}");
    };
    EXPECT_TRUE(read(R"(,"fileType":"image")").unread);
    // A null flag takes the default, so an entry stored without a usable value counts as unread.
    EXPECT_TRUE(read(R"(,"fileType":"image","unread":null)").unread);
    EXPECT_FALSE(read(R"(,"fileType":"image","fingerprint":null)").fingerprint);
    EXPECT_EQ(read(R"(,"fileType":"video")").fileType, FileType::video);
    // Kind names match by exact case, and one that does not match becomes other instead of failing
    // the read.
    EXPECT_EQ(read(R"(,"fileType":"Video")").fileType, FileType::other);
    EXPECT_EQ(read(R"(,"fileType":"image")").timestamp, kReceived);
}

// The form this program writes is read on a path of its own; near misses of it still read as
// the general form says.
TEST(RecordJson, IsoDatesInTheWrittenFormAndCloseToIt) {
    const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    // An impossible date must give no value at all: 30 February may not roll over into March, nor
    // hour 25 into the next day. The offset form is converted, so 13:00 at +01:00 is noon in UTC.
    // The near misses differ from the written form in one spot, such as the separator, the
    // milliseconds or the last letter.
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2024-03-05T07:08:09.123Z", kReceived},    {"2024-03-05T12:00:00.000Z", noon},
        {"2024-03-05T13:00:00.000+01:00", noon},    {"2024-03-05T12:00:00Z", noon},
        {"2024-03-05 12:00:00.000Z", noon},         {"2024-02-30T12:00:00.000Z", std::nullopt},
        {"2024-03-05T25:00:00.000Z", std::nullopt}, {"2024-03-05T12:00:00.000X", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseIsoDate(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

TEST(RecordJson, FileDtoKindsSurviveAsMimeTypes) {
    // The MIME type comes from the file name, not from the kind, so a kind can change on the way.
    // A page.html of kind other is sent as text/html and read back as text, and song.mp3 returns
    // as other because audio/mpeg leads to no audio kind. A name without a dot is looked up whole,
    // which makes a file called "png" an image/png, while "trailing." has an empty extension and
    // gets the general type.
    struct Case {
        const char* fileName;
        FileType kind;
        const char* mime;
        FileType readBack;
    };
    const Case cases[] = {
        {"IMG_1.JPG", FileType::image, "image/jpeg", FileType::image},
        {"song.mp3", FileType::audio, "audio/mpeg", FileType::other},
        {"clip.mov", FileType::video, "video/quicktime", FileType::video},
        {"doc.pdf", FileType::pdf, "application/pdf", FileType::pdf},
        {"page.html", FileType::other, "text/html", FileType::text},
        {"app.apk", FileType::apk, "application/vnd.android.package-archive", FileType::apk},
        {"README", FileType::text, "application/octet-stream", FileType::other},
        {"png", FileType::other, "image/png", FileType::image},
        {"trailing.", FileType::other, "application/octet-stream", FileType::other},
    };
    for (const auto& c : cases) {
        const FileDto file{.id = "i", .fileName = c.fileName, .size = 1, .fileType = c.kind};
        const Json json = FileDtoMapper::encode(file);
        EXPECT_EQ(json["fileType"], c.mime) << c.fileName;
        EXPECT_EQ(FileDtoMapper::decode(json).fileType, c.readBack) << c.fileName;
    }
    EXPECT_EQ(FileDtoMapper::encode(sampleFile()).dump(),
              R"({"id":"f1","fileName":"Photo.JPG","size":2048,"fileType":"image/jpeg"})");
}

TEST(RecordJson, FileDtoReadingIsStrict) {
    // Going straight to the mapper leaves out the record reader, so the strictness tested here is
    // the mapper's own.
    auto decode = [](const char* text) { return FileDtoMapper::decode(parseJson(text)); };
    EXPECT_EQ(decode(R"({"id":"i","fileName":"n","size":1,"fileType":"video"})").fileType,
              FileType::video);
    // A string that names no kind falls back to other. A fileType that is missing or no string
    // fails, as the list below shows.
    EXPECT_EQ(decode(R"({"id":"i","fileName":"n","size":1,"fileType":"Video"})").fileType,
              FileType::other);
    EXPECT_EQ(
        decode(
            R"({"id":"i","fileName":"n","size":1,"fileType":"image/png","timestamp":null,"hash":null})")
            .timestamp,
        std::nullopt);
    // Some of these would pass in other records: FavoriteDevice reads a port given as text or with
    // a fraction and turns a number into text. Here a size of "1" or 1.5, an id of 7 and an alias
    // of 5 all fail.
    const char* failures[] = {
        R"({"id":"i","fileName":"n","size":1})",
        R"({"id":"i","fileName":"n","size":1,"fileType":3})",
        R"({"id":"i","fileName":"n","size":1.5,"fileType":"image/png"})",
        R"({"id":"i","fileName":"n","size":"1","fileType":"image/png"})",
        R"({"id":7,"fileName":"n","size":1,"fileType":"image/png"})",
        R"({"id":"i","fileName":"n","size":1,"fileType":"image/png","timestamp":"now"})",
        R"({"id":"i","fileName":"n","size":1,"fileType":"image/png","alias":5})",
    };
    for (const char* f : failures) EXPECT_THROW(decode(f), RecordReadError) << f;
    // The same text already had to throw in the loop above, so a missing exception need not be
    // reported again; this part looks at the message.
    try {
        decode(R"({"id":"i","fileName":"n","size":1})");
    } catch (const RecordReadError& e) {
        EXPECT_STREQ(e.what(), "Parameter fileType is missing.");
    }
}

// The key with three s is part of the message format. The usual spelling counts as an unknown key
// and is ignored, so a hash sent under it is not seen. Correcting the field's name would therefore
// change what gets read and written.
TEST(RecordJson, PreUploadRequestPasswordKeyHasThreeEss) {
    const char* files =
        R"("files":{"f1":{"id":"f1","fileName":"a.png","size":1,"fileType":"image/png"}})";
    auto read = [&](const std::string& rest) {
        return fromJsonText<PreUploadRequestDto>(std::string(R"({"pairId":"p",)") + files + rest +
                                                 "}");
    };
    EXPECT_FALSE(read("").passswordHash);
    EXPECT_FALSE(read("").overwriteFiles);
    EXPECT_FALSE(read(R"(,"passswordHash":null)").passswordHash);
    EXPECT_FALSE(read(R"(,"passwordHash":"abc")").passswordHash);
    EXPECT_EQ(read(R"(,"passswordHash":"abc")").passswordHash, QString("abc"));
    // The text now holds "files" twice and the last one counts, so the good entry is replaced by
    // one whose size is text. The mapper's strictness must come through when a FileDto sits inside
    // another record.
    EXPECT_THROW(
        read(R"(,"files":{"f1":{"id":"f1","fileName":"a.png","size":"1","fileType":"image/png"}})"),
        RecordReadError);
}

// `depth` containers, each holding the next: "[[[]]]" or {"a":{"a":{}}}.
std::string nested(int depth, bool objects) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += objects ? R"({"a":)" : "[";
    text += objects ? "{}" : "[]";
    for (int i = 0; i < depth; ++i) text += objects ? "}" : "]";
    return text;
}

TEST(RecordJson, DeepNestingIsRefusedWhileParsing) {
    // The object stays open after the ignored key, so each case supplies that key's value and the
    // closing brace. Depth must be counted under such a key too, although no field uses its value.
    const char* registerBody = R"({"alias":"a","fingerprint":"f","version":"F10","ignored":)";
    // The limit counts containers of both kinds together. Under the ignored key, the body is one
    // and nested(maxJsonDepth - 2) adds maxJsonDepth - 1, which makes exactly maxJsonDepth and
    // still reads; one more is refused. The very deep cases must end in an ordinary error and not
    // exhaust the stack. In the last case the escaped quote does not end the text, so the braces
    // after it are characters as well.
    struct Case {
        const char* name;
        std::string text;
        bool reads;
    };
    // nested(n) holds n + 1 containers; under the ignored key the body adds one more.
    const Case cases[] = {
        {"arrays at the limit", nested(maxJsonDepth - 1, false), true},
        {"arrays one past the limit", nested(maxJsonDepth, false), false},
        {"objects at the limit", nested(maxJsonDepth - 1, true), true},
        {"objects one past the limit", nested(maxJsonDepth, true), false},
        {"fifty thousand arrays", nested(50000, false), false},
        {"fifty thousand objects", nested(50000, true), false},
        {"unclosed arrays", std::string(50000, '['), false},
        {"under an ignored key at the limit", registerBody + nested(maxJsonDepth - 2, false) + "}",
         true},
        {"under an ignored key one past the limit",
         registerBody + nested(maxJsonDepth - 1, false) + "}", false},
        {"fifty thousand under an ignored key", registerBody + nested(50000, true) + "}", false},
        // A text field takes other values as their JSON text, which is written recursively.
        {"half a million under a text field",
         R"({"fingerprint":"f","version":"F10","alias":)" + nested(500000, false) + "}", false},
        {"brackets inside texts do not nest",
         registerBody + ("\"" + std::string(50000, '[') + "\\\"" + std::string(50000, '{') + "\"}"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reads) {
            EXPECT_NO_THROW(parseJson(c.text));
        } else {
            EXPECT_THROW(parseJson(c.text), RecordReadError);
        }
        // Just the texts built as a RegisterDto carry this version member. For them the whole
        // record read must agree with the bare parse; the plain nested arrays and objects are no
        // records and stop at the parser.
        if (c.text.find(R"("version":"F10")") != std::string::npos) {
            if (c.reads) {
                EXPECT_EQ(fromJsonText<RegisterDto>(c.text).fingerprint, "f");
            } else {
                EXPECT_THROW(fromJsonText<RegisterDto>(c.text), RecordReadError);
            }
        }
    }
}

// The tree is built by this program's own builder; it must read what the
// library's parser reads, large objects included.
TEST(RecordJson, ParsingGivesTheLibrarysTree) {
    // Builds 2000 members k0 to k1999, each an array of its number and a small object, so that a
    // nested container closes between one key and the next. The repeated k7 at the end then has to
    // be found among all of them.
    std::string many = "{";
    for (int i = 0; i < 2000; ++i) {
        many += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":[" + std::to_string(i) +
                ",{\"a\":null}]";
    }
    many += ",\"k7\":\"again\"}";
    // The first text mixes the kinds of values: 18446744073709551615 is the largest unsigned
    // 64-bit number and fits no signed one, and the empty object and array stand last in their
    // list. The last two texts have no container around them at all.
    const char* texts[] = {
        R"({"b":1,"a":[true,false,null,-3,18446744073709551615,2.5,"t",{},[]],"c":{"x":{"y":"z"}}})",
        R"({"a":1,"b":2,"a":3})",
        R"([1,[2,[3]],{"k":"v"}])",
        R"("only a text")",
        "0",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseJson(text), Json::parse(text));
    }
    // Of a key given twice, the last value counts, at the first one's place; so too in an
    // object with an index of its keys.
    const Json big = parseJson(many);
    EXPECT_EQ(big, Json::parse(many));
    // 2001 members were written, but the second k7 replaces the value of the first, so 2000
    // remain.
    EXPECT_EQ(big.size(), 2000u);
    EXPECT_EQ(big["k7"], "again");
    // Counting from zero, position 7 is where k7 first stood; appending the later value at the end
    // would put k8 here.
    EXPECT_EQ(std::next(big.begin(), 7).key(), "k7");
    // Text that stops before its object is closed and text with something left after the value are
    // both errors, not partial results.
    EXPECT_THROW(parseJson(R"({"a":1)"), RecordReadError);
    EXPECT_THROW(parseJson(R"({"a":1} x)"), RecordReadError);
}

TEST(RecordJson, AStreamedMemberHandsOverEachEntryAndKeepsNone) {
    std::vector<std::pair<std::string, Json>> taken;
    // The entries go to take one at a time, so a large map need not be held in the tree in full.
    // The callback owns the entry it is given and moves it on.
    const StreamedMember streamed{
        .name = "files",
        .take = [&](std::string key, Json entry) { taken.emplace_back(key, std::move(entry)); },
    };
    // Just the member at the top level is streamed. The "files" inside "other" has the same name
    // but stays in the tree.
    const Json rest =
        parseJson(R"({"pairId":"p","files":{"f1":{"id":"f1","n":[1,{"x":2}]},"f2":3,"f3":{}},)"
                  R"("other":{"files":{"kept":1}}})",
                  streamed);
    // The streamed member remains as an empty object, so a reader that requires the key still
    // finds it.
    EXPECT_EQ(rest, Json::parse(R"({"pairId":"p","files":{},"other":{"files":{"kept":1}}})"));
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].first, "f1");
    EXPECT_EQ(taken[0].second, Json::parse(R"({"id":"f1","n":[1,{"x":2}]})"));
    // Entries need not be objects: a plain number is handed over in the same way.
    EXPECT_EQ(taken[1], (std::pair<std::string, Json>("f2", 3)));
    EXPECT_EQ(taken[2], (std::pair<std::string, Json>("f3", Json::object())));
    // A member that is no object is kept as it is.
    EXPECT_EQ(parseJson(R"({"files":[1]})", streamed), Json::parse(R"({"files":[1]})"));
    // What the taker throws ends the parse.
    const StreamedMember refusing{.name = "files",
                                  .take = [](std::string, Json) { throw RecordReadError("no"); }};
    EXPECT_THROW(parseJson(R"({"files":{"a":1}})", refusing), RecordReadError);
}

// A number that does not fit its field must fail the read instead of being wrapped or clamped.
// Converted without a check, 2^64-1 would turn into -1 in a signed 64-bit field.
TEST(RecordJson, ValuesOutsideTheFieldsRangeFailTheRead) {
    struct Case {
        const char* name;
        std::function<void()> read;
        const char* key;  // named by the error
    };
    // The value is pasted in as raw JSON, so a case passes either a bare number or a text with its
    // own quotes. The returned lambda copies just the pointer, which is enough because the
    // arguments are string literals.
    auto registerDto = [](const char* port) {
        return [port] {
            fromJsonText<RegisterDto>(
                std::string(R"({"alias":"a","fingerprint":"f","version":"F10","port":)") + port +
                "}");
        };
    };
    auto notify = [](const char* code) {
        return [code] {
            fromJsonText<NotifyDto>(std::string(R"({"pairId":"p","code":)") + code + "}");
        };
    };
    auto history = [](const char* size, const char* timestamp) {
        return [size, timestamp] {
            fromJsonText<HistoryEntry>(
                std::string(R"({"id":"h","fileName":"n","fileType":"image",)") + R"("fileSize":)" +
                size + R"(,"timestamp":)" + timestamp + "}");
        };
    };
    auto file = [](const char* size, const char* timestamp) {
        return [size, timestamp] {
            FileDtoMapper::decode(parseJson(
                std::string(R"({"id":"i","fileName":"n","fileType":"image/png","size":)") + size +
                R"(,"timestamp":)" + timestamp + "}"));
        };
    };
    // Some values are hard to tell from good ones. Held as a double, -2^63-1 rounds to exactly
    // -2^63, a valid qint64, so a check made after rounding has to exclude that edge. A timestamp
    // of 2^63-1 fits the integer but lies far beyond the dates allowed, and 253402300800000 is the
    // first millisecond of the year 10000, one past the last that reads. The texts "nan" and "inf"
    // are taken as numbers by some conversions and must fail here.
    const Case cases[] = {
        {"port 2^63", registerDto("9223372036854775808"), "port"},
        {"port 2^64-1", registerDto("18446744073709551615"), "port"},
        {"port -2^63-1", registerDto("-9223372036854775809"), "port"},
        {"port 1e300", registerDto("1e300"), "port"},
        {"port -1e300", registerDto("-1e300"), "port"},
        {"port 2^64-1 as a text", registerDto(R"("18446744073709551615")"), "port"},
        {"port 1e300 as a text", registerDto(R"("1e300")"), "port"},
        {"port nan as a text", registerDto(R"("nan")"), "port"},
        {"port inf as a text", registerDto(R"("inf")"), "port"},
        {"code 2^63", notify("9223372036854775808"), "code"},
        {"code 2^64-1", notify("18446744073709551615"), "code"},
        {"code -2^63-1", notify("-9223372036854775809"), "code"},
        {"code 1e300", notify("1e300"), "code"},
        {"code -1e300", notify("-1e300"), "code"},
        {"code 2^63 as a text", notify(R"("9223372036854775808")"), "code"},
        {"code -2^63-1 as a text", notify(R"("-9223372036854775809")"), "code"},
        {"fileSize 1e300", history("1e300", "0"), "fileSize"},
        {"fileSize 2^64-1", history("18446744073709551615", "0"), "fileSize"},
        {"timestamp 1e20 ms", history("1", "1e20"), "timestamp"},
        {"timestamp -1e20 ms", history("1", "-1e20"), "timestamp"},
        {"timestamp 2^63-1 ms", history("1", "9223372036854775807"), "timestamp"},
        {"timestamp in the year 10000", history("1", "253402300800000"), "timestamp"},
        {"FileDto size 2^63", file("9223372036854775808", "null"), "size"},
        {"FileDto size 2^64-1", file("18446744073709551615", "null"), "size"},
        {"FileDto timestamp 2^64-1", file("1", "18446744073709551615"), "timestamp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read();
            ADD_FAILURE() << "was read";
        } catch (const RecordReadError& e) {
            // The space after the key makes the whole name match, so an error about a longer key
            // starting with the same letters would not pass.
            EXPECT_TRUE(std::string(e.what()).starts_with(std::string("Parameter ") + c.key + " "))
                << e.what();
        }
    }
}

// The counterpart of the test above: the outermost values that fit must still come through
// exactly, so a range check that is one step too tight fails here.
TEST(RecordJson, ValuesAtTheEdgesOfTheRangeStillRead) {
    auto code = [](const char* text) {
        return fromJsonText<NotifyDto>(std::string(R"({"pairId":"p","code":)") + text + "}").code;
    };
    EXPECT_EQ(code("9223372036854775807"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(code("-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(code(R"("9223372036854775807")"), std::numeric_limits<qint64>::max());
    // Exponent notation is accepted for a whole-number field. 9.2e18 lies just below 2^63, about
    // 9.22e18, and a double holds it without rounding.
    EXPECT_EQ(code("9.2e18"), 9200000000000000000);
    EXPECT_EQ(code("-1e3"), -1000);
    // 2147483647 is the largest 32-bit signed number. The field takes it, so reading does not
    // limit a port to 65535.
    EXPECT_EQ(fromJsonText<RegisterDto>(
                  R"({"alias":"a","fingerprint":"f","version":"F10","port":"2147483647"})")
                  .port,
              2147483647);

    // A negative timestamp is valid and means a moment before 1970; it is not a mark for a missing
    // value.
    const auto file = FileDtoMapper::decode(parseJson(
        R"({"id":"i","fileName":"n","fileType":"image/png","size":9223372036854775807,"timestamp":-1})"));
    EXPECT_EQ(file.size, std::numeric_limits<qint64>::max());
    EXPECT_EQ(file.timestamp, -1);

    // The years 1 to 9999 are the ones that fit a four-digit year. The latest date is
    // 253402300799999 ms, one less than the value refused above.
    const QDateTime latest(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    const QDateTime earliest(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    // The epoch itself is included because its number is 0, which must read as a date and not as
    // an absent one.
    for (const QDateTime& date : {latest, earliest, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)}) {
        const auto read = JsonTraits<QDateTime>::fromJson(Json(date.toMSecsSinceEpoch()));
        EXPECT_EQ(read.toMSecsSinceEpoch(), date.toMSecsSinceEpoch())
            << formatIsoDate(date).toStdString();
        // A date read from a number is in local time while the original is in UTC, so equal texts
        // require the formatter to bring both to the same zone.
        EXPECT_EQ(formatIsoDate(read), formatIsoDate(date));
    }
}

TEST(RecordJson, DoublesMustBeFinite) {
    EXPECT_THROW(parseJson("1e400"), RecordReadError);  // the parser refuses it
    const double infinity = std::numeric_limits<double>::infinity();
    // JSON has no notation for infinity or NaN, so these values are put into the tree directly,
    // past the parser. The two texts have to be refused by the conversion itself.
    for (const Json& j :
         {Json(infinity), Json(-infinity), Json(std::nan("")), Json("nan"), Json("-inf")}) {
        EXPECT_THROW(JsonTraits<double>::fromJson(j), ConversionError) << j.dump();
    }
    EXPECT_EQ(JsonTraits<double>::fromJson(parseJson("1e300")), 1e300);
    // Spaces around a number given as text are ignored.
    EXPECT_EQ(JsonTraits<double>::fromJson(Json(" 2.5 ")), 2.5);
}

// A null inside a map, list or set has no default to fall back on. It must neither become an empty
// text nor be skipped, as a skipped entry would go unnoticed by the caller.
TEST(RecordJson, NullWhereATextIsRequiredFailsTheRead) {
    const char* failures[] = {
        R"({"sessionId":"s","files":{"a":"t","b":null}})",
        R"({"sessionId":"s","files":{"b":null}})",
    };
    for (const char* f : failures) {
        try {
            fromJsonText<PreUploadResponseDto>(f);
            ADD_FAILURE() << f << " was read";
        } catch (const RecordReadError& e) {
            // The error names the record's field, files, and not the key inside the map that held
            // the null.
            EXPECT_TRUE(std::string(e.what()).starts_with("Parameter files ")) << e.what();
        }
    }
    EXPECT_THROW(JsonTraits<QList<QString>>::fromJson(parseJson(R"(["a",null])")), ConversionError);
    EXPECT_THROW(JsonTraits<std::set<QString>>::fromJson(parseJson(R"([null])")), ConversionError);
    EXPECT_THROW(JsonTraits<QList<bool>>::fromJson(parseJson(R"([true,null])")), ConversionError);
    // For an enum, null is treated differently from an unknown value: null fails, while the 3
    // further down becomes unknown.
    EXPECT_THROW(JsonTraits<QList<DeviceType>>::fromJson(parseJson(R"(["mac",null])")),
                 ConversionError);

    // Other values stay lenient, and a nullable text still takes null.
    const auto read = fromJsonText<PreUploadResponseDto>(
        R"({"sessionId":"s","files":{"a":"t","n":5,"o":{"x":[1]},"f":false}})");
    // A value that is no text is taken as its JSON text: 5 becomes "5", false becomes "false" and
    // an object its compact form. Null is the exception tested above.
    EXPECT_EQ(*read.files.find("a"), "t");
    EXPECT_EQ(*read.files.find("n"), "5");
    EXPECT_EQ(*read.files.find("o"), R"({"x":[1]})");
    EXPECT_EQ(*read.files.find("f"), "false");
    // The element type decides: with an optional element the same list that failed above reads,
    // and null becomes an empty element.
    EXPECT_EQ(JsonTraits<QList<std::optional<QString>>>::fromJson(parseJson(R"(["a",null])")),
              (QList<std::optional<QString>>{"a", std::nullopt}));
    EXPECT_EQ(JsonTraits<QList<DeviceType>>::fromJson(parseJson(R"(["mac",3])")),
              (QList<DeviceType>{DeviceType::mac, DeviceType::unknown}));
    EXPECT_FALSE(fromJsonText<NotifyDto>(R"({"pairId":"p","code":1,"text":null})").text);
}

TEST(RecordJson, DatesWithAndWithoutZone) {
    struct Case {
        const char* text;
        QDateTime expected;
    };
    // Digits beyond the milliseconds are cut, so .123456 equals .123. An offset is converted, so
    // 09:08:09 at +02:00 is 07:08:09 in UTC. A text without a zone is local time, and a bare date
    // is local midnight.
    const Case cases[] = {
        {"2024-03-05T07:08:09.123Z", kReceived},
        {"2024-03-05T07:08:09.123456Z", kReceived},
        {"2024-03-05 07:08:09.123Z", kReceived},
        {"2024-03-05T09:08:09.123+02:00", kReceived},
        {"2024-03-05T07:08:09", QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::LocalTime)},
        {"2024-03-05", QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::LocalTime)},
    };
    for (const auto& c : cases) {
        const auto parsed = JsonTraits<QDateTime>::fromJson(Json(c.text));
        // This comparison also looks at the zone, unlike QDateTime's ==, so it proves that the
        // offset form ends up in UTC and the forms without a zone in local time.
        EXPECT_TRUE(ValueTraits<QDateTime>::equal(parsed, c.expected)) << c.text;
    }
    // A date given as a number is the right instant but in local time, while the same date as text
    // with a Z is in UTC. The two therefore do not count as equal.
    const auto fromNumber = JsonTraits<QDateTime>::fromJson(Json(kReceived.toMSecsSinceEpoch()));
    EXPECT_EQ(fromNumber.toMSecsSinceEpoch(), kReceived.toMSecsSinceEpoch());
    EXPECT_EQ(fromNumber.timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(ValueTraits<QDateTime>::equal(fromNumber, kReceived));  // same instant, not UTC
    // The year is padded to four digits and the milliseconds to three, so year 1 is written 0001
    // and 7 ms as .007.
    EXPECT_EQ(formatIsoDate(QDateTime(QDate(1, 2, 3), QTime(4, 5, 6, 7), Qt::UTC)),
              "0001-02-03T04:05:06.007Z");
}

}  // namespace
}  // namespace quendrel
