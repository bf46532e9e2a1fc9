/*
 * Holds the offer built one file at a time against the same offer serialized as a whole record,
 * byte for byte. Files are added first; the PIN's hash and the overwrite choice come only when the
 * text is asked for, so one body can be written again with other answers. The last test takes the
 * text in pieces and checks their size, their number and a second pass after a rewind.
 */
#include <optional>

#include <gtest/gtest.h>

#include "core/records/record_json.h"
#include "core/records/wire_messages.h"
#include "net/send/offer_text.h"

namespace quendrel {
namespace {

FileDto plainFile(const QString& id, const QString& name) {
    return FileDto{.id = id, .fileName = name, .size = 1024, .fileType = FileType::other};
}

// Every field that can be given, with texts the writer must escape.
FileDto fullFile() {
    // The id holds a quote and a backslash, and it is written twice, as the key in `files` and as
    // the `id` field, so both places must escape it. The size is above 4,294,967,295 and would not
    // survive a 32-bit number.
    return FileDto{.id = QStringLiteral("f\"2\\"),
                   .fileName = QStringLiteral("Fotó \u00e9t\u00e9 \U0001F600 \"quoted\".jpg"),
                   .size = 5'000'000'000,
                   .fileType = FileType::image,
                   .hash = QStringLiteral("abc"),
                   .preview = QStringLiteral("line one\nline\ttwo \u0001 </script>"),
                   .timestamp = 1'700'000'000'123,
                   .fingerprint = QStringLiteral("ff00"),
                   .alias = QStringLiteral("Desk")};
}

TEST(OfferText, WrittenFileByFileIsTheOfferWrittenAtOnce) {
    struct Case {
        const char* name;
        QList<FileDto> files;
        std::optional<QString> passwordHash;
        std::optional<bool> overwrite;
    };
    QList<FileDto> many;
    // For these ids the order of adding and the order of text differ: `id10` sorts before `id2`.
    // The case fails if the two writers disagree on the order.
    for (int i = 0; i < 300; ++i)
        many << plainFile(QStringLiteral("id%1").arg(i), QStringLiteral("f%1.bin").arg(i));
    const Case cases[] = {
        {"no files", {}, std::nullopt, std::nullopt},
        {"one plain file", {plainFile("a", "a.txt")}, std::nullopt, std::nullopt},
        {"every field, escaped", {fullFile(), plainFile("b", "b")}, std::nullopt, std::nullopt},
        {"with the PIN's hash", {plainFile("a", "a.txt")}, QStringLiteral("5f1d"), std::nullopt},
        {"overwriting", {plainFile("a", "a.txt")}, std::nullopt, true},
        {"keeping existing files", {plainFile("a", "a.txt")}, QStringLiteral("5f1d"), false},
        {"many files, in order", many, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreUploadRequestDto whole{.pairId = QStringLiteral("pair \"id\""),
                                  .passswordHash = c.passwordHash,
                                  .overwriteFiles = c.overwrite};
        OfferText body(whole.pairId);
        for (const FileDto& file : c.files) {
            // The same file goes into both forms in the same turn, so both get the files in one
            // order.
            whole.files.insert(file.id, file);
            body.addFile(file);
        }
        EXPECT_EQ(body.write(c.passwordHash, c.overwrite).toStdString(), toJson(whole).dump());
    }
}

TEST(OfferText, SentAgainItKeepsItsFilesAndTakesTheNewAnswers) {
    OfferText body(QStringLiteral("p"));
    body.addFile(plainFile("a", "a.txt"));
    const QByteArray first = body.write(std::nullopt, std::nullopt);
    const QByteArray second = body.write(QStringLiteral("hash"), false);
    EXPECT_TRUE(first.startsWith(R"({"pairId":"p","files":{"a":{"id":"a","fileName":"a.txt",)"))
        << first.toStdString();
    EXPECT_TRUE(first.endsWith(R"(}},"passswordHash":null,"overwriteFiles":null})"))
        << first.toStdString();
    // The expected text is the first one with just its two last values replaced, so the files part
    // must come out unchanged. The copy is needed because replace edits the array in place.
    EXPECT_EQ(second, QByteArray(first)
                          .replace(R"("passswordHash":null)", R"("passswordHash":"hash")")
                          .replace(R"("overwriteFiles":null)", R"("overwriteFiles":false)"));
}

// Sent a piece at a time, the offer is the text written at once, whatever its length: shorter
// than a piece, a piece and more, many pieces; and again from its start when rewound.
TEST(OfferText, SentInPiecesItIsTheTextWrittenAtOnce) {
    for (const int files : {0, 1, 400, 3000}) {
        SCOPED_TRACE(files);
        OfferText offer(QStringLiteral("p"));
        for (int i = 0; i < files; ++i)
            offer.addFile(
                plainFile(QStringLiteral("id%1").arg(i), QStringLiteral("f%1.bin").arg(i)));
        const QByteArray whole = offer.write(QStringLiteral("hash"), true);
        ByteStreamBody body = offer.body(QStringLiteral("hash"), true);
        EXPECT_EQ(body.length, whole.size());
        // The second round reads the same body again, which works only if the rewind puts it back
        // at its first byte.
        for (int round = 0; round < 2; ++round) {
            QByteArray sent;
            int pieces = 0;
            while (std::optional<QByteArray> piece = body.nextChunk()) {
                EXPECT_LE(piece->size(), OfferText::pieceBytes);
                sent += *piece;
                ++pieces;
            }
            EXPECT_EQ(sent, whole) << round;
            // Division rounded up, the fewest pieces that can carry the text: with pieces of 10
            // bytes, 25 bytes give (25 + 9) / 10 = 3.
            EXPECT_EQ(pieces, (whole.size() + OfferText::pieceBytes - 1) / OfferText::pieceBytes);
            ASSERT_TRUE(body.rewind());
        }
    }
}

}  // namespace
}  // namespace quendrel
