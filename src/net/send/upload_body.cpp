#include "net/send/upload_body.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include <QFile>

#include "net/client/request_error.h"

namespace quendrel {

namespace {

// The file's descriptor and how much of its stated length is still to come. Read directly:
// a file object asked the file system for the size before every read and read once more to
// find the end, three calls a small file does not need.
struct OpenFile {
    int fd = -1;
    qint64 left = 0;
    qint64 length = 0;

    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

std::optional<QByteArray> readPiece(OpenFile& file) {
    // One byte past the stated length is asked for too, so a file that grew since it was
    // selected shows as a body longer than its length, and the request fails.
    const qint64 wanted = std::min(UploadBody::pieceSize, file.left + 1);
    QByteArray piece(wanted, Qt::Uninitialized);
    ssize_t got = 0;
    do {
        got = ::read(file.fd, piece.data(), static_cast<size_t>(wanted));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        throw RequestError(RequestError::Kind::other,
                           QStringLiteral("Reading the file failed: ") + qt_error_string(errno),
                           RequestError::Detail::bodyUnreadable);
    }
    if (got == 0) return std::nullopt;
    piece.truncate(got);
    file.left -= got;
    return piece;
}

}  // namespace

ByteStreamBody UploadBody::fromFile(const QString& path, qint64 size) {
    auto file = std::make_shared<OpenFile>();
    file->fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file->fd < 0) {
        throw RequestError(
            RequestError::Kind::other,
            QStringLiteral("Cannot open ") + path + QStringLiteral(": ") + qt_error_string(errno),
            RequestError::Detail::bodyUnreadable);
    }
    file->left = size;
    file->length = size;
    return ByteStreamBody{.nextChunk = [file] { return readPiece(*file); },
                          .length = size,
                          .rewind =
                              [file] {
                                  if (::lseek(file->fd, 0, SEEK_SET) != 0) return false;
                                  file->left = file->length;
                                  return true;
                              }};
}

ByteStreamBody UploadBody::fromBytes(QByteArray bytes) {
    const qint64 length = bytes.size();
    auto left = std::make_shared<std::optional<QByteArray>>(bytes);
    return ByteStreamBody{.nextChunk = [left] { return std::exchange(*left, std::nullopt); },
                          .length = length,
                          .rewind =
                              [left, bytes] {
                                  *left = bytes;
                                  return true;
                              }};
}

}  // namespace quendrel
