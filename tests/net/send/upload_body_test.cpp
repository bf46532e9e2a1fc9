/*
 * Sends request bodies through the real HTTP client to a local HTTPS server and measures how far
 * the reading of a body runs ahead of the sending. The fixture's upload() wraps the body under
 * test, so that each piece passes through watchedPiece on its way to the client, while the
 * progress callback notes what has gone out. Both sides write to one shared Watched, which a test
 * reads once the request has ended or come to rest. Wrong file lengths must end in a RequestError.
 */
#include <chrono>
#include <memory>
#include <string>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/util/blocking_wait.h"
#include "net/client/api_route.h"
#include "net/client/client_exchange.h"
#include "net/client/http_client.h"
#include "net/receiver_fixture.h"
#include "net/send/upload_body.h"
#include "support/event_loop.h"
#include "support/raw_https_server.h"

namespace quendrel {
namespace {

using namespace std::chrono_literals;
using testing::RawHttpsServer;

constexpr qint64 mebibyte = 1024 * 1024;

// What the body gave out, and how far that ran ahead of what the socket
// had taken, at the time of giving.
struct Watched {
    qint64 given = 0;
    // Overwritten with the running total from each progress report, not added to. Between reports
    // it lags, so the lead computed from it can come out too large but not too small.
    qint64 sent = 0;
    qint64 largestLead = 0;
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

std::optional<QByteArray> watchedPiece(const ByteStreamBody& inner, Watched& watched) {
    std::optional<QByteArray> piece = inner.nextChunk();
    if (piece) {
        // The piece is counted before the lead is taken, so the lead includes the piece now being
        // handed over. With 3 MiB given, 2 MiB sent and a new 1 MiB piece, it is 2 MiB.
        watched.given += piece->size();
        watched.hash.addData(*piece);
        watched.largestLead = std::max(watched.largestLead, watched.given - watched.sent);
    }
    return piece;
}

class UploadBodyTest : public ::testing::Test {
protected:
    QString writeFile(qint64 size) {
        const QString path = dir.filePath("file.bin");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray piece(qsizetype(mebibyte), Qt::Uninitialized);
        for (qint64 at = 0; at < size; at += piece.size()) {
            // The product is taken before the shift, so offsets 0, 1, 2, 3 give the values 0, 0,
            // 1, 2.
            for (qsizetype i = 0; i < piece.size(); ++i) piece[i] = char((at + i) * 7 >> 3);
            // The last write is cut to what remains: a size of 48 MiB + 5 ends with a write of 5
            // bytes, and a size of 100 is a single write of 100.
            file.write(piece.constData(), std::min<qint64>(piece.size(), size - at));
        }
        return path;
    }

    ClientRequest upload(ByteStreamBody body, const std::shared_ptr<Watched>& watched) {
        const qint64 length = body.length;
        ByteStreamBody observed{
            .nextChunk = [body, watched] { return watchedPiece(body, *watched); },
            .length = length};
        // The request pins the certificate of identity 2, which is the one the fixture's server
        // presents. Change one and the other must follow, or the peer check no longer matches.
        return ClientRequest{
            .method = "POST",
            .url = buildUrlFor(ApiRoute::upload, "127.0.0.1", server.port()),
            .peer = PeerCheck::pinnedTo(testing::testIdentity(2).certificateHash),
            .body = std::move(observed),
            .headers = {{"Content-Length", QByteArray::number(length)}},
            .onProgress = [watched](qint64 sent, qint64) { watched->sent = sent; },
        };
    }

    std::shared_ptr<const HttpClient> client =
        createHttpClient(30s, testing::testIdentity(3), std::nullopt);
    RawHttpsServer server{testing::testIdentity(2)};
    QTemporaryDir dir;
};

TEST_F(UploadBodyTest, AFileGoesWholeAndIsReadOnlyAsTheSocketTakesIt) {
    // The 5 extra bytes keep the size off a whole number of mebibytes, so the end of the file is a
    // short remainder.
    const qint64 size = 48 * mebibyte + 5;
    const QString path = writeFile(size);
    auto watched = std::make_shared<Watched>();
    blockingWait(client->send(upload(UploadBody::fromFile(path, size), watched)));

    QFile file(path);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(watched->hash.result(),
              QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    ASSERT_EQ(server.connections().size(), 1u);
    EXPECT_EQ(server.connections().front()->bodyBytes, size);
    // Memory stays flat: never more than the socket's bound and a piece or
    // two are read ahead of what has gone out.
    EXPECT_LE(watched->largestLead, ClientExchange::writeBound + 2 * UploadBody::pieceSize);
}

TEST_F(UploadBodyTest, APeerThatTakesNothingLeavesTheFileUnread) {
    server.setMode(RawHttpsServer::Mode::stopReading);
    const qint64 size = 256 * mebibyte;
    const QString path = dir.filePath("holes.bin");
    QFile holes(path);
    holes.open(QIODevice::WriteOnly);
    // Sets the length without writing any data, so the 256 MiB cost no write loop.
    holes.resize(size);
    holes.close();
    auto watched = std::make_shared<Watched>();
    auto token = std::make_shared<CancelToken>();
    ClientRequest request = upload(UploadBody::fromFile(path, size), watched);
    request.cancelToken = token;
    auto running = client->send(std::move(request));
    // Sending has to be under way first. Otherwise the loop below could see two equal counts of
    // zero and end before the body was read at all.
    ASSERT_TRUE(testing::waitUntil([&] { return watched->sent > 0; }));
    // Give the client every chance to read on.
    qint64 before = -1;
    // Ends after a 50 ms turn in which no further piece was given. Starting from -1 ensures at
    // least one such turn.
    while (before != watched->given) {
        before = watched->given;
        testing::spin(50);
    }
    // The server will not take the rest, so the request is ended from this side before it is
    // waited for.
    token->cancel();
    EXPECT_THROW(blockingWait(std::move(running)), RequestError);
    // An eighth of 256 MiB is 32 MiB, a coarse limit beside the exact one on the lead.
    EXPECT_LT(watched->given, size / 8);
    EXPECT_LE(watched->largestLead, ClientExchange::writeBound + 2 * UploadBody::pieceSize);
}

TEST_F(UploadBodyTest, BytesInMemoryGoAsOnePiece) {
    auto watched = std::make_shared<Watched>();
    blockingWait(client->send(upload(UploadBody::fromBytes("held in memory"), watched)));
    EXPECT_EQ(watched->given, 14);
    ASSERT_EQ(server.connections().size(), 1u);
    EXPECT_EQ(server.connections().front()->bodyStart, "held in memory");
}

TEST_F(UploadBodyTest, AFileThatCannotBeReadAsStatedFails) {
    // A missing file is reported while the body is being made, before there is any request to
    // send.
    EXPECT_THROW(UploadBody::fromFile(dir.filePath("missing.bin"), 10), RequestError);
    const QString path = writeFile(100);
    auto watched = std::make_shared<Watched>();
    // Shorter on disk than when it was selected.
    try {
        blockingWait(client->send(upload(UploadBody::fromFile(path, 200), watched)));
        // Reached only if nothing was thrown. The try block stands in for EXPECT_THROW because the
        // error's kind is checked as well.
        ADD_FAILURE() << "the request succeeded";
    } catch (const RequestError& e) {
        EXPECT_EQ(e.kind(), RequestError::Kind::other);
    }
    // Longer on disk than when it was selected: the stated length is not sent as if it were
    // the whole file.
    try {
        blockingWait(client->send(upload(UploadBody::fromFile(path, 60), watched)));
        ADD_FAILURE() << "the request succeeded";
    } catch (const RequestError& e) {
        EXPECT_EQ(e.kind(), RequestError::Kind::other);
        EXPECT_NE(std::string(e.what()).find("longer than its stated length"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace quendrel
