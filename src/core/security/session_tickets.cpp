#include "core/security/session_tickets.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSslSocket>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

namespace quendrel {

namespace {

using Shared = std::shared_ptr<SessionTickets>;

// Qt's TLS socket gives no hold of its OpenSSL objects. Every SSL object
// OpenSSL makes passes through the constructor of each piece of extra data
// registered for SSL objects, on the thread that makes it: the SSL object
// of a server socket is made inside startServerEncryption(), and while that
// runs, this names the keys it is to use.
thread_local const Shared* t_starting = nullptr;

// The keys of each SSL object that was made with some, until it is freed.
// They are kept here and not in the object's extra data, because Qt writes
// into the slot after its own, which may be the one registered here.
struct Attached {
    std::mutex mutex;
    std::unordered_map<const SSL*, Shared> keys;
};
Attached& attached() {
    static Attached* const all = new Attached;
    return *all;
}

Shared keysOf(const SSL* ssl) {
    Attached& all = attached();
    const std::lock_guard lock(all.mutex);
    const auto it = all.keys.find(ssl);
    return it == all.keys.end() ? nullptr : it->second;
}

int ticketKeys(SSL* ssl, unsigned char* name, unsigned char* iv, EVP_CIPHER_CTX* cipher,
               EVP_MAC_CTX* mac, int encrypt);

void attach(void* parent, void*, CRYPTO_EX_DATA*, int, long, void*) {
    if (!t_starting) return;
    auto* ssl = static_cast<SSL*>(parent);
    const SessionTickets& tickets = **t_starting;
    SSL_CTX* context = SSL_get_SSL_CTX(ssl);
    SSL_CTX_set_tlsext_ticket_key_evp_cb(context, ticketKeys);
    // A session older than one rotation is not resumed, whatever key sealed it.
    SSL_CTX_set_timeout(context, long(tickets.rotation().count()));
    const QByteArray& server = tickets.serverContext();
    SSL_set_session_id_context(ssl, reinterpret_cast<const unsigned char*>(server.constData()),
                               unsigned(server.size()));
    Attached& all = attached();
    const std::lock_guard lock(all.mutex);
    all.keys[ssl] = *t_starting;
}

void detach(void* parent, void*, CRYPTO_EX_DATA*, int, long, void*) {
    Attached& all = attached();
    const std::lock_guard lock(all.mutex);
    all.keys.erase(static_cast<const SSL*>(parent));
}

void registerHooks() {
    static std::once_flag once;
    std::call_once(once, [] { SSL_get_ex_new_index(0, nullptr, attach, nullptr, detach); });
}

bool useKey(const SessionTickets::Key& key, unsigned char* iv, EVP_CIPHER_CTX* cipher,
            EVP_MAC_CTX* mac, bool encrypt) {
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(
            OSSL_MAC_PARAM_KEY, const_cast<unsigned char*>(key.mac.data()), key.mac.size()),
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_MAC_CTX_set_params(mac, params) != 1) return false;
    return encrypt
               ? EVP_EncryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key.cipher.data(), iv) == 1
               : EVP_DecryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key.cipher.data(), iv) == 1;
}

// OpenSSL asks this for the key of every ticket it seals (`encrypt`) or
// opens. Opening: 0 makes it a full handshake, 2 takes the ticket and
// sends a fresh one.
int ticketKeys(SSL* ssl, unsigned char* name, unsigned char* iv, EVP_CIPHER_CTX* cipher,
               EVP_MAC_CTX* mac, int encrypt) {
    const Shared keys = keysOf(ssl);
    if (!keys) return 0;
    SessionTickets& tickets = *keys;
    if (encrypt) {
        // No ticket goes out without a key.
        const SessionTickets::Key* key = tickets.current();
        if (!key || RAND_bytes(iv, EVP_CIPHER_get_iv_length(EVP_aes_256_cbc())) != 1 ||
            !useKey(*key, iv, cipher, mac, true))
            return 0;
        std::memcpy(name, key->name.data(), key->name.size());
        return 1;
    }
    const SessionTickets::Key* key = tickets.find(name);
    if (!key || !useKey(*key, iv, cipher, mac, false)) return 0;
    // A client uses a TLS 1.3 ticket once only: the next connection needs a
    // fresh one, under the current key.
    return 2;
}

}  // namespace

SessionTickets::SessionTickets(const QByteArray& serverCertificateDer,
                               std::chrono::seconds rotation, Clock clock)
    : m_serverContext(QCryptographicHash::hash(serverCertificateDer, QCryptographicHash::Sha256)
                          .left(SSL_MAX_SID_CTX_LENGTH)),
      m_rotation(rotation),
      m_clock(std::move(clock)) {
    if (!m_clock) {
        m_clock = [timer = std::make_shared<QElapsedTimer>()] {
            if (!timer->isValid()) timer->start();
            return timer->elapsed();
        };
    }
    // Two keys at most: the found ones stay where they are while a new one comes.
    m_keys.reserve(3);
    registerHooks();
}

SessionTickets::~SessionTickets() {
    for (Key& key : m_keys) OPENSSL_cleanse(&key, sizeof key);
}

void SessionTickets::rotate(qint64 now) {
    const qint64 rotationMs = qint64(m_rotation.count()) * 1000;
    // A key seals tickets for one rotation and opens them for one more.
    std::erase_if(m_keys, [&](Key& key) {
        const bool over = now - key.madeAt >= 2 * rotationMs;
        if (over) OPENSSL_cleanse(&key, sizeof key);
        return over;
    });
    if (!m_keys.empty() && now - m_keys.back().madeAt < rotationMs) return;
    Key key;
    key.madeAt = now;
    if (RAND_bytes(key.name.data(), int(key.name.size())) != 1 ||
        RAND_bytes(key.cipher.data(), int(key.cipher.size())) != 1 ||
        RAND_bytes(key.mac.data(), int(key.mac.size())) != 1) {
        // Without a fresh key no ticket is sealed or opened: full handshakes.
        m_keys.clear();
        return;
    }
    m_keys.push_back(key);
    OPENSSL_cleanse(&key, sizeof key);
}

const SessionTickets::Key* SessionTickets::current() {
    rotate(m_clock());
    return m_keys.empty() ? nullptr : &m_keys.back();
}

const SessionTickets::Key* SessionTickets::find(const unsigned char* name) {
    rotate(m_clock());
    for (const Key& key : m_keys)
        if (std::memcmp(key.name.data(), name, key.name.size()) == 0) return &key;
    return nullptr;
}

void startServerEncryption(QSslSocket& socket, const std::shared_ptr<SessionTickets>& tickets) {
    registerHooks();
    const Shared* before = std::exchange(t_starting, tickets ? &tickets : nullptr);
    socket.startServerEncryption();
    t_starting = before;
}

}  // namespace quendrel
