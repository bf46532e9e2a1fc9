/*
 * Runs the HTTPS client against a RawHttpsServer on the loopback address and checks certificate
 * pinning, the framing of answers, time limits, streamed bodies and cancelling. A typical test
 * sets the server's answer or mode, sends a ClientRequest, drives the returned task to its end
 * with blockingWait or failureOf, and then reads what the server recorded. The order matters, as
 * the server must know how to behave before the request reaches it. The identities are made once
 * and shared by the whole suite, while each test gets its own server, whose counts add up over all
 * requests of that test.
 */
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QCryptographicHash>
#include <QSslSocket>
#include <QTcpServer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include "core/security/security_context.h"
#include "core/util/blocking_wait.h"
#include "net/client/api_route.h"
#include "net/client/client_exchange.h"
#include "net/client/http_client.h"
#include "net/client/http_clients.h"
#include "support/event_loop.h"
#include "support/raw_https_server.h"

namespace quendrel {
namespace {

using namespace std::chrono_literals;
using testing::RawHttpsServer;

constexpr qint64 mebibyte = 1024 * 1024;

// A body of known bytes, made piece by piece as the client asks, that
// remembers what it gave and how far it ran ahead of what had been sent.
struct PatternStream {
    // The length stated to the client; next() stops there too unless actualLength is set.
    qint64 length = 0;
    qint64 pieceSize = 64 * 1024;
    // Gives out this many bytes whatever the length says.
    std::optional<qint64> actualLength;
    // Also the position in the body of the next piece's first byte.
    qint64 given = 0;
    // Covers the bytes as given out, for comparison with the hash the server makes of the bytes it
    // received.
    QCryptographicHash hash{QCryptographicHash::Sha256};
    // Written by the callback from recordInto. Without that callback it stays 0, and largestLead
    // then simply equals given.
    qint64 reportedSent = 0;  // the latest progress
    qint64 largestLead = 0;   // given but not yet sent, at the time of giving

    std::optional<QByteArray> next() {
        const qint64 end = actualLength.value_or(length);
        if (given >= end) return std::nullopt;
        // The last piece is cut to what is left: with an end of 50000 and pieces of 4000 there are
        // twelve full pieces and one of 2000. The bytes may start uninitialized because the loop
        // below fills every one.
        QByteArray piece(qsizetype(std::min(pieceSize, end - given)), Qt::Uninitialized);
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const quint64 position = quint64(given + i);
            // Each byte follows from its position in the whole body, not in the piece, so lost,
            // repeated or swapped data changes the hash. Position 1, for example, gives 2654435761
            // >> 13 = 324027, whose low byte is 187. The 64-bit position keeps the product from
            // being cut to 32 bits.
            piece[i] = char((position * 2654435761u) >> 13);
        }
        given += piece.size();
        // Taken after given has grown, so the lead includes the piece being handed out right now.
        largestLead = std::max(largestLead, given - reportedSent);
        hash.addData(piece);
        return piece;
    }
};

// The callback shares ownership, so the stream lives as long as the body does. The length is
// copied here: set it before calling this, as a later change would not reach the body.
ByteStreamBody bodyOf(const std::shared_ptr<PatternStream>& stream) {
    return ByteStreamBody{.nextChunk = [stream] { return stream->next(); },
                          .length = stream->length};
}

// Every progress call as it came.
using ProgressLog = std::vector<std::pair<qint64, qint64>>;

// One callback does two jobs: it logs the progress for the test and tells the stream how much has
// gone out, which next() needs to work out its lead.
SendProgress recordInto(const std::shared_ptr<ProgressLog>& log,
                        const std::shared_ptr<PatternStream>& stream) {
    return [log, stream](qint64 sent, qint64 total) {
        log->emplace_back(sent, total);
        stream->reportedSent = sent;
    };
}

// Holds the server and the identities that the tests share, with helpers that build requests and
// turn an expected failure into a value.
class HttpClientTest : public ::testing::Test {
protected:
    // Runs before the first fixture object exists, which the server member relies on: it is
    // constructed from serverIdentity.
    static void SetUpTestSuite() {
        serverIdentity = createSecurityContext();
        clientIdentity = createSecurityContext();
        strangerIdentity = createSecurityContext();
    }
    void SetUp() override {
        ASSERT_TRUE(QSslSocket::supportsSsl());
        // The server is a member and so was constructed before SetUp; if it could not listen, the
        // test stops here.
        ASSERT_TRUE(server.isListening());
    }

    QString url(ApiRoute route) const {
        return buildUrlFor(route, QStringLiteral("127.0.0.1"), server.port());
    }
    static PeerCheck pinnedToServer() {
        return PeerCheck::pinnedTo(serverIdentity.certificateHash);
    }

    // Makes a new client on each call, presenting clientIdentity. An answerLimit of nullopt lets
    // the server take as long as it likes to answer, while the timeout still applies to the stages
    // before that.
    static std::shared_ptr<const HttpClient> client(
        std::chrono::milliseconds timeout = 2s,
        std::optional<std::chrono::milliseconds> answerLimit = 5s) {
        return createHttpClient(timeout, clientIdentity, answerLimit);
    }

    // Runs the task to its end and returns the RequestError it threw. Other exception types pass
    // through and fail the test by themselves.
    static RequestError failureOf(QCoro::Task<ClientResponse> task) {
        try {
            blockingWait(std::move(task));
        } catch (const RequestError& e) {
            return e;
        }
        // Marks the test as failed, yet still returns an error so that the caller's own checks can
        // run. Its kind may match what a caller expects, but the recorded failure stands.
        ADD_FAILURE() << "the request succeeded";
        return RequestError(RequestError::Kind::other, QStringLiteral("no failure"));
    }

    // Once every connection the server saw has ended, nothing more arrives.
    void waitUntilServerIsQuiet() {
        ASSERT_TRUE(testing::waitUntil(
            [this] {
                // Before the first connection both counts are 0 and would already be equal, so at
                // least one handshake must have started. A failed ASSERT leaves only this helper;
                // the calling test goes on, with the failure recorded.
                return server.handshakesStarted() > 0 &&
                       server.connectionsEnded() == server.handshakesStarted();
            },
            15000));
    }

    // States the length twice, in the body and in Content-Length, both from stream->length. Set
    // that field before calling this, or the request will carry the old value.
    ClientRequest upload(const std::shared_ptr<PatternStream>& stream) const {
        return ClientRequest{
            .method = "POST",
            .url = url(ApiRoute::upload) + QStringLiteral("?sessionId=s&fileId=f&token=t"),
            .peer = pinnedToServer(),
            .body = bodyOf(stream),
            .headers = {{"Content-Type", "application/octet-stream"},
                        {"Content-Length", QByteArray::number(stream->length)}},
        };
    }

    static inline StoredSecurityContext serverIdentity;
    static inline StoredSecurityContext clientIdentity;
    static inline StoredSecurityContext strangerIdentity;
    RawHttpsServer server{serverIdentity};
};

TEST_F(HttpClientTest, WrongFingerprintIsAConnectionErrorAndTheServerGetsNothing) {
    // The server presents its own certificate while the client expects the stranger's, so the
    // secret in the body must not leave the client.
    const RequestError error = failureOf(client()->send(ClientRequest{
        .method = "POST",
        .url = url(ApiRoute::pair),
        .peer = PeerCheck::pinnedTo(strangerIdentity.certificateHash),
        .body = Json::parse(R"({"secret":"not for strangers"})"),
    }));
    EXPECT_EQ(error.kind(), RequestError::Kind::connection);
    EXPECT_FALSE(error.answer());
    // Zero received bytes mean something only once the connections have ended; before that, data
    // could still be on its way.
    waitUntilServerIsQuiet();
    EXPECT_EQ(server.receivedBytes(), 0);
}

TEST_F(HttpClientTest, RightFingerprintSendsTheJsonAndDecodesTheJsonAnswer) {
    server.setAnswer(RawHttpsServer::answerText(200, "application/json; charset=utf-8",
                                                R"({"alias":"Peer","list":[1,true,null]})"));
    const ClientResponse response = blockingWait(client()->send(ClientRequest{
        .method = "POST",
        .url = url(ApiRoute::hello),
        .peer = pinnedToServer(),
        .body = Json::parse(R"({"alias":"Me","port":49284})"),
        .headers = {{"X-Extra", "yes"}},
    }));
    EXPECT_EQ(response.status, 200);
    ASSERT_TRUE(response.json());
    EXPECT_EQ(*response.json(), Json::parse(R"({"alias":"Peer","list":[1,true,null]})"));
    EXPECT_EQ(response.header("CONTENT-TYPE"), QByteArray("application/json; charset=utf-8"));
    EXPECT_EQ(response.peerFingerprint, serverIdentity.certificateHash);

    ASSERT_EQ(server.connections().size(), 1u);
    const auto& seen = *server.connections().front();
    EXPECT_TRUE(seen.head.startsWith("POST /korvit/quendrel/hello HTTP/1.1\r\n"));
    // Header names may be written in either case, so the head is compared in lower case. The
    // leading line break in each pattern makes it match from the start of a header line.
    const QByteArray head = seen.head.toLower();
    EXPECT_TRUE(head.contains("\r\ncontent-type: application/json\r\n"));
    EXPECT_TRUE(head.contains("\r\nx-extra: yes\r\n"));
    // Compares text, not parsed values, so it also fixes that the client writes its JSON without
    // added spaces.
    EXPECT_EQ(seen.bodyStart, QByteArray(R"({"alias":"Me","port":49284})"));
}

TEST_F(HttpClientTest, JsonWrittenBeforehandGoesOutAsTheSameJsonWould) {
    // The escape is parsed into a letter outside ASCII, so the test also covers text that takes
    // more than one byte on the wire.
    const Json message = Json::parse(R"({"alias":"Me \u00e9","files":{"a":{"size":1}}})");
    const auto sendWith = [&](ClientRequestBody body) {
        blockingWait(client()->send(ClientRequest{
            .method = "POST",
            .url = url(ApiRoute::preUpload),
            .peer = pinnedToServer(),
            .body = std::move(body),
            // The client's own type wins over one given.
            .headers = {{"Content-Type", "text/plain"}, {"X-Extra", "yes"}},
        }));
    };
    // Each call waits for its answer before the next begins, so the server's first connection is
    // the Json body and its second the JsonText.
    sendWith(message);
    sendWith(JsonText{QByteArray::fromStdString(message.dump())});

    ASSERT_EQ(server.connections().size(), 2u);
    const auto& asJson = *server.connections()[0];
    const auto& asText = *server.connections()[1];
    // The whole heads are equal, and with them the stated length and the order of the headers.
    EXPECT_EQ(asText.head, asJson.head);
    EXPECT_EQ(asText.bodyStart, asJson.bodyStart);
    EXPECT_EQ(asText.bodyStart, QByteArray::fromStdString(message.dump()));
    EXPECT_TRUE(asText.head.contains("\r\nContent-Type: application/json\r\n"))
        << asText.head.toStdString();
}

TEST_F(HttpClientTest, PresentsThisDevicesCertificate) {
    blockingWait(client()->send(
        ClientRequest{.method = "GET", .url = url(ApiRoute::info), .peer = pinnedToServer()}));
    ASSERT_EQ(server.connections().size(), 1u);
    EXPECT_EQ(server.connections().front()->clientFingerprint, clientIdentity.certificateHash);
}

TEST_F(HttpClientTest, AcceptingAnyCertificateReportsThePresentedFingerprint) {
    const ClientResponse response = blockingWait(client()->send(ClientRequest{
        .method = "GET",
        .url = url(ApiRoute::info) + QStringLiteral("?deviceId=me&announce=true"),
        .peer = PeerCheck::acceptAny(),
    }));
    // Accepting any certificate does not mean ignoring it: the response still tells the caller
    // which one the server showed.
    EXPECT_EQ(response.peerFingerprint, serverIdentity.certificateHash);
    ASSERT_EQ(server.connections().size(), 1u);
    EXPECT_TRUE(server.connections().front()->head.startsWith(
        "GET /korvit/quendrel/info?deviceId=me&announce=true HTTP/1.1\r\n"));
}

TEST_F(HttpClientTest, AnswersOutside2xxAreBadAnswersDescribedByTheirMessage) {
    // A description is the status in brackets and then the message of a JSON body, including one
    // of type application/problem+json. Without a message the body is shown as it is, so {} stays
    // {}, and an empty body leaves just the bracket and a space. The 302 shows that a redirect is
    // reported, not followed.
    const struct {
        int status;
        QByteArray contentType;
        QByteArray body;
        const char* described;
    } cases[] = {
        {404, "text/plain; charset=utf-8", "Route not found", "[404] Route not found"},
        {409, "application/json", R"({"message":"Blocked by another session"})",
         "[409] Blocked by another session"},
        {423, "application/problem+json", R"({"message":"PIN required"})", "[423] PIN required"},
        {403, "application/json", "{}", "[403] {}"},
        {500, "", "", "[500] "},
        {302, "text/html", "<p>moved</p>", "[302] <p>moved</p>"},
    };
    for (const auto& c : cases) {
        server.setAnswer(RawHttpsServer::answerText(c.status, c.contentType, c.body));
        const RequestError error = failureOf(client()->send(
            ClientRequest{.method = "POST", .url = url(ApiRoute::pair), .peer = pinnedToServer()}));
        EXPECT_EQ(error.kind(), RequestError::Kind::badAnswer) << c.status;
        ASSERT_TRUE(error.answer());
        EXPECT_EQ(error.answer()->status, c.status);
        EXPECT_EQ(describeRequestError(error), QString::fromUtf8(c.described));
    }
}

TEST_F(HttpClientTest, AnswersAreReadHoweverTheyAreFramed) {
    // Each answer is sent as raw bytes, so the cases can break off anywhere. In the chunked
    // success, pieces of 4 and 2 bytes join to abcdef. An answer cut short, such as 9 bytes where
    // 100 were promised, is a connection error, whereas bytes that are not HTTP at all give the
    // kind other.
    const struct {
        QByteArray raw;
        // Empty when the request should succeed; otherwise the kind of error expected.
        std::optional<RequestError::Kind> failure;
        const char* text;  // the body of a success
    } cases[] = {
        // Ended by the close alone.
        {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the close", std::nullopt,
         "until the close"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n2\r\nef\r\n0\r\n\r\n",
         std::nullopt, "abcdef"},
        // An interim answer first.
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", std::nullopt, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\ncut short", RequestError::Kind::connection,
         nullptr},
        {"HTTP/1.1 200 OK\r\nContent-Le", RequestError::Kind::connection, nullptr},
        // Cut off after the last chunk's size: the close adds no bytes to parse.
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n",
         RequestError::Kind::connection, nullptr},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\nx-sum: 1\r\n",
         RequestError::Kind::connection, nullptr},
        {"", RequestError::Kind::connection, nullptr},
        {"SSH-2.0-something else\r\n\r\n", RequestError::Kind::other, nullptr},
    };
    for (const auto& c : cases) {
        server.setAnswer(c.raw);
        auto request = client()->send(
            ClientRequest{.method = "GET", .url = url(ApiRoute::info), .peer = pinnedToServer()});
        // The task can be consumed once only: either failureOf takes it here, or blockingWait does
        // below. Hence the continue.
        if (c.failure) {
            EXPECT_EQ(failureOf(std::move(request)).kind(), *c.failure) << c.raw.toStdString();
            continue;
        }
        const ClientResponse response = blockingWait(std::move(request));
        ASSERT_TRUE(response.text()) << c.raw.toStdString();
        EXPECT_EQ(*response.text(), QLatin1String(c.text));
    }
}

TEST_F(HttpClientTest, AnswersBeyondTheClientsBoundsAreRefusedNotHeld) {
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The first case has 4096 bytes of body against a bound of 1024. The other two deliver no body
    // bytes at all, just framing that runs on for 64 KiB without a line end, so counting the body
    // alone would not stop them.
    const struct {
        const char* name;
        QByteArray raw;
    } cases[] = {
        {"a body beyond the client's bound",
         RawHttpsServer::answerText(200, "text/plain", QByteArray(4096, 'b'))},
        {"a chunk extension that never ends", chunked + "5;x=" + QByteArray(64 * 1024, 'x')},
        {"a trailer that never ends", chunked + "0\r\nx-trailer: " + QByteArray(64 * 1024, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setAnswer(c.raw);
        // The fourth argument, 1024, is the bound on what the client will hold of an answer; the
        // other tests leave it at its default.
        const RequestError error = failureOf(
            createHttpClient(2s, clientIdentity, 5s, 1024)
                ->send(ClientRequest{
                    .method = "GET", .url = url(ApiRoute::info), .peer = pinnedToServer()}));
        EXPECT_EQ(error.kind(), RequestError::Kind::other) << error.what();
    }
}

TEST_F(HttpClientTest, AnswerLimitEndsARequestToAServerThatNeverAnswers) {
    server.setMode(RawHttpsServer::Mode::hold);
    // The answer limit of 300 ms is far below the 2 s timeout, so the short limit is the one
    // expected to strike.
    const RequestError error = failureOf(client(2s, 300ms)->send(ClientRequest{
        .method = "POST",
        .url = url(ApiRoute::hello),
        .peer = PeerCheck::acceptAny(),
        .body = Json::object(),
    }));
    EXPECT_EQ(error.kind(), RequestError::Kind::timeout);
    // It was the answer that never came: the request itself had arrived whole.
    EXPECT_EQ(server.completeRequests(), 1);
}

TEST_F(HttpClientTest, WithoutAnAnswerLimitTheAnswerMayComeLongAfterTheTimeout) {
    server.setMode(RawHttpsServer::Mode::hold);
    // The request is already under way when send returns; the waits below only let the event loop
    // carry it forward, before blockingWait collects the result.
    auto request = client(200ms, std::nullopt)
                       ->send(ClientRequest{.method = "POST",
                                            .url = url(ApiRoute::pair),
                                            .peer = pinnedToServer(),
                                            .body = Json::object()});
    // Waiting for the complete request first makes sure that the pause below is spent on the
    // answer alone, not on connecting or sending.
    ASSERT_TRUE(testing::waitUntil([this] { return server.completeRequests() == 1; }));
    // Three times the client's time-out: a person deciding on a pairing request.
    testing::spin(600);
    server.release();
    EXPECT_EQ(blockingWait(std::move(request)).status, 200);
}

TEST_F(HttpClientTest, ClosedPortIsAConnectionError) {
    // Port 0 lets the system choose a free port. Closing the probe again leaves a port number on
    // which nobody listens.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const RequestError error = failureOf(client()->send(ClientRequest{
        .method = "POST",
        .url = buildUrlFor(ApiRoute::cancel, QStringLiteral("127.0.0.1"), port),
        .peer = PeerCheck::acceptAny(),
    }));
    EXPECT_EQ(error.kind(), RequestError::Kind::connection);
    EXPECT_FALSE(describeRequestError(error).isEmpty());
}

TEST_F(HttpClientTest, PeerThatNeverCompletesTheHandshakeTimesOut) {
    // The TCP connection itself succeeds, so the error is a timeout and not a refused connection.
    // The answer limit does not come into it, as no request has been sent yet.
    QTcpServer silent;  // takes the connection, never speaks TLS
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const RequestError error = failureOf(client(200ms)->send(ClientRequest{
        .method = "GET",
        .url = buildUrlFor(ApiRoute::info, QStringLiteral("127.0.0.1"), silent.serverPort()),
        .peer = PeerCheck::acceptAny(),
    }));
    EXPECT_EQ(error.kind(), RequestError::Kind::timeout);
}

TEST_F(HttpClientTest, StreamedUploadArrivesByteExactWithRisingProgress) {
    auto stream = std::make_shared<PatternStream>();
    // At 64 KiB a piece this makes 1024 pieces, far more than should be held in memory at once.
    stream->length = 64 * mebibyte;
    auto progress = std::make_shared<ProgressLog>();
    ClientRequest request = upload(stream);
    request.onProgress = recordInto(progress, stream);

    // Sending counts against the client's timeout, so a body of this size gets 30 s in place of
    // the usual 2 s.
    EXPECT_EQ(blockingWait(client(30s)->send(std::move(request))).status, 200);

    ASSERT_EQ(server.connections().size(), 1u);
    const auto& seen = *server.connections().front();
    EXPECT_EQ(seen.contentLength, stream->length);
    EXPECT_EQ(seen.bodyBytes, stream->length);
    EXPECT_EQ(seen.bodyHash.result(), stream->hash.result());
    EXPECT_TRUE(seen.head.startsWith(
        "POST /korvit/quendrel/upload?sessionId=s&fileId=f&token=t HTTP/1.1\r\n"));
    // The request names Content-Length itself, and the client must not add a second one.
    EXPECT_EQ(seen.head.toLower().count("content-length:"), 1);

    ASSERT_FALSE(progress->empty());
    // Starting from 0 with a strict comparison means that the first report must already be above 0
    // and that no value may come twice.
    qint64 last = 0;
    for (const auto& [sent, total] : *progress) {
        EXPECT_EQ(total, stream->length);
        EXPECT_GT(sent, last);
        last = sent;
    }
    EXPECT_EQ(last, stream->length);
    // The stream was read as the socket took its bytes, not ahead of it.
    EXPECT_LE(stream->largestLead, ClientExchange::writeBound + 2 * stream->pieceSize);
}

TEST_F(HttpClientTest, CancelDuringASlowUploadEndsItAsCancelled) {
    // The server stops taking bytes, so the upload stalls part way and is certain to be unfinished
    // when the cancel comes.
    server.setMode(RawHttpsServer::Mode::stopReading);
    auto stream = std::make_shared<PatternStream>();
    stream->length = 64 * mebibyte;
    auto progress = std::make_shared<ProgressLog>();
    auto token = std::make_shared<CancelToken>();
    ClientRequest request = upload(stream);
    request.onProgress = recordInto(progress, stream);
    request.cancelToken = token;

    auto running = client(30s)->send(std::move(request));
    // Progress shows that the body has begun to go out; cancelling earlier could hit the
    // connecting stage instead.
    ASSERT_TRUE(testing::waitUntil([&] { return !progress->empty(); }));
    token->cancel();
    const RequestError error = failureOf(std::move(running));
    EXPECT_EQ(error.kind(), RequestError::Kind::cancelled);
    // A peer that takes nothing leaves the rest of the file unread.
    EXPECT_LT(stream->given, stream->length / 2);
    EXPECT_LE(stream->largestLead, ClientExchange::writeBound + 2 * stream->pieceSize);
}

TEST_F(HttpClientTest, SendingLongerThanTheTimeoutTimesOut) {
    server.setMode(RawHttpsServer::Mode::stopReading);
    auto stream = std::make_shared<PatternStream>();
    stream->length = 64 * mebibyte;
    // Without an answer limit, just the 300 ms timeout can end this request, which shows that it
    // still runs while the body is being sent.
    const RequestError error = failureOf(client(300ms, std::nullopt)->send(upload(stream)));
    EXPECT_EQ(error.kind(), RequestError::Kind::timeout);
}

TEST_F(HttpClientTest, AnEarlyAnswerEndsTheUploadWithThatAnswer) {
    // The answer arrives while most of the 64 MiB is still unsent, so the client has to read while
    // it writes and must report the 409 rather than a failed upload.
    server.setMode(RawHttpsServer::Mode::answerAfterHead);
    server.setAnswer(
        RawHttpsServer::answerText(409, "application/json", R"({"message":"No session"})"));
    auto stream = std::make_shared<PatternStream>();
    stream->length = 64 * mebibyte;
    const RequestError error = failureOf(client(30s)->send(upload(stream)));
    EXPECT_EQ(describeRequestError(error), QStringLiteral("[409] No session"));
}

TEST_F(HttpClientTest, AStreamThatBreaksItsLengthOrFailsEndsTheRequest) {
    // With pieces of 4000, the first stream gives 50000 bytes and then ends, halfway through its
    // stated length. The second hands out all 3000 bytes in its first piece, already past the
    // stated 1000.
    const struct {
        qint64 length;
        std::optional<qint64> actual;
        const char* message;
    } cases[] = {
        {100000, 50000, "The body ended after 50000 of 100000 bytes"},
        {1000, 3000, "The body is longer than its stated length of 1000 bytes"},
    };
    for (const auto& c : cases) {
        auto stream = std::make_shared<PatternStream>();
        stream->length = c.length;
        stream->actualLength = c.actual;
        stream->pieceSize = 4000;
        const RequestError error = failureOf(client()->send(upload(stream)));
        EXPECT_EQ(error.kind(), RequestError::Kind::other);
        EXPECT_EQ(describeRequestError(error), QLatin1String(c.message));
    }
    // Counted over both cases. The overlong body must not pass as a complete request made of its
    // first 1000 bytes.
    EXPECT_EQ(server.completeRequests(), 0);
}

// A separate function gives the callback its return type; a lambda that does nothing but throw
// would return void.
std::optional<QByteArray> unreadableFile() {
    throw std::runtime_error("Permission denied");
}

TEST_F(HttpClientTest, ABodyThatCannotBeReadFailsWithItsReason) {
    // The exception thrown by nextChunk must come back as a RequestError carrying its text, since
    // failureOf lets a plain runtime_error through.
    const RequestError error = failureOf(client()->send(ClientRequest{
        .method = "POST",
        .url = url(ApiRoute::upload),
        .peer = pinnedToServer(),
        .body = ByteStreamBody{.nextChunk = [] { return unreadableFile(); }, .length = 10},
    }));
    EXPECT_EQ(error.kind(), RequestError::Kind::other);
    EXPECT_EQ(describeRequestError(error), QStringLiteral("Permission denied"));
}

TEST_F(HttpClientTest, ManyRequestsRunAtOnceOnOneClient) {
    const auto shared = client();
    std::vector<QCoro::Task<ClientResponse>> running;
    // All twelve are started before the first is waited for. They share one event loop, so waiting
    // for one also moves the others along.
    for (int i = 0; i < 12; ++i)
        running.push_back(shared->send(ClientRequest{
            .method = "POST",
            .url = url(ApiRoute::hello),
            .peer = pinnedToServer(),
            .body = Json{{"n", i}},
        }));
    for (auto& request : running) EXPECT_EQ(blockingWait(std::move(request)).status, 200);
    EXPECT_EQ(server.completeRequests(), 12);
}

TEST_F(HttpClientTest, TheSharedClientsBothWorkAndOnlyTheShortOneLimitsTheAnswer) {
    const HttpClients clients = makeHttpClients(clientIdentity);
    EXPECT_EQ(clients.shortClient->timeout(), 2s);
    EXPECT_EQ(clients.shortClient->answerLimit(), std::optional(shortClientAnswerLimit));
    // 30 days in milliseconds: 30 * 86,400 * 1000. The value is beyond a signed 32-bit integer.
    EXPECT_EQ(clients.longClient->timeout(), std::chrono::milliseconds(2'592'000'000));
    EXPECT_EQ(clients.longClient->answerLimit(), std::nullopt);
    for (const auto& shared : {clients.shortClient, clients.longClient}) {
        EXPECT_EQ(blockingWait(shared->send(ClientRequest{
                                   .method = "GET",
                                   .url = url(ApiRoute::info),
                                   .peer = pinnedToServer(),
                               }))
                      .status,
                  200);
    }
}

TEST_F(HttpClientTest, UnusableRequestsFailWithoutConnecting) {
    // An empty security context leaves the client without a usable certificate and key; making the
    // client still succeeds, and the failure comes from send.
    const auto broken = createHttpClient(2s, StoredSecurityContext{});
    // Valid as it stands. Each case below changes a copy of it, so a failure can be traced to the
    // one thing that was changed.
    const ClientRequest fine{.method = "GET", .url = url(ApiRoute::info), .peer = pinnedToServer()};
    EXPECT_EQ(failureOf(broken->send(fine)).kind(), RequestError::Kind::other);

    // In turn: the wrong scheme, text that is no URL, and an https URL without a host.
    for (const QString& address :
         {QStringLiteral("http://127.0.0.1:1/korvit/quendrel/info"),
          QStringLiteral("not an address"), QStringLiteral("https:///x")}) {
        ClientRequest request = fine;
        request.url = address;
        EXPECT_EQ(failureOf(client()->send(request)).kind(), RequestError::Kind::other)
            << address.toStdString();
    }
    ClientRequest wrongLength = fine;
    wrongLength.method = "POST";
    wrongLength.body = Json::object();
    // The body {} is 2 bytes long, so a stated 99 contradicts it and the client refuses to send.
    wrongLength.headers = {{"Content-Length", "99"}};
    EXPECT_EQ(failureOf(client()->send(wrongLength)).kind(), RequestError::Kind::other);

    auto token = std::make_shared<CancelToken>();
    // Cancelled before send is called, so the request must end as cancelled without opening a
    // connection.
    token->cancel();
    ClientRequest cancelled = fine;
    cancelled.cancelToken = token;
    EXPECT_EQ(failureOf(client()->send(cancelled)).kind(), RequestError::Kind::cancelled);
    // Checked once at the end for all cases, as the count would keep a handshake started by an
    // earlier one.
    EXPECT_EQ(server.handshakesStarted(), 0);
}

}  // namespace
}  // namespace quendrel
