#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "client/api_route.h"
#include "client/client_connection.h"
#include "client/http_client.h"
#include "net/discovery/discovery_node.h"
#include "server/https_server.h"
#include "support/raw_https_server.h"
#include "util/blocking_wait.h"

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

}  // namespace
}  // namespace quendrel
