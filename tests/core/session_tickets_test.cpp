// The keys that seal session tickets: each seals tickets for one rotation
// and opens them for one more; after that, its tickets make a full
// handshake.
#include <chrono>

#include <gtest/gtest.h>

#include "core/security/session_tickets.h"

namespace quendrel {
namespace {

using namespace std::chrono_literals;

TEST(SessionTicketKeys, EachKeySealsForOneRotationAndOpensForOneMore) {
    qint64 now = 0;
    SessionTickets tickets(QByteArray("certificate"), 60s, [&now] { return now; });
    const SessionTickets::Key* first = tickets.current();
    ASSERT_NE(first, nullptr);
    const auto firstName = first->name;
    EXPECT_EQ(tickets.find(firstName.data()), tickets.current());

    now = 59'999;
    EXPECT_EQ(tickets.current()->name, firstName);
    now = 60'000;
    const SessionTickets::Key* second = tickets.current();
    EXPECT_NE(second->name, firstName);
    const SessionTickets::Key* old = tickets.find(firstName.data());
    ASSERT_NE(old, nullptr);
    EXPECT_NE(old, tickets.current());

    now = 119'999;
    EXPECT_NE(tickets.find(firstName.data()), nullptr);
    now = 120'000;
    EXPECT_EQ(tickets.find(firstName.data()), nullptr);
    unsigned char unknown[16] = {};
    EXPECT_EQ(tickets.find(unknown), nullptr);
}

}  // namespace
}  // namespace quendrel
