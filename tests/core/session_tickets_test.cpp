// The sessions a server keeps for resumption: each is given back for one
// lifetime after it was kept, a TLS 1.3 one once only, at most the
// capacity of them are kept (the oldest goes first), and an id the server
// never gave finds nothing.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include "core/security/session_tickets.h"

namespace quendrel {
namespace {

using namespace std::chrono_literals;

SSL_SESSION* made(const std::string& id, int version) {
    SSL_SESSION* session = SSL_SESSION_new();
    SSL_SESSION_set1_id(session, reinterpret_cast<const unsigned char*>(id.data()),
                        unsigned(id.size()));
    SSL_SESSION_set_protocol_version(session, version);
    return session;
}

// Whether the store gives the session with this id now.
bool gives(SessionTickets& sessions, const std::string& id) {
    SSL_SESSION* found =
        sessions.take(reinterpret_cast<const unsigned char*>(id.data()), unsigned(id.size()));
    if (!found) return false;
    SSL_SESSION_free(found);
    return true;
}

TEST(SessionTicketStore, SessionsAreGivenForOneLifetimeAndTls13OnesOnce) {
    struct Step {
        const char* what;
        qint64 now;
        std::string id;
        bool given;
    };
    qint64 now = 0;
    SessionTickets sessions(
        QByteArray("certificate"), 60s, [&now] { return now; }, 3);
    sessions.keep(made("tls12-a", TLS1_2_VERSION));
    sessions.keep(made("tls13-a", TLS1_3_VERSION));
    const Step steps[] = {
        {"a TLS 1.2 session", 1, "tls12-a", true},
        {"the same again", 2, "tls12-a", true},
        {"a TLS 1.3 session", 3, "tls13-a", true},
        {"the same TLS 1.3 session again", 4, "tls13-a", false},
        {"an id never given", 5, "unknown", false},
        {"just within its lifetime", 59'999, "tls12-a", true},
        {"at the end of its lifetime", 60'000, "tls12-a", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        now = step.now;
        EXPECT_EQ(gives(sessions, step.id), step.given);
    }
    EXPECT_EQ(sessions.size(), 0u);
}

TEST(SessionTicketStore, TheOldestGoesWhenTheStoreIsFull) {
    qint64 now = 0;
    SessionTickets sessions(
        QByteArray("certificate"), 60s, [&now] { return now; }, 2);
    for (const char* id : {"first", "second", "third"}) {
        sessions.keep(made(id, TLS1_2_VERSION));
        ++now;
    }
    EXPECT_EQ(sessions.size(), 2u);
    EXPECT_FALSE(gives(sessions, "first"));
    EXPECT_TRUE(gives(sessions, "second"));
    EXPECT_TRUE(gives(sessions, "third"));
    // Kept again under the same id, a session takes its new place in the order.
    sessions.keep(made("second", TLS1_2_VERSION));
    sessions.keep(made("fourth", TLS1_2_VERSION));
    EXPECT_FALSE(gives(sessions, "third"));
    EXPECT_TRUE(gives(sessions, "second"));
    EXPECT_TRUE(gives(sessions, "fourth"));
}

}  // namespace
}  // namespace quendrel
