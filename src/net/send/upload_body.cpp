#include "net/send/upload_body.h"

#include <memory>
#include <optional>

#include <QFile>

#include "net/client/request_error.h"

namespace quendrel {

namespace {

QCoro::Task<std::optional<QByteArray>> readPiece(std::shared_ptr<QFile> file) {
    if (file->atEnd()) co_return std::nullopt;
    QByteArray piece = file->read(UploadBody::pieceSize);
    if (piece.isEmpty() && file->error() != QFileDevice::NoError) {
        throw RequestError(RequestError::Kind::other,
                           QStringLiteral("Reading the file failed: ") + file->errorString());
    }
    if (piece.isEmpty()) co_return std::nullopt;
    co_return std::optional<QByteArray>(std::move(piece));
}

QCoro::Task<std::optional<QByteArray>> givePieceOnce(
    std::shared_ptr<std::optional<QByteArray>> left) {
    std::optional<QByteArray> piece = std::exchange(*left, std::nullopt);
    co_return piece;
}

}  // namespace

ByteStreamBody UploadBody::fromFile(const QString& path, qint64 size) {
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        throw RequestError(
            RequestError::Kind::other,
            QStringLiteral("Cannot open ") + path + QStringLiteral(": ") + file->errorString());
    }
    return ByteStreamBody{.nextChunk = [file] { return readPiece(file); },
                          .length = size,
                          .rewind = [file] { return file->seek(0); }};
}

ByteStreamBody UploadBody::fromBytes(QByteArray bytes) {
    const qint64 length = bytes.size();
    auto left = std::make_shared<std::optional<QByteArray>>(bytes);
    return ByteStreamBody{.nextChunk = [left] { return givePieceOnce(left); },
                          .length = length,
                          .rewind =
                              [left, bytes] {
                                  *left = bytes;
                                  return true;
                              }};
}

}  // namespace quendrel
