/*
 * Runs a receiving device in-process for network tests and plays the devices that call it. The
 * fixture builds a state container over a temporary store, with fakes for the window, the dialogs
 * and the hooks, starts its server on the loopback address, and records each state of the open
 * session. A test describes a request as plain data; the fixture turns it into raw HTTP bytes,
 * sends them over a new TLS connection, and hands back a handle that is polled for the answer.
 * Certificates come from one cache shared by the fixtures and the calling peers, and small
 * builders at the end make the JSON bodies.
 */
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "core/platform/window_control.h"
#include "core/records/record_json.h"
#include "core/records/wire_messages.h"
#include "core/security/security_context.h"
#include "core/state/favorites_notifier.h"
#include "core/state/logs_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/state_container.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "net/server/https_server_notifier.h"
#include "net/server/route_handlers.h"
#include "net/server_wiring.h"
#include "recorded_reports.h"
#include "support/event_loop.h"
#include "support/fake_dialog_service.h"
#include "support/raw_https_client.h"
#include "support/store_fixture.h"

namespace quendrel::testing {

// Made once per run: an RSA key takes a while.
inline const StoredSecurityContext& testIdentity(int index) {
    // Slots are filled on first use and never reset, so the returned references stay valid for the
    // rest of the run. An index outside 0 to 3 makes `at` throw.
    static std::array<std::optional<StoredSecurityContext>, 4> made;
    auto& slot = made.at(size_t(index));
    if (!slot) slot = createSecurityContext();
    return *slot;
}

// The three flags are what the test sets them to. Showing the window only raises the counter and
// leaves the flags alone, so a test that needs the window visible afterwards has to set that
// itself.
struct CountingWindow : WindowControl {
    bool minimized = false;
    bool visible = true;
    bool focused = true;
    int shows = 0;
    bool isMinimized() const override { return minimized; }
    bool isVisible() const override { return visible; }
    bool isFocused() const override { return focused; }
    void showWindow() override { ++shows; }
};

// What the handlers asked of the registry of nearby devices, of the send
// sessions and of the client.
struct RecordedHooks {
    // One answer for whatever address is asked about.
    bool knownAddress = false;
    // When set, askBack registers this device, as if the address asked had replied.
    std::optional<Device> answerBack;
    QStringList askedBack;  // "ip:port"
    std::vector<Device> registered;
    QStringList cancelledSends;
    std::vector<std::pair<Device, QString>> cancelNotices;

    // The lambdas keep `this`, so this object must stay in place and outlive whatever holds the
    // hooks. The fixture declares it before the container for that reason.
    PeerHooks hooks() {
        return PeerHooks{
            .isKnownAddress = [this](const QString&) { return knownAddress; },
            .askBack = [this](QString ip, int port) { return askBack(ip, port); },
            .registerDevice = [this](const Device& device) { registered.push_back(device); },
            .cancelSessionByReceiver = [this](const QString& id) { cancelledSends << id; },
        };
    }
    ReceiveSession::CancelNotice notice() {
        return [this](const Device& sender, const QString& id) {
            cancelNotices.emplace_back(sender, id);
        };
    }
    // A QCoro task starts running when called and nothing here suspends, so both lists are up to
    // date before the caller gets the task back.
    QCoro::Task<> askBack(QString ip, int port) {
        askedBack << ip + u':' + QString::number(port);
        if (answerBack) registered.push_back(*answerBack);
        co_return;
    }
};

// A device that talks to the receiver: the certificate it presents, and how
// it describes itself.
struct Peer {
    // Slot in testIdentity, 0 to 3. Peers with the same index present the same certificate and so
    // share a fingerprint.
    int index;
    QString alias;

    const StoredSecurityContext& identity() const { return testIdentity(index); }
    QString fingerprint() const { return identity().certificateHash; }
    // The fingerprint is that of the certificate the peer presents, so the description and the TLS
    // identity agree unless a test changes one.
    RegisterDto description(int port = 53317) const {
        return RegisterDto{.alias = alias,
                           .deviceModel = QStringLiteral("Phone"),
                           .deviceType = DeviceType::android,
                           .fingerprint = fingerprint(),
                           .port = port};
    }
};

// Indexes start at 1 because openStore gives identity 0 to the receiver itself.
inline const Peer peerA{1, QStringLiteral("Alpha")};
inline const Peer peerB{2, QStringLiteral("Bravo")};

struct Call {
    QByteArray method = "POST";
    // Goes into the request target without percent-encoding; parameters belong in `query`, which
    // is encoded.
    QString route;  // the last part of the path
    QList<QPair<QString, QString>> query;
    QByteArray body;
    // Not owned. It is read only while `start` runs, which copies the identity.
    const Peer* as = nullptr;  // the certificate presented; none when null
    // Any other value is bound as the source address of the connection, which lets a test appear
    // as a different device.
    QString from = QStringLiteral("127.0.0.1");
    // Of the body, only this much is sent at first (the rest with
    // PendingReply::sendRest), and with `cutOff` the connection then ends.
    std::optional<qint64> sendFirst;
    bool cutOff = false;
    // Without it the body goes in chunks.
    bool withLength = true;
};

// Status 0 means no answer was read.
struct Reply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;

    Json json() const { return parseJson(body.toStdString()); }
    // Empty when the body is not an object or has no `message`. A `message` that isn't a string
    // makes the conversion throw.
    QString message() const {
        const Json j = json();
        return j.is_object() && j.contains("message")
                   ? QString::fromStdString(j["message"].get<std::string>())
                   : QString();
    }
};

// A request on its own connection whose answer may still be on its way (a
// pairing request waits for the person, a body waits for the rest).
class PendingReply {
public:
    PendingReply(std::unique_ptr<RawHttpsClient> client, bool head, QByteArray rest)
        : m_state(std::make_shared<State>(std::move(client), head, std::move(rest))) {}

    // Each call tries to read until an answer is found, then that answer is kept and the client is
    // not read again. It can therefore be called repeatedly, as `get` does.
    bool done() const {
        if (!m_state->reply) {
            if (auto answer = m_state->client->readAnswer(m_state->head, 0)) {
                m_state->reply =
                    Reply{answer->status, answer->header("content-type").value_or(QByteArray()),
                          answer->body};
            }
        }
        return m_state->reply.has_value();
    }
    // The answer; an empty one (status 0) when the connection ended first or none came within
    // `waitMs`.
    Reply get(int waitMs = 10000) const {
        waitUntil([&] { return done() || m_state->client->isClosed(); }, waitMs);
        // The answer may arrive between the last `done` and the check for a closed connection, so
        // one more read picks it up.
        done();
        return m_state->reply.value_or(Reply{});
    }
    // The exchange leaves `rest` empty, so a second call has no bytes left to send.
    void sendRest() { m_state->client->send(std::exchange(m_state->rest, {})); }
    // Everything written so far has left the client.
    bool allSent() const {
        // Data waits in two places: plain bytes not yet encrypted, and encrypted bytes not yet
        // written to the network. Both must be empty.
        QSslSocket& socket = m_state->client->socket();
        return socket.bytesToWrite() == 0 && socket.encryptedBytesToWrite() == 0;
    }
    // The next `bytes` of what was held back.
    void sendMore(qint64 bytes) {
        // With 10 bytes held back, sendMore(4) sends the first 4 and leaves 6 for the next call or
        // sendRest. Asking for more than is left sends what remains.
        m_state->client->send(m_state->rest.left(bytes));
        m_state->rest.remove(0, bytes);
    }
    // The caller goes away without waiting for the answer, once what it
    // wrote has gone out.
    void drop() { m_state->client->socket().disconnectFromHost(); }
    bool connectionClosed() const { return m_state->client->isClosed(); }

private:
    // Shared by copies of a PendingReply: an answer read through one is seen by the others, and
    // the connection lives until the last copy is gone.
    struct State {
        State(std::unique_ptr<RawHttpsClient> c, bool h, QByteArray r)
            : client(std::move(c)), head(h), rest(std::move(r)) {}
        std::unique_ptr<RawHttpsClient> client;
        bool head;
        QByteArray rest;
        std::optional<Reply> reply;
    };
    std::shared_ptr<State> m_state;
};

// A receiving device over a throwaway store: its server listens on
// 127.0.0.1, a scripted person sits in front of it, and the calls of the
// tests come over TLS from a raw client.
class ReceiverFixture {
public:
    // Order matters from here on: `persistence` is opened from `store`, and the container gets
    // pointers to the persistence, window, dialogs and recorders. Declared before it, they are
    // destroyed after it.
    StoreFixture store;
    std::unique_ptr<PersistenceService> persistence = openStore();
    CountingWindow window;
    FakeDialogService dialogs;
    RecordedHooks recorded;
    RecordedReports reports;
    // Null until the container has run makeServer; reach it through server().
    HttpsServerNotifier* notifier = nullptr;  // owned by the container
    std::unique_ptr<StateContainer> container;
    QString inbox;
    // Every value the open session had, in order: a finished session is
    // closed right after its answer, often before the test reads it.
    std::vector<ReceiveSessionState> seenSessions;

    explicit ReceiverFixture(std::chrono::milliseconds stallLimit = receiveStallLimit) {
        ContainerOverrides o;
        o.persistence = persistence.get();
        o.deviceRawInfo = DeviceInfo{.deviceType = DeviceType::linux, .deviceModel = "Desktop"};
        o.dynamicColors = std::optional<DynamicColors>{};
        o.window = &window;
        o.dialogs = &dialogs;
        // The limit is captured by value because the factory is stored in the container's
        // overrides and must not refer to a constructor parameter.
        o.makeServer = [this, stallLimit](StateContainer& c) {
            auto made = makeHttpsServer(
                c, HttpsServerOptions{.bindAddress = QHostAddress(QHostAddress::LocalHost),
                                      .hooks = recorded.hooks(),
                                      .notifyCancel = recorded.notice(),
                                      .receiveReports = &reports,
                                      .sessionStallLimit = stallLimit});
            // Taken before ownership passes to the container with the return.
            notifier = made.get();
            return made;
        };
        container = std::make_unique<StateContainer>(o);
        attachServerPeers(*container);
        inbox = container->settingsProvider().value().uploadPath;
        QDir().mkpath(inbox);
        // Connected before the server starts, so that no session can open unrecorded.
        QObject::connect(&server(), &HolderBase::changed, [this] {
            // States without a session are skipped, so closing one adds no entry and lastSession
            // keeps its final open value. Any change signalled while a session is open adds an
            // entry, even if the session itself is the same.
            if (const auto& state = server().value(); state && state->session) {
                seenSessions.push_back(*state->session);
            }
        });
        // Waits for the start to finish, so tests can connect as soon as the fixture exists.
        blockingWait(server().startServer(QStringLiteral("Desk"), 0));
    }
    // The open session as it was last seen, open or closed since.
    std::optional<ReceiveSessionState> lastSession() const {
        if (seenSessions.empty()) return std::nullopt;
        return seenSessions.back();
    }

    HttpsServerNotifier& server() {
        // Called for its effect: the provider must have been created, and makeServer run, before
        // `notifier` may be dereferenced.
        container->serverProvider();
        return *notifier;
    }
    RouteHandlers& handlers() { return server().routeHandlers(); }
    ReceiveSession& receiveSession() { return handlers().receiveSession(); }
    // Read from the running state; 0 while there is none.
    int port() { return server().value() ? server().value()->port : 0; }
    QString ownFingerprint() { return container->securityProvider().value().certificateHash; }
    // A copy, so it does not follow later changes of the session.
    std::optional<ReceiveSessionState> session() {
        const auto& state = server().value();
        return state ? state->session : std::nullopt;
    }
    QStringList logs() {
        QStringList lines;
        for (const LogEntry& e : container->logsProvider().value()) lines << e.log;
        return lines;
    }
    void clearLogs() { container->logsProvider().clearLogs(); }

    // --- the calls ---
    PendingReply start(const Call& call) {
        const std::optional<StoredSecurityContext> identity =
            call.as ? std::optional(call.as->identity()) : std::nullopt;
        auto client = std::make_unique<RawHttpsClient>(identity);
        // Binding must come before connecting, since the source address is fixed by then.
        if (call.from != QLatin1String("127.0.0.1")) {
            client->socket().bind(QHostAddress(call.from));
        }
        const bool connected = client->connectTo(quint16(port()));
        // Only notes the failure and goes on, because the fatal ASSERT form can't be used in a
        // function that returns a value.
        EXPECT_TRUE(connected) << "connecting from " << call.from.toStdString();

        QByteArray bytes = head(call);
        QByteArray body = call.withLength ? call.body : chunked(call.body);
        QByteArray rest;
        // The split comes after chunking, so for a chunked body `sendFirst` also counts the
        // framing bytes. With a length, the header still announces the full body: 100 bytes with
        // sendFirst 40 announces 100, sends 40 and holds back 60.
        if (call.sendFirst) {
            rest = body.mid(*call.sendFirst);
            body = body.left(*call.sendFirst);
        }
        client->send(bytes + body);
        PendingReply pending(std::move(client), call.method == "HEAD", rest);
        if (call.cutOff) pending.drop();
        return pending;
    }
    // Waits for the answer with the default limit of `get`. The handle is gone afterwards, so a
    // call that holds back part of its body needs `start` instead.
    Reply send(const Call& call) { return start(call).get(); }

    // --- seeds ---
    void pair(const Peer& peer, FavoriteDevice fields = {}) {
        // The id and fingerprint always come from the peer, whatever `fields` holds; the address,
        // alias and pairId are filled in only when missing.
        fields.id = pairIdOf(peer);
        fields.fingerprint = peer.fingerprint();
        if (fields.ip.isEmpty()) fields.ip = QStringLiteral("127.0.0.1");
        if (fields.alias.isEmpty()) fields.alias = peer.alias;
        // Differs from the id on purpose of telling them apart: Alpha gets id `id-Alpha` and
        // pairId `their-Alpha`.
        if (!fields.pairId) fields.pairId = QStringLiteral("their-") + peer.alias;
        blockingWait(container->favoritesProvider().dispatch(AddFavoriteAction{fields}));
    }
    static QString pairIdOf(const Peer& peer) { return QStringLiteral("id-") + peer.alias; }

private:
    // Runs while the members are being initialised, so it may use `store` but nothing declared
    // after `persistence`.
    std::unique_ptr<PersistenceService> openStore() {
        PersistenceOptions options = store.options();
        // Reuses the cached identity, which spares each fixture the making of a key.
        options.makeIdentity = [] { return testIdentity(0); };
        return blockingWait(PersistenceService::initialize(options));
    }

    static QByteArray head(const Call& call) {
        QByteArray target = "/korvit/quendrel/" + call.route.toUtf8();
        for (qsizetype i = 0; i < call.query.size(); ++i) {
            // The first pair follows `?` and later ones `&`. The pairs (a b, 1) and (c, x&y) give
            // `?a%20b=1&c=x%26y`, so separators inside a value can't split it.
            target += (i == 0 ? '?' : '&') + QUrl::toPercentEncoding(call.query[i].first) + '=' +
                      QUrl::toPercentEncoding(call.query[i].second);
        }
        QByteArray bytes = call.method + ' ' + target + " HTTP/1.1\r\nhost: 127.0.0.1\r\n";
        // Other methods get no header that announces a body, yet `start` still appends one. For
        // those, leave `body` empty and `withLength` true.
        if (call.method == "POST") {
            bytes += call.withLength ? "content-length: " + QByteArray::number(call.body.size())
                                     : QByteArray("transfer-encoding: chunked");
            bytes += "\r\n";
        }
        return bytes + "\r\n";
    }
    static QByteArray chunked(const QByteArray& body) {
        QByteArray out;
        // A chunk is its size in hex, then the data: `hello` becomes `5`, `hello` and the closing
        // `0`, each on its own line, and 26 bytes would be announced as `1a`. An empty body must
        // skip this, as a chunk of size zero already means the end.
        if (!body.isEmpty()) out += QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
        return out + "0\r\n\r\n";
    }
};

// --- bodies ---

inline QByteArray jsonBody(const Json& json) {
    return QByteArray::fromStdString(json.dump());
}

struct Offer {
    QString id;
    QString fileName;
    // The size announced in the offer; nothing here compares it with the bytes sent later, so a
    // test can make them differ.
    qint64 size = 0;
};

inline Json preUploadBody(const QString& pairId, const std::vector<Offer>& files,
                          std::optional<QString> passwordHash = std::nullopt,
                          std::optional<bool> overwrite = std::nullopt) {
    Json map = Json::object();
    for (const Offer& f : files) {
        // Keyed by id, so of two offers with the same id only the later one remains.
        map[f.id.toStdString()] = Json{{"id", f.id.toStdString()},
                                       {"fileName", f.fileName.toStdString()},
                                       {"size", f.size},
                                       {"fileType", "text/plain"}};
    }
    // The two optional fields are left out entirely when not given, rather than sent as null.
    Json body{{"pairId", pairId.toStdString()}, {"files", map}};
    if (passwordHash) body["passswordHash"] = passwordHash->toStdString();
    if (overwrite) body["overwriteFiles"] = *overwrite;
    return body;
}

}  // namespace quendrel::testing
