#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/blocking_wait.h"
#include "net/client/api_route.h"
#include "net/client/client_connection.h"
#include "net/client/http_client.h"
#include "net/discovery/discovery_node.h"
#include "net/send/upload_body.h"
#include "net/server/https_server.h"
#include "support/raw_https_server.h"

namespace quendrel {
namespace {

using namespace std::chrono_literals;

ClientRequest infoRequest(int port, const QString& fingerprint,
                          std::shared_ptr<ClientConnection> connection) {
    return ClientRequest{
        .method = "GET",
        .url = buildUrlFor(ApiRoute::info, "127.0.0.1", port),
        .peer = PeerCheck::pinnedTo(fingerprint),
        .connection = std::move(connection),
    };
}

TEST(ClientConnection, RequestsThatShareItUseOneConnectionTheServerKeepsOpen) {
    testing::DiscoveryNode peer(1, "Peer");
    auto* server =
        dynamic_cast<HttpsServer*>(peer.container->serverProvider().value()->httpServer.get());
    ASSERT_TRUE(server);
    const auto client = createHttpClient(2s, testing::testIdentity(2), 5s);
    const auto shared = std::make_shared<ClientConnection>();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ClientResponse answer =
            blockingWait(client->send(infoRequest(peer.port(), peer.fingerprint(), shared)));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.peerFingerprint, peer.fingerprint());
        EXPECT_EQ(shared->opened(), 1);
        EXPECT_EQ(server->connectionCount(), 1);
    }
    // A certificate is judged on a shared connection too.
    try {
        blockingWait(client->send(infoRequest(peer.port(), "someone else", shared)));
        ADD_FAILURE() << "the request succeeded";
    } catch (const RequestError& e) {
        EXPECT_EQ(e.kind(), RequestError::Kind::connection);
    }
}

TEST(ClientConnection, AnAnswerThatClosesTheConnectionMakesTheNextRequestConnectAnew) {
    testing::RawHttpsServer server(testing::testIdentity(1));
    const auto client = createHttpClient(2s, testing::testIdentity(2), 5s);
    const auto shared = std::make_shared<ClientConnection>();
    const QString fingerprint = testing::testIdentity(1).certificateHash;
    for (int i = 1; i <= 2; ++i) {
        blockingWait(client->send(infoRequest(server.port(), fingerprint, shared)));
        EXPECT_EQ(shared->opened(), i);
    }
    ASSERT_EQ(server.connections().size(), 2u);
    // A request that shares asks for the connection to stay; one alone does not.
    EXPECT_FALSE(server.connections()[0]->head.toLower().contains("connection: close"));
    blockingWait(client->send(infoRequest(server.port(), fingerprint, nullptr)));
    ASSERT_EQ(server.connections().size(), 3u);
    EXPECT_TRUE(server.connections()[2]->head.toLower().contains("connection: close"));
}

// An offer and two files, one after another on the shared connection, as a send session
// sends them; the status of each, or 0 for a failure with its text.
QCoro::Task<std::vector<std::pair<int, QString>>> sendSession(
    std::shared_ptr<const HttpClient> client, int port, QString fingerprint,
    std::shared_ptr<ClientConnection> shared) {
    std::vector<std::pair<int, QString>> outcomes;
    for (int i = 0; i < 3; ++i) {
        ClientRequest request{
            .method = "POST",
            .url = buildUrlFor(i == 0 ? ApiRoute::preUpload : ApiRoute::upload, "127.0.0.1", port),
            .peer = PeerCheck::pinnedTo(fingerprint),
            .connection = shared,
        };
        if (i == 0) {
            request.body = Json{{"offer", 1}};
        } else {
            request.body = UploadBody::fromBytes(QByteArray(1000 * i, char('a' + i)));
        }
        try {
            const ClientResponse answer = co_await client->send(std::move(request));
            outcomes.emplace_back(answer.status, QString());
        } catch (const RequestError& e) {
            outcomes.emplace_back(0, QString::fromUtf8(e.what()));
        }
    }
    co_return outcomes;
}

// A receiver that closes the connection after every answer without saying so: the next
// request finds the kept connection dead before any of its answer came, and goes once more
// on a new one.
TEST(ClientConnection, ARequestOnAConnectionClosedUnannouncedIsSentAgainOnANewOne) {
    testing::RawHttpsServer server(testing::testIdentity(1));
    server.setAnswer(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
    const auto client = createHttpClient(2s, testing::testIdentity(2), 5s);
    const auto shared = std::make_shared<ClientConnection>();
    const auto outcomes = blockingWait(
        sendSession(client, server.port(), testing::testIdentity(1).certificateHash, shared));
    for (const auto& [status, error] : outcomes) EXPECT_EQ(status, 200) << error.toStdString();
    // Each request arrived whole once.
    EXPECT_EQ(server.completeRequests(), 3);
    std::vector<qint64> bodies;
    for (const auto& connection : server.connections()) {
        if (connection->requestComplete) bodies.push_back(connection->bodyBytes);
    }
    EXPECT_EQ(bodies, (std::vector<qint64>{11, 1000, 2000}));
}

// A receiver that reads a whole upload on the kept connection and then closes it without an
// answer may have acted on it (spent its token): the failure stands, and the upload is not
// sent a second time.
TEST(ClientConnection, ARequestThePeerReadWholeIsNotSentAgainWhenItClosesUnanswered) {
    testing::RawHttpsServer server(testing::testIdentity(1));
    server.setAnswer(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
    server.setKeepOpen(true);
    const auto client = createHttpClient(2s, testing::testIdentity(2), 5s);
    const auto shared = std::make_shared<ClientConnection>();
    const QString fingerprint = testing::testIdentity(1).certificateHash;
    blockingWait(client->send(infoRequest(server.port(), fingerprint, shared)));
    server.setMode(testing::RawHttpsServer::Mode::closeUnanswered);

    ClientRequest upload{
        .method = "POST",
        .url = buildUrlFor(ApiRoute::upload, "127.0.0.1", server.port()),
        .peer = PeerCheck::pinnedTo(fingerprint),
        .body = UploadBody::fromBytes(QByteArray(5000, 'u')),
        .connection = shared,
    };
    try {
        blockingWait(client->send(std::move(upload)));
        ADD_FAILURE() << "the upload succeeded";
    } catch (const RequestError& e) {
        EXPECT_EQ(e.kind(), RequestError::Kind::connection) << e.what();
    }
    EXPECT_EQ(shared->opened(), 1);
    EXPECT_EQ(server.completeRequests(), 2);
    EXPECT_EQ(server.connections().size(), 1u);
}

}  // namespace
}  // namespace quendrel
