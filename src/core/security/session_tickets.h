#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QtGlobal>

class QSslSocket;

namespace quendrel {

// The keys under which a TLS server seals the session tickets it gives its
// clients, so that a client that opens a new connection for each request
// resumes its session instead of paying for a full handshake every time.
// The keys are random, live only in this object's memory and are never
// written anywhere; a new one takes over every `rotation`, and a ticket is
// taken for at most one rotation after its key was replaced, never after
// the ticket's own lifetime of one rotation. A ticket carries the client
// certificate of the full handshake it came from, so a resumed connection
// shows the same peer certificate as that handshake did, and only a client
// that holds the session's secret can use it. Tickets are bound to the
// server's identity: a server with another certificate takes none of them.
class SessionTickets {
public:
    // Milliseconds on a monotonic clock; injectable for tests.
    using Clock = std::function<qint64()>;

    SessionTickets(const QByteArray& serverCertificateDer, std::chrono::seconds rotation,
                   Clock clock = {});
    ~SessionTickets();
    SessionTickets(const SessionTickets&) = delete;
    SessionTickets& operator=(const SessionTickets&) = delete;

    struct Key {
        std::array<unsigned char, 16> name{};
        std::array<unsigned char, 32> cipher{};
        std::array<unsigned char, 32> mac{};
        qint64 madeAt = 0;
    };
    // The key new tickets are sealed with, made anew when its time is over;
    // none when no random key could be made.
    const Key* current();
    // The key a ticket names, while it is still taken.
    const Key* find(const unsigned char* name);

    const QByteArray& serverContext() const { return m_serverContext; }
    std::chrono::seconds rotation() const { return m_rotation; }

private:
    void rotate(qint64 now);

    QByteArray m_serverContext;
    std::chrono::seconds m_rotation;
    Clock m_clock;
    // The current key last.
    std::vector<Key> m_keys;
};

// Begins the server's side of the socket's handshake, as
// QSslSocket::startServerEncryption does, with the session that comes out
// of it sealed under `tickets` and a ticket of theirs taken in place of a
// full handshake.
void startServerEncryption(QSslSocket& socket, const std::shared_ptr<SessionTickets>& tickets);

}  // namespace quendrel
