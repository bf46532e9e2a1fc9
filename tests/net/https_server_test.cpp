/*
 * Runs a real HttpsServer on the loopback address and sends it hand-written HTTP bytes, checking
 * status, headers, body and whether the connection survives. Small coroutine handlers are
 * registered on a router by the fixture; some report back in the answer itself, others through
 * probe structs that the fixture owns and the tests poll. A test may set limits, then calls
 * start(), and only then can connect() or ask() find a port. The stop tests run each scenario
 * twice, once with the server closed and once with it destroyed, while handlers are still
 * suspended.
 */
#include "net/server/https_server.h"

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QTcpSocket>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <nlohmann/json.hpp>

#include "core/security/security_context.h"
#include "core/util/blocking_wait.h"
#include "net/http/json_response.h"
#include "support/event_loop.h"
#include "support/gate.h"
#include "support/raw_https_client.h"

namespace quendrel {
namespace {

using namespace std::chrono_literals;
using testing::RawAnswer;
using testing::RawHttpsClient;
using testing::runUntil;
using Json = nlohmann::ordered_json;

// Built on first use and then shared by the whole process, so tests that need a changed identity
// must copy it first.
const StoredSecurityContext& serverIdentity() {
    static const StoredSecurityContext identity = createSecurityContext();
    return identity;
}

const StoredSecurityContext& clientIdentity() {
    static const StoredSecurityContext identity = createSecurityContext();
    return identity;
}

// The false argument turns exceptions off: malformed text gives a discarded value instead of a
// throw.
Json parse(const QByteArray& body) {
    return Json::parse(body.toStdString(), nullptr, false);
}

// Mixing in higher bits of the offset keeps the pattern from simply repeating every 256 bytes, so
// a lost or doubled block of that size shows up. Offset 0 gives 0, while offset 256 gives (256 ^
// 1) & 0xff = 1.
char patternByte(qint64 offset) {
    return char((offset ^ (offset >> 8) ^ (offset >> 17)) & 0xff);
}

// The offset counts from the start of the body, so a receiver can check any piece with
// patternByte() alone, however the bytes were split on the way.
void fillPattern(qint64 offset, char* data, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i) data[i] = patternByte(offset + i);
}

// --- handlers ---------------------------------------------------------------

QCoro::Task<HttpAnswer> describe(std::shared_ptr<HttpRequest> request) {
    // An array of pairs keeps the order and repeated keys of the query; a JSON object would merge
    // two values of the same key.
    Json query = Json::array();
    for (const auto& [key, value] : request->query)
        query.push_back(Json::array({key.toStdString(), value.toStdString()}));
    Json json{{"method", request->method.toStdString()},
              {"path", request->path.toStdString()},
              {"query", query},
              {"remoteIp", request->remoteIp.toStdString()},
              {"peerFingerprint", nullptr},
              {"contentLength", nullptr}};
    // Absent values stay null in the answer, which lets a test tell "not given" from an empty
    // string or a zero.
    if (request->peerFingerprint) json["peerFingerprint"] = request->peerFingerprint->toStdString();
    if (request->contentLength) json["contentLength"] = *request->contentLength;
    co_return jsonResponse(200, std::nullopt, json);
}

QCoro::Task<HttpAnswer> info(std::shared_ptr<HttpRequest>) {
    co_return jsonResponse(200, std::nullopt, Json{{"alias", "Desk"}, {"port", 49284}});
}

// Any RequestBodyError becomes a 413 here, not just a body over maxBytes. That is why broken chunk
// framing sent to /echo is also expected to give 413.
QCoro::Task<HttpAnswer> echo(std::shared_ptr<HttpRequest> request, qint64 maxBytes) {
    try {
        const QByteArray body = co_await request->readBody(maxBytes);
        co_return plainResponse(200, body);
    } catch (const RequestBodyError& e) {
        co_return plainResponse(413, e.what());
    }
}

// Answers without touching the request, which leaves the server to deal with whatever body is
// still on its way.
QCoro::Task<HttpAnswer> ignoreBody(std::shared_ptr<HttpRequest>) {
    co_return jsonResponse(409, QStringLiteral("Not now"));
}

QCoro::Task<HttpAnswer> fail(std::shared_ptr<HttpRequest>) {
    throw std::runtime_error("handler broke");
    // Never reached, but a co_return is what makes this function a coroutine. Without it the
    // exception would leave the call itself instead of being stored in the task and thrown at the
    // await.
    co_return jsonResponse(200);
}

// What a handler that reads a body piece by piece saw.
struct BodyProbe {
    qint64 received = 0;
    int pieces = 0;
    qsizetype largestPiece = 0;
    qint64 mostBuffered = 0;
    bool patternHeld = true;
    // True only while a readChunk() is outstanding, so a test can stop the server exactly during a
    // read.
    bool waiting = false;
    // Set last, after either the end of the body or an error, so the other fields are final once
    // it is true.
    bool done = false;
    std::optional<QString> error;
    // Optional; used to sample bufferedBytes(). It must be cleared before the server is destroyed.
    const HttpsServer* server = nullptr;
    // Delay after each piece; zero means no delay at all.
    std::chrono::milliseconds pause{0};
};

// Keeps a plain pointer to the probe across suspensions, so the probe must outlive the handler.
// The request is held by value in the coroutine frame and stays alive as long as the handler does.
QCoro::Task<HttpAnswer> readPieces(std::shared_ptr<HttpRequest> request, BodyProbe* probe) {
    try {
        for (;;) {
            probe->waiting = true;
            std::optional<QByteArray> piece = co_await request->readChunk();
            probe->waiting = false;
            // An empty optional marks the regular end of the body; a body that breaks off arrives
            // as an exception instead.
            if (!piece) break;
            // received is still the offset of this piece's first byte, so it may only be advanced
            // after the check. With 1000 bytes received, a piece of 24 is compared with offsets
            // 1000 to 1023. The loop stops at the first mismatch, and patternHeld then stays false
            // for later pieces.
            for (qsizetype i = 0; i < piece->size() && probe->patternHeld; ++i)
                probe->patternHeld = piece->at(i) == patternByte(probe->received + i);
            probe->received += piece->size();
            ++probe->pieces;
            probe->largestPiece = std::max(probe->largestPiece, piece->size());
            if (probe->server)
                probe->mostBuffered = std::max(probe->mostBuffered, probe->server->bufferedBytes());
            // A slow disk: the sender has time to run ahead, if it may.
            if (probe->pause > 0ms) co_await QCoro::sleepFor(probe->pause);
        }
    } catch (const RequestBodyError& e) {
        // The throw skips the reset after the await, so it is repeated here.
        probe->waiting = false;
        probe->error = QString::fromUtf8(e.what());
    }
    // Reached after an error too: the handler then still returns a 200, and only probe->error
    // tells the two outcomes apart.
    probe->done = true;
    co_return jsonResponse(200, QString::number(probe->received));
}

// Waits for the test before it touches the request again.
struct GateProbe {
    testing::Gate gate;
    bool entered = false;
    bool done = false;
    std::optional<QString> error;
};

// Suspends on something the server knows nothing about, so the server can be stopped meanwhile.
// The piece read afterwards is dropped; what counts is whether the read throws.
QCoro::Task<HttpAnswer> waitAtGate(std::shared_ptr<HttpRequest> request, GateProbe* probe) {
    probe->entered = true;
    co_await probe->gate;
    try {
        co_await request->readChunk();
    } catch (const RequestBodyError& e) {
        probe->error = QString::fromUtf8(e.what());
    }
    probe->done = true;
    co_return jsonResponse(200);
}

// --- fixture ----------------------------------------------------------------

class HttpsServerTest : public ::testing::Test {
protected:
    HttpsServerTest() {
        // GET and POST are registered but PUT is not, which the 404 case for a known path relies
        // on. No HEAD route is added anywhere: HEAD has to be served from the GET route.
        router.add("GET", QStringLiteral("/describe"), describe);
        router.add("POST", QStringLiteral("/describe"), describe);
        router.add("GET", QStringLiteral("/info"), info);
        router.add("GET", QStringLiteral("/fail"), fail);
        // The limit of 4096 lies between the 1000 and 5000 byte bodies of the size tests.
        router.add("POST", QStringLiteral("/echo"), [](std::shared_ptr<HttpRequest> request) {
            return echo(std::move(request), 4096);
        });
        router.add("POST", QStringLiteral("/ignore"), ignoreBody);
        // The lambda is not a coroutine itself; it only passes a pointer on to one. Its capture is
        // therefore not needed once the handler suspends, though the fixture still is.
        router.add("POST", QStringLiteral("/pieces"), [this](std::shared_ptr<HttpRequest> request) {
            return readPieces(std::move(request), &pieces);
        });
        router.add("POST", QStringLiteral("/gate"), [this](std::shared_ptr<HttpRequest> request) {
            return waitAtGate(std::move(request), &gated);
        });
    }

    void start(ConnectionLimits limits = {}) {
        server = std::make_unique<HttpsServer>(router, serverIdentity(), limits);
        // Port 0 lets the system choose a free port, so tests running side by side do not collide.
        // The actual number is read back through port().
        blockingWait(server->listen(QHostAddress::LocalHost, 0));
        ASSERT_NE(server->port(), 0);
        pieces.server = server.get();
    }

    // Without an identity the client presents no certificate. The check is an EXPECT because
    // ASSERT macros can only be used in functions returning void.
    std::unique_ptr<RawHttpsClient> connect(
        std::optional<StoredSecurityContext> identity = std::nullopt) {
        auto client = std::make_unique<RawHttpsClient>(std::move(identity));
        EXPECT_TRUE(client->connectTo(server->port()));
        return client;
    }

    // One request on a fresh connection, which ends when the client goes out of scope. toHead has
    // to be set for a HEAD request, whose answer may announce a length that no body follows.
    std::optional<RawAnswer> ask(const QByteArray& bytes, bool toHead = false) {
        auto client = connect();
        client->send(bytes);
        return client->readAnswer(toHead);
    }

    Router router;
    BodyProbe pieces;
    GateProbe gated;
    // Declared last and so destroyed first, while the router and the probes that handlers point to
    // still exist.
    std::unique_ptr<HttpsServer> server;
};

// --- routing and answers ----------------------------------------------------

struct RouteCase {
    const char* method;
    const char* target;
    int status;
    const char* contentType;
    const char* body;  // null: not checked
};

TEST_F(HttpsServerTest, AnswersByMethodAndExactPath) {
    start();
    // The query is not part of the match, but a trailing slash and letter case are. A known path
    // with the wrong method is a 404, not a 405. The text of the exception thrown by /fail must
    // not appear in the answer.
    const std::vector<RouteCase> cases = {
        {"GET", "/describe", 200, "application/json", nullptr},
        {"GET", "/describe?x=1", 200, "application/json", nullptr},
        {"PUT", "/describe", 404, "text/plain; charset=utf-8", "Route not found"},
        {"GET", "/nowhere", 404, "text/plain; charset=utf-8", "Route not found"},
        {"GET", "/describe/", 404, "text/plain; charset=utf-8", "Route not found"},
        {"GET", "/DESCRIBE", 404, "text/plain; charset=utf-8", "Route not found"},
        {"HEAD", "/nowhere", 404, "text/plain; charset=utf-8", ""},
        {"GET", "/fail", 500, "text/plain; charset=utf-8", "Internal Server Error"},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        const bool head = QByteArray(c.method) == "HEAD";
        const auto answer = ask(RawHttpsClient::request(c.method, c.target), head);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->header("content-type"), QByteArray(c.contentType));
        // Null skips the check, whereas the empty string of the HEAD case demands an empty body.
        if (c.body) {
            EXPECT_EQ(answer->body, QByteArray(c.body));
        }
    }
}

TEST_F(HttpsServerTest, HeadAnswersLikeGetWithoutTheBody) {
    start();
    auto client = connect();
    client->send(RawHttpsClient::request("GET", "/info"));
    const auto get = client->readAnswer();
    client->send(RawHttpsClient::request("HEAD", "/info"));
    const auto head = client->readAnswer(true);
    ASSERT_TRUE(get && head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->header("content-type"), get->header("content-type"));
    // The length is that of the body a GET would have had, although nothing is sent here.
    EXPECT_EQ(head->header("content-length"), get->header("content-length"));
    EXPECT_TRUE(head->body.isEmpty());
    // No stray body bytes: the next answer on the connection starts clean.
    client->send(RawHttpsClient::request("GET", "/info"));
    const auto after = client->readAnswer();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    EXPECT_TRUE(client->unread().isEmpty());
}

TEST_F(HttpsServerTest, HandlerSeesTheRequestAsSent) {
    start();
    const auto get = ask(RawHttpsClient::request(
        "GET", "/describe?deviceId=ab%20c&announce&x=1+2&&x=%C3%A9&empty="));
    ASSERT_TRUE(get);
    const Json json = parse(get->body);
    EXPECT_EQ(json["method"], "GET");
    EXPECT_EQ(json["path"], "/describe");
    // Both %20 and + become a space, a key without "=" gets an empty value, the gap between two
    // "&" yields no entry, and %C3%A9 is read as UTF-8. The two x entries stay separate and in
    // order.
    EXPECT_EQ(json["query"], Json::parse(R"([["deviceId","ab c"],["announce",""],["x","1 2"],
                                             ["x","é"],["empty",""]])"));
    EXPECT_EQ(json["remoteIp"], "127.0.0.1");
    EXPECT_TRUE(json["contentLength"].is_null());

    const auto post = ask(RawHttpsClient::request("POST", "/describe", "12345"));
    ASSERT_TRUE(post);
    EXPECT_EQ(parse(post->body)["method"], "POST");
    EXPECT_EQ(parse(post->body)["contentLength"], 5);
}

TEST_F(HttpsServerTest, PeerFingerprintIsThatOfThePresentedCertificate) {
    start();
    {
        auto client = connect(clientIdentity());
        client->send(RawHttpsClient::request("GET", "/describe"));
        const auto answer = client->readAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(parse(answer->body)["peerFingerprint"],
                  clientIdentity().certificateHash.toStdString());
    }
    {
        auto client = connect();
        client->send(RawHttpsClient::request("GET", "/describe"));
        const auto answer = client->readAnswer();
        ASSERT_TRUE(answer);
        EXPECT_TRUE(parse(answer->body)["peerFingerprint"].is_null());
    }
}

// --- one connection, many requests ------------------------------------------

TEST_F(HttpsServerTest, KeepsTheConnectionForRequestAfterRequest) {
    start();
    auto client = connect();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        client->send(RawHttpsClient::request("POST", "/echo", "request " + QByteArray::number(i)));
        const auto answer = client->readAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, "request " + QByteArray::number(i));
        // Staying open is the HTTP/1.1 default, so no connection header is expected until the
        // client asks for a close.
        EXPECT_FALSE(answer->header("connection"));
        // Still one after each round: the requests share a connection rather than each opening
        // another.
        EXPECT_EQ(server->connectionCount(), 1);
    }
    EXPECT_FALSE(client->isClosed());

    client->send(RawHttpsClient::request("GET", "/describe", {}, {{"Connection", "close"}}));
    const auto last = client->readAnswer();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->status, 200);
    EXPECT_EQ(last->header("connection"), QByteArray("close"));
    EXPECT_TRUE(client->waitForClosed());
}

TEST_F(HttpsServerTest, AnswersPipelinedRequestsInTurn) {
    start();
    auto client = connect();
    // The first body is left unread by its handler: it must not be taken
    // for the next request.
    client->send(RawHttpsClient::request("POST", "/ignore", "GET /describe HTTP/1.1\r\n\r\n") +
                 RawHttpsClient::request("GET", "/describe?n=2") +
                 RawHttpsClient::request("POST", "/echo", "third"));
    const auto first = client->readAnswer();
    const auto second = client->readAnswer();
    const auto third = client->readAnswer();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->status, 409);
    EXPECT_EQ(parse(second->body)["query"], Json::parse(R"([["n","2"]])"));
    EXPECT_EQ(third->body, "third");
    EXPECT_FALSE(client->isClosed());
}

TEST_F(HttpsServerTest, ClosesAfterAnsweringWhenALongBodyIsLeftUnread) {
    start();
    auto client = connect();
    // Announces 64 MiB, of which only 8 MiB follow. The server must answer without waiting for the
    // rest and then close, unlike the short unread body above, after which the connection stays
    // usable.
    client->send("POST /ignore HTTP/1.1\r\ncontent-length: 67108864\r\n\r\n");
    client->stream(8 * 1024 * 1024, fillPattern);
    const auto answer = client->readAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 409);
    EXPECT_EQ(answer->header("connection"), QByteArray("close"));
    EXPECT_TRUE(client->waitForClosed());
}

// --- bodies -----------------------------------------------------------------

TEST_F(HttpsServerTest, StreamsALargeBodyInBoundedPieces) {
    ConnectionLimits limits;
    start(limits);
    // Set before the request is sent. Each piece then costs the handler at least a millisecond,
    // which also explains the long time allowed for the answer.
    pieces.pause = 1ms;
    constexpr qint64 total = 64 * 1024 * 1024;
    auto client = connect();
    client->send("POST /pieces HTTP/1.1\r\ncontent-length: " + QByteArray::number(total) +
                 "\r\n\r\n");
    client->stream(total, fillPattern);
    const auto answer = client->readAnswer(false, 120'000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(pieces.received, total);
    EXPECT_TRUE(pieces.patternHeld);
    EXPECT_FALSE(pieces.error);
    // More than one piece shows that the body was streamed and not collected first.
    EXPECT_GT(pieces.pieces, 1);
    EXPECT_LE(pieces.largestPiece, limits.maxPieceBytes);
    // Never more than a piece ahead plus what the socket may hold, however
    // far the sender would run ahead.
    EXPECT_LE(pieces.mostBuffered, limits.maxPieceBytes * 2 + limits.socketReadBufferBytes * 2);
    EXPECT_EQ(client->socket().state(), QAbstractSocket::ConnectedState);
}

TEST_F(HttpsServerTest, BodyCutShortFailsTheRead) {
    start();
    auto client = connect();
    client->send("POST /pieces HTTP/1.1\r\ncontent-length: 100000\r\n\r\n");
    client->stream(1000, fillPattern);
    // Waits until the handler has all 1000 bytes, so the disconnect can only affect the read after
    // them. Checking done as well ends the wait early if the handler gives up too soon.
    ASSERT_TRUE(runUntil([&] { return pieces.received == 1000 || pieces.done; }));
    client->socket().disconnectFromHost();
    ASSERT_TRUE(runUntil([&] { return pieces.done; }));
    EXPECT_EQ(pieces.received, 1000);
    EXPECT_TRUE(pieces.patternHeld);
    EXPECT_TRUE(pieces.error);
}

struct BodyCase {
    const char* name;
    QByteArray request;
    int status;
    QByteArray body;  // for 200
};

TEST_F(HttpsServerTest, ReadsWholeBodiesUpToTheLimit) {
    start();
    const QByteArray small(1000, 's');
    const QByteArray large(5000, 'l');
    // Encodes a body in chunks of 700 bytes with sizes in hex: 1000 bytes become chunks of 2bc and
    // 12c, followed by the zero chunk. With 5000 bytes no total is announced, so the limit of 4096
    // is first passed within the sixth chunk, at 4200.
    const auto chunked = [](const QByteArray& body) {
        QByteArray bytes = "POST /echo HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n";
        for (qsizetype at = 0; at < body.size(); at += 700) {
            const QByteArray part = body.mid(at, 700);
            bytes += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
        }
        return bytes + "0\r\n\r\n";
    };
    // A POST with neither a length nor chunked encoding has an empty body, so it succeeds at once
    // instead of waiting for bytes.
    const std::vector<BodyCase> cases = {
        {"within the limit", RawHttpsClient::request("POST", "/echo", small), 200, small},
        {"beyond the limit", RawHttpsClient::request("POST", "/echo", large), 413, {}},
        {"chunked within", chunked(small), 200, small},
        {"chunked beyond", chunked(large), 413, {}},
        {"without a length", "POST /echo HTTP/1.1\r\n\r\n", 200, {}},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = ask(c.request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(answer->body, c.body);
        }
    }
}

// The parser is given each byte once: a part that ends inside a chunk's
// framing waits in the connection until the bytes after it arrive.
TEST_F(HttpsServerTest, ReadsChunkedBodiesWhoseFramingArrivesInParts) {
    start();
    const QByteArray head = "POST /echo HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n";
    // In each case first and rest join up to one complete chunked body; only the place of the cut
    // differs.
    const struct {
        const char* name;
        QByteArray first;
        QByteArray rest;
        QByteArray body;
    } cases[] = {
        {"empty body, end of trailer later", "0\r\n", "\r\n", ""},
        {"trailer field later", "0\r\n", "x-sum: 1\r\n\r\n", ""},
        {"last chunk later", "3\r\nabc\r\n", "0\r\n\r\n", "abc"},
        {"inside a chunk header", "3\r", "\nabc\r\n0\r\n\r\n", "abc"},
        {"inside a chunk", "3\r\nab", "c\r\n0\r\n\r\n", "abc"},
        {"after the last chunk's size", "3\r\nabc\r\n0\r\n", "\r\n", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = connect();
        client->send(head + c.first);
        // Long enough for the server to take the first part on its own.
        testing::spin(100);
        // Sent separately, so the answer depends on the server resuming in the middle of the
        // framing.
        client->send(c.rest);
        const auto answer = client->readAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->body, c.body);
    }
}

TEST_F(HttpsServerTest, SendsContinueOnlyWhenTheHandlerReadsTheBody) {
    start();
    {
        auto client = connect();
        client->send("POST /echo HTTP/1.1\r\ncontent-length: 5\r\nexpect: 100-continue\r\n\r\n");
        // The body is held back until the 100 arrives. A server that waited for the body first
        // would leave both sides waiting.
        const auto interim = client->readAnswer();
        ASSERT_TRUE(interim);
        EXPECT_EQ(interim->status, 100);
        client->send("hello");
        const auto answer = client->readAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, "hello");
        EXPECT_FALSE(answer->header("connection"));
    }
    {
        auto client = connect();
        client->send("POST /ignore HTTP/1.1\r\ncontent-length: 5\r\nexpect: 100-continue\r\n\r\n");
        // The first answer is already the final one: a handler that never reads must not trigger a
        // 100.
        const auto answer = client->readAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 409);
        // The client may never send a body it was not asked for.
        EXPECT_EQ(answer->header("connection"), QByteArray("close"));
        EXPECT_TRUE(client->waitForClosed());
    }
}

// --- refusals and time limits -----------------------------------------------

TEST_F(HttpsServerTest, RefusesMalformedRequestsAndCloses) {
    start();
    // Covers a bad request line, target, version and length, then lengths that contradict each
    // other or the chunked encoding. The 413 comes from the echo handler, since the bad chunk size
    // is only met while reading the body. The 20000-byte header field gets a 431.
    const std::vector<std::pair<QByteArray, int>> cases = {
        {"nonsense\r\n\r\n", 400},
        {"GET /describe HTTP/1.1\r\ncontent-length: many\r\n\r\n", 400},
        {"GET describe HTTP/1.1\r\n\r\n", 400},
        {"GET /describe HTTP/2.0\r\n\r\n", 400},
        {"POST /echo HTTP/1.1\r\ncontent-length: 3\r\ncontent-length: 4\r\n\r\nabcd", 400},
        {"POST /echo HTTP/1.1\r\ncontent-length: 3\r\ntransfer-encoding: chunked\r\n\r\n"
         "3\r\nabc\r\n0\r\n\r\n",
         400},
        {"POST /echo HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\nzz\r\n", 413},
        {"GET /describe HTTP/1.1\r\nx-long: " + QByteArray(20000, 'x') + "\r\n\r\n", 431},
    };
    for (const auto& [bytes, status] : cases) {
        SCOPED_TRACE(bytes.left(40).toStdString());
        auto client = connect();
        client->send(bytes);
        const auto answer = client->readAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, status);
        // With the framing in doubt there is no reliable place where a next request would begin,
        // so the connection cannot be reused.
        EXPECT_EQ(answer->header("connection"), QByteArray("close"));
        EXPECT_TRUE(client->waitForClosed());
    }
}

TEST_F(HttpsServerTest, ClosesConnectionsThatSendNoRequestInTime) {
    // Short enough to keep the test quick, long enough that a loaded machine
    // (a sanitizer build beside other builds) still completes the handshakes and
    // the one request in time.
    ConnectionLimits limits;
    limits.headerTimeout = 1s;
    limits.handshakeTimeout = 2s;
    start(limits);

    // Four ways to stall: silent after the handshake, stopped in the middle of the headers, silent
    // after one served request, and a TCP connection that never begins TLS. The last is the case
    // for handshakeTimeout.
    auto idle = connect();
    auto partial = connect();
    partial->send("GET /describe HTTP/1.1\r\nhost: 127.0.0.1\r\n");
    auto kept = connect();
    kept->send(RawHttpsClient::request("GET", "/describe"));
    ASSERT_TRUE(kept->readAnswer());
    QTcpSocket plain;
    plain.connectToHost(QHostAddress::LocalHost, server->port());

    EXPECT_TRUE(idle->waitForClosed());
    EXPECT_TRUE(partial->waitForClosed());
    // A request that never became complete is dropped without any answer.
    EXPECT_TRUE(partial->unread().isEmpty());
    EXPECT_TRUE(kept->waitForClosed());
    EXPECT_TRUE(runUntil([&] { return plain.state() == QAbstractSocket::UnconnectedState; }));
}

// --- stopping ----------------------------------------------------------------

enum class Stop { close, destroy };

// Found by GoogleTest through the namespace of Stop, so it must stay beside the enum. It makes
// failure messages show a readable parameter.
void PrintTo(Stop stop, std::ostream* out) {
    *out << (stop == Stop::close ? "close()" : "destruction");
}

class HttpsServerStopTest : public HttpsServerTest, public ::testing::WithParamInterface<Stop> {
protected:
    // After close() the object remains and reports port 0. After destruction server is null, so a
    // test must read the port and open its connections beforehand.
    void stop() {
        if (GetParam() == Stop::close) {
            server->close();
            EXPECT_EQ(server->port(), 0);
        } else {
            // Cleared first, as readPieces() would otherwise be left with a pointer to a destroyed
            // server.
            pieces.server = nullptr;
            server.reset();
        }
    }
};

TEST_P(HttpsServerStopTest, FailsAReadThatWaitsForTheBody) {
    start();
    auto client = connect();
    client->send("POST /pieces HTTP/1.1\r\ncontent-length: 100000\r\n\r\n");
    client->stream(1000, fillPattern);
    // Both conditions together mean the handler has used up what was sent and is suspended in the
    // next read.
    ASSERT_TRUE(runUntil([&] { return pieces.received == 1000 && pieces.waiting; }));
    stop();
    // From the event loop, not from inside the call.
    EXPECT_FALSE(pieces.done);
    ASSERT_TRUE(runUntil([&] { return pieces.done; }));
    EXPECT_TRUE(pieces.error);
    EXPECT_TRUE(client->waitForClosed());
    // The handler does return an answer after the error, but nothing of it may reach the client.
    EXPECT_TRUE(client->unread().isEmpty());
}

TEST_P(HttpsServerStopTest, AHandlerWaitingElsewhereResumesSafely) {
    start();
    auto client = connect();
    // Four of the ten announced bytes are sent, so the body is incomplete when the server stops.
    client->send("POST /gate HTTP/1.1\r\ncontent-length: 10\r\n\r\n0123");
    // Connected at TCP level without ever starting TLS; stopping must drop such a connection too.
    QTcpSocket handshaking;
    handshaking.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(runUntil(
        [&] { return gated.entered && handshaking.state() == QAbstractSocket::ConnectedState; }));
    stop();
    EXPECT_TRUE(client->waitForClosed());
    EXPECT_TRUE(runUntil([&] { return handshaking.state() == QAbstractSocket::UnconnectedState; }));

    // Opened only after the stop, so the handler resumes with a request whose connection has
    // ended. Its read has to fail with a RequestBodyError rather than hang.
    gated.gate.open();
    ASSERT_TRUE(runUntil([&] { return gated.done; }));
    EXPECT_TRUE(gated.error);
    EXPECT_TRUE(client->unread().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stops, HttpsServerStopTest, ::testing::Values(Stop::close, Stop::destroy),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // text from PrintTo() with its parentheses would not do here.
                             return info.param == Stop::close ? "Close" : "Destroy";
                         });

// --- starting ----------------------------------------------------------------

TEST(HttpsServerStartTest, ReportsATakenPort) {
    // Stays alive and listening for the whole test, which keeps its port taken for the second
    // server.
    HttpsServer first(Router{}, serverIdentity());
    blockingWait(first.listen(QHostAddress::LocalHost, 0));
    HttpsServer second(Router{}, serverIdentity());
    try {
        blockingWait(second.listen(QHostAddress::LocalHost, first.port()));
        FAIL() << "listened on a taken port";
    } catch (const ServerError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Port " + std::to_string(first.port()) + " is already in use");
    }
    // A failed listen leaves the server reporting no port, the same as one that is closed.
    EXPECT_EQ(second.port(), 0);
}

TEST(HttpsServerStartTest, ReportsAnUnusableIdentity) {
    // A copy, so the identity shared by the other tests stays intact.
    StoredSecurityContext broken = serverIdentity();
    broken.privateKey = QStringLiteral("bm90IGEga2V5");
    HttpsServer server(Router{}, broken);
    // The key is rejected by listen(), not by the constructor, which has to succeed outside this
    // check.
    EXPECT_THROW(blockingWait(server.listen(QHostAddress::LocalHost, 0)), ServerError);
    EXPECT_EQ(server.port(), 0);
}

}  // namespace
}  // namespace quendrel
