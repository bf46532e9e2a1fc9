#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "platform/window_control.h"
#include "receive/file_saver.h"
#include "records/json.h"
#include "records/wire_messages.h"
#include "server/json_response.h"
#include "server/route_handler_context.h"
#include "server/route_handlers.h"
#include "server/router.h"
#include "state/favorites_notifier.h"
#include "state/logs_notifier.h"
#include "state/server_notifier.h"
#include "state/settings_notifier.h"
#include "state/state_container.h"
#include "support/event_loop.h"
#include "support/fake_dialog_service.h"
#include "support/store_fixture.h"
#include "util/blocking_wait.h"

#include "fake_http_request.h"

namespace quendrel::testing {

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
    bool knownAddress = false;
    std::optional<Device> answerBack;
    QStringList askedBack;  // "ip:port"
    std::vector<Device> registered;
    QStringList cancelledSends;
    std::vector<std::pair<Device, QString>> cancelNotices;

    PeerHooks hooks() {
        return PeerHooks{
            .isKnownAddress = [this](const QString&) { return knownAddress; },
            .requestDevice = [this](QString ip, int port, bool) { return askBack(ip, port); },
            .registerDevice = [this](const Device& device) { registered.push_back(device); },
            .cancelSessionByReceiver = [this](const QString& id) { cancelledSends << id; },
        };
    }
    RouteHandlers::CancelNotice notice() {
        return [this](const Device& sender, const QString& id) {
            cancelNotices.emplace_back(sender, id);
        };
    }
    QCoro::Task<std::optional<Device>> askBack(QString ip, int port) {
        askedBack << ip + u':' + QString::number(port);
        co_return std::optional<Device>(answerBack);
    }
};

// A device that talks to the receiver: the certificate it presents, and how
// it describes itself.
struct Peer {
    QString fingerprint;
    QString alias;

    RegisterDto description(int port = 53317) const {
        return RegisterDto{.alias = alias,
                           .deviceModel = QStringLiteral("Phone"),
                           .deviceType = DeviceType::android,
                           .fingerprint = fingerprint,
                           .port = port};
    }
};

inline const Peer peerA{QStringLiteral("aaaa"), QStringLiteral("Alpha")};
inline const Peer peerB{QStringLiteral("bbbb"), QStringLiteral("Bravo")};

struct Call {
    QByteArray method = "POST";
    QString route;  // the last part of the path
    QList<QPair<QString, QString>> query;
    QByteArray body;
    const Peer* as = nullptr;  // the certificate presented; none when null
    QString from = QStringLiteral("127.0.0.1");
    // Of an upload body: where it breaks off, and whether it is read only
    // once the test opens a gate.
    std::optional<qint64> breakAfter;
    Gate* holdReads = nullptr;
    bool withLength = true;
};

struct Reply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;

    Json json() const { return parseJson(body.toStdString()); }
    QString message() const {
        const Json j = json();
        return j.contains("message") ? QString::fromStdString(j["message"].get<std::string>())
                                     : QString();
    }
};

// An answer that may still be on its way (a pairing request waits for the
// person).
struct PendingReply {
    std::shared_ptr<std::optional<Reply>> reply = std::make_shared<std::optional<Reply>>();
    bool done() const { return reply->has_value(); }
    const Reply& get() const { return **reply; }
};

// A receiving device over a throwaway store: its server runs, its handlers
// answer the calls of the tests, a scripted person sits in front of it.
class ReceiverFixture {
public:
    StoreFixture store;
    std::unique_ptr<PersistenceService> persistence = store.open();
    CountingWindow window;
    FakeDialogService dialogs;
    RecordedHooks recorded;
    std::unique_ptr<StateContainer> container;
    RouteHandlers* handlers = nullptr;
    Router router;
    QString inbox;

    static constexpr int port = 53317;

    ReceiverFixture() {
        ContainerOverrides o;
        o.persistence = persistence.get();
        o.deviceRawInfo = DeviceInfo{.deviceType = DeviceType::linux, .deviceModel = "Desktop"};
        o.dynamicColors = std::optional<DynamicColors>{};
        o.window = &window;
        o.dialogs = &dialogs;
        container = std::make_unique<StateContainer>(o);
        inbox = container->settingsProvider().value().uploadPath;
        QDir().mkpath(inbox);
        handlers = new RouteHandlers(makeRouteHandlerContext(*container, server()),
                                     recorded.hooks(), recorded.notice(), &server());
        registerRoutes(*handlers,
                       std::make_shared<ServerIdentity>(ServerIdentity{
                           .alias = "Desk", .fingerprint = ownFingerprint(), .port = port}),
                       router);
        server().setState([](const auto&) { return ServerState{.alias = "Desk", .port = port}; });
    }

    ServerNotifier& server() { return container->serverProvider(); }
    QString ownFingerprint() { return container->securityProvider().value().certificateHash; }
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
        PendingReply pending;
        auto request = std::make_shared<FakeHttpRequest>();
        request->method = call.method;
        request->path = QStringLiteral("/korvit/quendrel/") + call.route;
        request->query = call.query;
        request->remoteIp = call.from;
        if (call.as) request->peerFingerprint = call.as->fingerprint;
        if (call.withLength) request->contentLength = call.body.size();
        request->body = call.body;
        request->breakAfter = call.breakAfter;
        request->holdReads = call.holdReads;
        const RouteHandler* route = router.find(call.method, request->path);
        if (!route) {
            *pending.reply = toReply(call, plainResponse(404, "Route not found"));
            return pending;
        }
        deliver((*route)(request), call, pending.reply);
        return pending;
    }
    Reply send(const Call& call) {
        PendingReply pending = start(call);
        waitUntil([&] { return pending.done(); });
        return pending.done() ? pending.get() : Reply{};
    }

    // --- seeds ---
    void pair(const Peer& peer, FavoriteDevice fields = {}) {
        fields.id = QStringLiteral("id-") + peer.fingerprint;
        fields.fingerprint = peer.fingerprint;
        if (fields.ip.isEmpty()) fields.ip = QStringLiteral("127.0.0.1");
        if (fields.alias.isEmpty()) fields.alias = peer.alias;
        if (!fields.pairId) fields.pairId = QStringLiteral("their-") + peer.fingerprint;
        blockingWait(container->favoritesProvider().dispatch(AddFavoriteAction{fields}));
    }
    static QString pairIdOf(const Peer& peer) { return QStringLiteral("id-") + peer.fingerprint; }

private:
    static Reply toReply(const Call& call, const HttpAnswer& answer) {
        // A HEAD answer carries the status and no body.
        return Reply{answer.status, answer.contentType,
                     call.method == "HEAD" ? QByteArray() : answer.body};
    }
    static QCoro::Task<> deliver(QCoro::Task<HttpAnswer> task, Call call,
                                 std::shared_ptr<std::optional<Reply>> into) {
        HttpAnswer answer;
        try {
            answer = co_await std::move(task);
        } catch (...) {
            answer = plainResponse(500, "Internal Server Error");
        }
        *into = toReply(call, answer);
    }
};

// --- bodies ---

inline QByteArray jsonBody(const Json& json) {
    return QByteArray::fromStdString(json.dump());
}

struct Offer {
    QString id;
    QString fileName;
    qint64 size = 0;
};

inline Json preUploadBody(const QString& pairId, const std::vector<Offer>& files,
                          std::optional<QString> passwordHash = std::nullopt,
                          std::optional<bool> overwrite = std::nullopt) {
    Json map = Json::object();
    for (const Offer& f : files) {
        map[f.id.toStdString()] = Json{{"id", f.id.toStdString()},
                                       {"fileName", f.fileName.toStdString()},
                                       {"size", f.size},
                                       {"fileType", "text/plain"}};
    }
    Json body{{"pairId", pairId.toStdString()}, {"files", map}};
    if (passwordHash) body["passswordHash"] = passwordHash->toStdString();
    if (overwrite) body["overwriteFiles"] = *overwrite;
    return body;
}

}  // namespace quendrel::testing
