// A client that opens a new connection for every request resumes its TLS
// session with a ticket, and the resumed connection shows the server the
// same certificate as the full handshake it came from: the handlers and the
// paired-device check judge it exactly as before. The client here is plain
// OpenSSL on a thread of its own, because Qt's socket does not tell whether
// a session was resumed and cannot be made to show a ticket without its
// secret.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDir>

#include <gtest/gtest.h>

#include <openssl/rand.h>
#include <openssl/ssl.h>

#include "core/security/security_context.h"
#include "core/security/session_tickets.h"
#include "core/util/blocking_wait.h"
#include "net/http/json_response.h"
#include "net/server/https_server.h"
#include "support/raw_https_client.h"

namespace quendrel {
namespace {

using namespace std::chrono_literals;
using testing::runUntil;

const StoredSecurityContext& serverIdentity() {
    static const StoredSecurityContext identity = createSecurityContext();
    return identity;
}
const StoredSecurityContext& pairedIdentity() {
    static const StoredSecurityContext identity = createSecurityContext();
    return identity;
}
const StoredSecurityContext& strangerIdentity() {
    static const StoredSecurityContext identity = createSecurityContext();
    return identity;
}

// Answers with the fingerprint of the certificate the connection showed.
QCoro::Task<HttpAnswer> whoAmI(std::shared_ptr<HttpRequest> request) {
    co_return plainResponse(200, request->peerFingerprint.value_or(QStringLiteral("-")).toUtf8());
}

struct SessionFree {
    void operator()(SSL_SESSION* session) const { SSL_SESSION_free(session); }
};
using Session = std::shared_ptr<SSL_SESSION>;

struct Visit {
    bool answered = false;
    bool resumed = false;
    std::string body;
    // What the client may resume next time.
    Session session;
};

// One request on a connection of its own, as a client without keep-alive
// sends it: blocking OpenSSL, to be run off the event loop.
Visit visit(quint16 port, int tlsVersion, const StoredSecurityContext* identity,
            const Session& resume) {
    Visit result;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                              SSL_CTX_free);
    SSL_CTX_set_min_proto_version(context.get(), tlsVersion);
    SSL_CTX_set_max_proto_version(context.get(), tlsVersion);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
    if (identity) {
        const QByteArray certificate = QByteArray::fromBase64(identity->certificate.toLatin1());
        const QByteArray key = QByteArray::fromBase64(identity->privateKey.toLatin1());
        SSL_CTX_use_certificate_ASN1(context.get(), int(certificate.size()),
                                     reinterpret_cast<const unsigned char*>(certificate.data()));
        SSL_CTX_use_PrivateKey_ASN1(EVP_PKEY_RSA, context.get(),
                                    reinterpret_cast<const unsigned char*>(key.data()),
                                    long(key.size()));
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return result;
    }
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
    SSL_set_fd(ssl.get(), fd);
    if (resume) SSL_set_session(ssl.get(), resume.get());
    if (SSL_connect(ssl.get()) == 1) {
        result.resumed = SSL_session_reused(ssl.get()) == 1;
        const std::string request =
            "GET /whoami HTTP/1.1\r\nhost: 127.0.0.1\r\nconnection: close\r\n\r\n";
        SSL_write(ssl.get(), request.data(), int(request.size()));
        std::string answer;
        char buffer[4096];
        for (int got; (got = SSL_read(ssl.get(), buffer, sizeof buffer)) > 0;)
            answer.append(buffer, size_t(got));
        const size_t end = answer.find("\r\n\r\n");
        result.answered = answer.rfind("HTTP/1.1 200", 0) == 0 && end != std::string::npos;
        if (result.answered) result.body = answer.substr(end + 4);
        // The tickets of TLS 1.3 come after the handshake: the session is
        // complete once the answer was read.
        result.session = Session(SSL_get1_session(ssl.get()), SessionFree{});
        SSL_shutdown(ssl.get());
    }
    ::close(fd);
    return result;
}

struct Protocol {
    const char* name;
    int version;
};
const Protocol protocols[] = {{"TLS 1.2", TLS1_2_VERSION}, {"TLS 1.3", TLS1_3_VERSION}};

class SessionResumptionTest : public ::testing::Test {
protected:
    SessionResumptionTest() { router.add("GET", QStringLiteral("/whoami"), whoAmI); }

    std::unique_ptr<HttpsServer> startServer() {
        auto made = std::make_unique<HttpsServer>(router, serverIdentity());
        blockingWait(made->listen(QHostAddress::LocalHost, 0));
        made->setPairedCheck([this](const QString& fingerprint) {
            checked.push_back(fingerprint);
            return fingerprint == pairedIdentity().certificateHash;
        });
        return made;
    }

    // Runs the server's loop while the client visits it.
    Visit visitFromThread(const HttpsServer& server, int tlsVersion,
                          const StoredSecurityContext* identity, const Session& resume = {}) {
        std::future<Visit> visiting =
            std::async(std::launch::async, visit, server.port(), tlsVersion, identity, resume);
        runUntil([&] { return visiting.wait_for(0s) == std::future_status::ready; }, 30000);
        return visiting.get();
    }

    static std::string fingerprintOf(const StoredSecurityContext& identity) {
        return identity.certificateHash.toStdString();
    }

    Router router;
    // Every fingerprint the server asked about, in order.
    std::vector<QString> checked;
};

TEST_F(SessionResumptionTest, ConnectionsPerRequestResumeAndShowTheFirstHandshakesCertificate) {
    const auto server = startServer();
    for (const Protocol& protocol : protocols) {
        SCOPED_TRACE(protocol.name);
        checked.clear();
        Visit first = visitFromThread(*server, protocol.version, &pairedIdentity());
        ASSERT_TRUE(first.answered);
        EXPECT_FALSE(first.resumed);
        EXPECT_EQ(first.body, fingerprintOf(pairedIdentity()));
        Session session = first.session;
        constexpr int requests = 30;
        int resumed = 0;
        int asPaired = 0;
        for (int i = 0; i < requests; ++i) {
            const Visit next =
                visitFromThread(*server, protocol.version, &pairedIdentity(), session);
            resumed += next.resumed ? 1 : 0;
            asPaired += next.answered && next.body == fingerprintOf(pairedIdentity()) ? 1 : 0;
            if (next.session) session = next.session;
        }
        EXPECT_EQ(resumed, requests);
        EXPECT_EQ(asPaired, requests);
        // The paired-device check saw the device's certificate every time.
        EXPECT_EQ(checked, std::vector<QString>(requests + 1, pairedIdentity().certificateHash));
    }
}

// A resumed session is what its full handshake was: a stranger stays a
// stranger, and a client that showed no certificate shows none.
TEST_F(SessionResumptionTest, AResumedSessionKeepsTheIdentityItBeganWith) {
    const auto server = startServer();
    struct Case {
        const char* name;
        const StoredSecurityContext* identity;
        std::string shown;
    };
    const Case cases[] = {
        {"stranger", &strangerIdentity(), fingerprintOf(strangerIdentity())},
        {"no certificate", nullptr, "-"},
    };
    for (const Protocol& protocol : protocols) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(protocol.name) + ", " + c.name);
            const Visit first = visitFromThread(*server, protocol.version, c.identity);
            ASSERT_TRUE(first.answered);
            // Resumed with the paired device's certificate loaded: a
            // resumption sends none, and the session's stands.
            const Visit again =
                visitFromThread(*server, protocol.version, &pairedIdentity(), first.session);
            EXPECT_TRUE(again.resumed);
            EXPECT_EQ(again.body, c.shown);
        }
    }
}

// A ticket is worth nothing without the session's secret (an onlooker can
// read a TLS 1.2 ticket on the wire), and a ticket sealed by another server
// is not taken: that client gets a full handshake under its own certificate.
TEST_F(SessionResumptionTest, NoTicketLetsAnotherClientInAsThePairedDevice) {
    const auto server = startServer();
    const auto other = startServer();
    for (const Protocol& protocol : protocols) {
        SCOPED_TRACE(protocol.name);
        const Visit paired = visitFromThread(*server, protocol.version, &pairedIdentity());
        ASSERT_TRUE(paired.answered);
        ASSERT_TRUE(paired.session);

        // The ticket with a secret of the onlooker's own making.
        Session stolen(SSL_SESSION_dup(paired.session.get()), SessionFree{});
        unsigned char guess[48];
        RAND_bytes(guess, sizeof guess);
        size_t length = SSL_SESSION_get_master_key(paired.session.get(), nullptr, 0);
        SSL_SESSION_set1_master_key(stolen.get(), guess, length);
        const Visit onlooker =
            visitFromThread(*server, protocol.version, &strangerIdentity(), stolen);
        EXPECT_NE(onlooker.body, fingerprintOf(pairedIdentity()));
        EXPECT_FALSE(onlooker.answered && onlooker.resumed);

        // The paired device's own session, shown to a server that did not seal it.
        const Visit elsewhere =
            visitFromThread(*other, protocol.version, &strangerIdentity(), paired.session);
        ASSERT_TRUE(elsewhere.answered);
        EXPECT_FALSE(elsewhere.resumed);
        EXPECT_EQ(elsewhere.body, fingerprintOf(strangerIdentity()));
    }
}

// The server's writes are whole answers: none waits for the peer's
// acknowledgement of the one before (Nagle's algorithm), which with a
// delayed acknowledgement costs a connection per request 40 ms.
TEST(ServerSockets, AcceptedConnectionsSendWithoutDelay) {
    Router router;
    router.add("GET", QStringLiteral("/whoami"), whoAmI);
    HttpsServer server(router, serverIdentity());
    blockingWait(server.listen(QHostAddress::LocalHost, 0));
    testing::RawHttpsClient client;
    ASSERT_TRUE(client.connectTo(server.port()));
    const quint16 clientPort = client.socket().localPort();
    // The server's end of this connection, among this process's descriptors.
    std::optional<int> noDelay;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files)) {
        const int fd = name.toInt();
        sockaddr_in local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != server.port() ||
            ntohs(peer.sin_port) != clientPort)
            continue;
        int value = 0;
        socklen_t length = sizeof value;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0) noDelay = value != 0;
    }
    ASSERT_TRUE(noDelay.has_value());
    EXPECT_TRUE(*noDelay);
}

}  // namespace
}  // namespace quendrel
