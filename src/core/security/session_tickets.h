#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <QByteArray>
#include <QtGlobal>

class QSslSocket;
struct ssl_session_st;

namespace quendrel {

// The TLS sessions a server keeps for its clients, so that a client that
// opens a new connection for each request resumes its session instead of
// paying for a full handshake every time. The sessions live only in this
// object's memory and are never written anywhere; the ticket a client gets
// is nothing but the random id of its session here, so resuming costs no
// decryption and no decoding of the client's certificate. A session is
// resumed for at most `lifetime` after its full handshake; a TLS 1.3 one
// only once, as the protocol asks (the client gets a fresh one each time).
// A resumed connection shows the client certificate of its full handshake,
// and only a client that holds the session's secret can use it. Sessions
// are bound to the server's identity: a server with another certificate
// resumes none of them, and at most `capacity` are kept (the oldest goes).
class SessionTickets {
public:
    // Milliseconds on a monotonic clock; injectable for tests.
    using Clock = std::function<qint64()>;

    SessionTickets(const QByteArray& serverCertificateDer, std::chrono::seconds lifetime,
                   Clock clock = {}, std::size_t capacity = 1024);
    ~SessionTickets();
    SessionTickets(const SessionTickets&) = delete;
    SessionTickets& operator=(const SessionTickets&) = delete;

    // Keeps a reference to the session under its id.
    void keep(ssl_session_st* session);
    // The session with this id while it may be resumed, with a reference
    // for the caller; a TLS 1.3 session is forgotten as it is given.
    ssl_session_st* take(const unsigned char* id, unsigned length);
    std::size_t size() const;

    const QByteArray& serverContext() const { return m_serverContext; }
    std::chrono::seconds lifetime() const { return m_lifetime; }

private:
    struct Kept {
        ssl_session_st* session = nullptr;
        qint64 keptAt = 0;
        quint64 order = 0;
    };
    void forgetOld(qint64 now);
    void erase(std::unordered_map<std::string, Kept>::iterator it);

    QByteArray m_serverContext;
    std::chrono::seconds m_lifetime;
    Clock m_clock;
    std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Kept> m_sessions;
    // Ids in the order they were kept, with the order number they had then:
    // an id kept again or taken leaves a stale entry here, skipped later.
    std::deque<std::pair<std::string, quint64>> m_order;
    quint64 m_nextOrder = 0;
};

// Begins the server's side of the socket's handshake, as
// QSslSocket::startServerEncryption does, with the session that comes out
// of it kept in `tickets` and a session of theirs resumed in place of a
// full handshake.
void startServerEncryption(QSslSocket& socket, const std::shared_ptr<SessionTickets>& tickets);

}  // namespace quendrel
