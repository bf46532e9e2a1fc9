#include "core/security/session_tickets.h"

#include <unordered_map>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSslSocket>

#include <openssl/crypto.h>
#include <openssl/ssl.h>

namespace quendrel {

namespace {

using Shared = std::shared_ptr<SessionTickets>;

// Qt's TLS socket gives no hold of its OpenSSL objects. Every SSL object
// OpenSSL makes passes through the constructor of each piece of extra data
// registered for SSL objects, on the thread that makes it: the SSL object
// of a server socket is made inside startServerEncryption(), and while that
// runs, this names the sessions it is to use.
thread_local const Shared* t_starting = nullptr;

// The sessions of each SSL object that was made with some, until it is
// freed. They are kept here and not in the object's extra data, because Qt
// writes into the slot after its own, which may be the one registered here.
struct Attached {
    std::mutex mutex;
    std::unordered_map<const SSL*, Shared> sessions;
};
Attached& attached() {
    static Attached* const all = new Attached;
    return *all;
}

Shared sessionsOf(const SSL* ssl) {
    Attached& all = attached();
    const std::lock_guard lock(all.mutex);
    const auto it = all.sessions.find(ssl);
    return it == all.sessions.end() ? nullptr : it->second;
}

// OpenSSL hands over each new session of the server, with a reference that
// is ours when this answers 1.
int keepSession(SSL* ssl, SSL_SESSION* session) {
    const Shared sessions = sessionsOf(ssl);
    if (!sessions) return 0;
    sessions->keep(session);
    return 1;
}

// OpenSSL asks for the session a client names; it checks the session's
// identity context and age itself, and the client's proof of its secret.
SSL_SESSION* findSession(SSL* ssl, const unsigned char* id, int length, int* copy) {
    // The reference take() gives is the caller's.
    *copy = 0;
    const Shared sessions = sessionsOf(ssl);
    if (!sessions || length <= 0) return nullptr;
    return sessions->take(id, unsigned(length));
}

void attach(void* parent, void*, CRYPTO_EX_DATA*, int, long, void*) {
    if (!t_starting) return;
    auto* ssl = static_cast<SSL*>(parent);
    const SessionTickets& sessions = **t_starting;
    // Qt makes a context for each socket: what is set on it here concerns
    // this socket only.
    SSL_CTX* context = SSL_get_SSL_CTX(ssl);
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_SERVER | SSL_SESS_CACHE_NO_INTERNAL);
    SSL_CTX_sess_set_new_cb(context, keepSession);
    SSL_CTX_sess_set_get_cb(context, findSession);
    // A session older than its lifetime is not resumed.
    SSL_CTX_set_timeout(context, long(sessions.lifetime().count()));
    // Tickets that only name a session kept here (TLS 1.3), session ids
    // (TLS 1.2); one ticket per handshake, which is what a client uses.
    SSL_set_options(ssl, SSL_OP_NO_TICKET);
    SSL_set_num_tickets(ssl, 1);
    const QByteArray& server = sessions.serverContext();
    SSL_set_session_id_context(ssl, reinterpret_cast<const unsigned char*>(server.constData()),
                               unsigned(server.size()));
    Attached& all = attached();
    const std::lock_guard lock(all.mutex);
    all.sessions[ssl] = *t_starting;
}

void detach(void* parent, void*, CRYPTO_EX_DATA*, int, long, void*) {
    Attached& all = attached();
    const std::lock_guard lock(all.mutex);
    all.sessions.erase(static_cast<const SSL*>(parent));
}

void registerHooks() {
    static std::once_flag once;
    std::call_once(once, [] { SSL_get_ex_new_index(0, nullptr, attach, nullptr, detach); });
}

}  // namespace

SessionTickets::SessionTickets(const QByteArray& serverCertificateDer,
                               std::chrono::seconds lifetime, Clock clock, std::size_t capacity)
    : m_serverContext(QCryptographicHash::hash(serverCertificateDer, QCryptographicHash::Sha256)
                          .left(SSL_MAX_SID_CTX_LENGTH)),
      m_lifetime(lifetime),
      m_clock(std::move(clock)),
      m_capacity(capacity) {
    if (!m_clock) {
        m_clock = [timer = std::make_shared<QElapsedTimer>()] {
            if (!timer->isValid()) timer->start();
            return timer->elapsed();
        };
    }
    registerHooks();
}

SessionTickets::~SessionTickets() {
    // Freeing a session wipes its secret.
    for (auto& [id, kept] : m_sessions) SSL_SESSION_free(kept.session);
}

void SessionTickets::erase(std::unordered_map<std::string, Kept>::iterator it) {
    SSL_SESSION_free(it->second.session);
    m_sessions.erase(it);
}

void SessionTickets::forgetOld(qint64 now) {
    const qint64 lifetimeMs = qint64(m_lifetime.count()) * 1000;
    while (!m_order.empty()) {
        const auto& [id, order] = m_order.front();
        const auto it = m_sessions.find(id);
        const bool current = it != m_sessions.end() && it->second.order == order;
        if (current && m_sessions.size() <= m_capacity && now - it->second.keptAt < lifetimeMs)
            break;
        if (current) erase(it);
        m_order.pop_front();
    }
}

void SessionTickets::keep(SSL_SESSION* session) {
    unsigned length = 0;
    const unsigned char* id = SSL_SESSION_get_id(session, &length);
    if (length == 0) {
        SSL_SESSION_free(session);
        return;
    }
    const std::lock_guard lock(m_mutex);
    const qint64 now = m_clock();
    std::string key(reinterpret_cast<const char*>(id), length);
    const auto found = m_sessions.find(key);
    if (found != m_sessions.end()) erase(found);
    const quint64 order = m_nextOrder++;
    m_sessions.emplace(key, Kept{session, now, order});
    m_order.emplace_back(std::move(key), order);
    forgetOld(now);
}

SSL_SESSION* SessionTickets::take(const unsigned char* id, unsigned length) {
    const std::lock_guard lock(m_mutex);
    forgetOld(m_clock());
    const auto it = m_sessions.find(std::string(reinterpret_cast<const char*>(id), length));
    if (it == m_sessions.end()) return nullptr;
    SSL_SESSION* session = it->second.session;
    if (SSL_SESSION_get_protocol_version(session) >= TLS1_3_VERSION) {
        // Its reference goes to the caller.
        m_sessions.erase(it);
        return session;
    }
    SSL_SESSION_up_ref(session);
    return session;
}

std::size_t SessionTickets::size() const {
    const std::lock_guard lock(m_mutex);
    return m_sessions.size();
}

void startServerEncryption(QSslSocket& socket, const std::shared_ptr<SessionTickets>& tickets) {
    registerHooks();
    const Shared* before = std::exchange(t_starting, tickets ? &tickets : nullptr);
    socket.startServerEncryption();
    t_starting = before;
}

}  // namespace quendrel
