#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "core/platform/image_cache.h"
#include "core/records/record_json.h"
#include "core/security/security_context.h"
#include "core/state/favorites_notifier.h"
#include "core/state/logs_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "fake_http_request.h"
#include "net/receive/receive_session.h"
#include "recorded_reports.h"
#include "support/event_loop.h"
#include "support/store_fixture.h"

// A receive session built from the holders it uses and nothing else: no server, no sockets,
// no container. The requests are the handler's own view of them.
namespace quendrel {
namespace {

using testing::FakeHttpRequest;
using testing::PacedHttpRequest;

const QString senderIp = QStringLiteral("10.0.0.5");
const QString senderFingerprint = QStringLiteral("fp-alpha");
const QString pairId = QStringLiteral("id-Alpha");

struct Offered {
    QString id;
    QString fileName;
    qint64 size = 0;
};

QByteArray offerBody(const std::vector<Offered>& files, const QString& pair = pairId) {
    Json map = Json::object();
    for (const Offered& f : files) {
        map[f.id.toStdString()] = Json{{"id", f.id.toStdString()},
                                       {"fileName", f.fileName.toStdString()},
                                       {"size", f.size},
                                       {"fileType", "text/plain"}};
    }
    return QByteArray::fromStdString(Json{{"pairId", pair.toStdString()}, {"files", map}}.dump());
}

QString message(const HttpAnswer& answer) {
    const Json json = parseJson(answer.body.toStdString());
    return json.contains("message") ? QString::fromStdString(json["message"].get<std::string>())
                                    : QString();
}

// Every entry below a folder, relative to it.
QStringList tree(const QString& folder) {
    QStringList found;
    QDir root(folder);
    for (const QFileInfo& info :
         root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        found << info.fileName();
        if (info.isDir()) {
            for (const QString& inner : tree(info.filePath()))
                found << info.fileName() + '/' + inner;
        }
    }
    return found;
}

// An answer that comes once the handler is done; the handler runs on after this returns.
using LaterAnswer = std::shared_ptr<std::optional<HttpAnswer>>;

QCoro::Task<> keepAnswer(QCoro::Task<HttpAnswer> task, LaterAnswer into) {
    *into = co_await std::move(task);
}

LaterAnswer later(QCoro::Task<HttpAnswer> task) {
    auto answer = std::make_shared<std::optional<HttpAnswer>>();
    keepAnswer(std::move(task), answer);
    return answer;
}

// The holders a receive session works with, over a throwaway store, with one paired sender
// and a running server to hold the session.
class SessionBench {
public:
    testing::StoreFixture store;
    std::unique_ptr<PersistenceService> persistence = store.open();
    SettingsNotifier settings{*persistence};
    FavoritesNotifier favorites{*persistence};
    ImageCache images;
    ReceiveHistoryNotifier history{*persistence, settings, images};
    ProgressNotifier progress;
    LogsNotifier logs;
    ServerNotifier server{settings, progress};
    testing::RecordedReports reports;
    std::vector<std::pair<Device, QString>> notices;
    // Every value the open session had: a finished one is closed right after its answer.
    std::vector<ReceiveSessionState> seen;
    ReceiveSession session;
    QString inbox;

    explicit SessionBench(std::chrono::milliseconds stallLimit = receiveStallLimit)
        : session(
              {
                  .server = server,
                  .settings = settings,
                  .favorites = favorites,
                  .progress = progress,
                  .history = history,
                  .logs = logs,
                  .reports = &reports,
              },
              [this](const Device& sender, const QString& id) { notices.emplace_back(sender, id); },
              stallLimit) {
        server.setState([](const auto&) { return ServerState{.alias = "Desk", .port = 53317}; });
        QObject::connect(&server, &HolderBase::changed, [this] {
            if (const auto& state = server.value(); state && state->session) {
                seen.push_back(*state->session);
            }
        });
        inbox = settings.value().uploadPath;
        QDir().mkpath(inbox);
        pairSender({});
    }

    void pairSender(FavoriteDevice fields) {
        fields.id = pairId;
        fields.fingerprint = senderFingerprint;
        fields.ip = senderIp;
        fields.alias = QStringLiteral("Alpha");
        fields.pairId = QStringLiteral("their-Alpha");
        blockingWait(favorites.dispatch(AddFavoriteAction{fields}));
    }

    std::optional<ReceiveSessionState> open() const {
        const auto& state = server.value();
        return state ? state->session : std::nullopt;
    }
    QStringList logLines() const {
        QStringList lines;
        for (const LogEntry& e : logs.value()) lines << e.log;
        return lines;
    }
    QStringList historyNames() const {
        QStringList names;
        for (const auto& entry : history.value()) names << entry->fileName;
        return names;
    }

    HttpAnswer offer(QByteArray body, const QString& fingerprint = senderFingerprint) {
        auto request = std::make_shared<FakeHttpRequest>();
        request->remoteIp = senderIp;
        request->peerFingerprint = fingerprint;
        request->body = std::move(body);
        return blockingWait(session.handlePreUpload(request));
    }
    // The tokens by file id of an accepted offer.
    Json accepted(const std::vector<Offered>& files) {
        const HttpAnswer answer = offer(offerBody(files));
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.status == 200 ? parseJson(answer.body.toStdString()) : Json::object();
    }
    template <class Request>
    std::shared_ptr<Request> uploadOf(const Json& opened, const QString& fileId, qint64 length) {
        auto request = std::make_shared<Request>();
        request->remoteIp = senderIp;
        request->peerFingerprint = senderFingerprint;
        request->contentLength = length;
        request->query = {{"sessionId", QString::fromStdString(opened["sessionId"])},
                          {"fileId", fileId},
                          {"token", QString::fromStdString(opened["files"][fileId.toStdString()])}};
        return request;
    }
    HttpAnswer upload(const Json& opened, const QString& fileId, QByteArray bytes) {
        auto request = uploadOf<FakeHttpRequest>(opened, fileId, bytes.size());
        request->body = std::move(bytes);
        return blockingWait(session.handleUpload(request));
    }
};

// --- the main path ---------------------------------------------------------------

TEST(ReceiveSessionAlone, AnOfferIsWrittenListedAndEndedWithItsLastFile) {
    SessionBench bench;
    const Json opened = bench.accepted({{"f1", "a.txt", 5}, {"f2", "sub/b.txt", 0}});
    const QString id = QString::fromStdString(opened["sessionId"]);
    const std::optional<ReceiveSessionState> started = bench.open();
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->sessionId, id);
    EXPECT_EQ(started->status, SessionStatus::sending);
    EXPECT_EQ(started->sender.ip, senderIp);
    EXPECT_EQ(started->destinationDirectory, bench.inbox);
    for (const auto& [fileId, file] : started->files) {
        EXPECT_EQ(file.status, FileStatus::queue);
        EXPECT_EQ(QString::fromStdString(opened["files"][fileId.toStdString()]), *file.token);
    }

    const HttpAnswer first = bench.upload(opened, "f1", "hello");
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, "{}");
    QFile written(bench.inbox + "/a.txt");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "hello");
    EXPECT_EQ(bench.open()->files.find("f1")->status, FileStatus::finished);
    EXPECT_FALSE(bench.open()->files.find("f1")->token.has_value());
    EXPECT_EQ(bench.progress.progress(id, "f1"), 1.0);
    EXPECT_EQ(bench.open()->status, SessionStatus::sending);

    EXPECT_EQ(bench.upload(opened, "f2", "").status, 200);
    // The answer does not wait for the listing; the session ends once its last file is listed.
    ASSERT_TRUE(
        testing::waitUntil([&] { return bench.seen.back().status == SessionStatus::finished; }));
    EXPECT_TRUE(bench.seen.back().endTime.has_value());
    EXPECT_EQ(bench.historyNames(), (QStringList{"sub/b.txt", "a.txt"}));

    // Closed after the answer: its progress goes, the person is told.
    ASSERT_TRUE(testing::waitUntil([&] { return !bench.open(); }));
    EXPECT_TRUE(bench.progress.sessionProgress(id).isEmpty());
    EXPECT_EQ(bench.reports.ended,
              (std::vector<ReceiveOutcome>{
                  {.kind = ReceiveOutcome::Kind::received, .senderName = "Alpha", .received = 2}}));
    EXPECT_EQ(bench.logLines(),
              (QStringList{
                  "[TCP] Received /PRE-UPLOAD from 10.0.0.5",
                  "[TCP] Confirming upload from Alpha, 10.0.0.5 of a.txt, sub/b.txt",
                  "[TCP] Received /UPLOAD from 10.0.0.5",
                  "[TCP] Saving a.txt to " + bench.inbox + "/a.txt",
                  "[TCP] Saving file a.txt",
                  "[TCP] Received /UPLOAD from 10.0.0.5",
                  "[TCP] Saving sub/b.txt to " + bench.inbox + "/sub/b.txt",
                  "[TCP] Saving file sub/b.txt",
              }));
}

// --- refusals --------------------------------------------------------------------

struct RefusedOffer {
    std::string name;
    std::function<void(SessionBench&)> setup;
    std::function<HttpAnswer(SessionBench&)> offer;
    int status;
    QString message;
};

class RefusedOfferTest : public ::testing::TestWithParam<RefusedOffer> {};

TEST_P(RefusedOfferTest, OpensNothing) {
    SessionBench bench;
    const RefusedOffer& c = GetParam();
    if (c.setup) c.setup(bench);
    const std::optional<ReceiveSessionState> before = bench.open();
    const HttpAnswer answer = c.offer(bench);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(message(answer), c.message);
    EXPECT_EQ(bench.open(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RefusedOfferTest,
    ::testing::Values(RefusedOffer{"busy",
                                   [](SessionBench& b) {
                                       b.accepted({{"f0", "first.txt", 1}});
                                   },
                                   [](SessionBench& b) {
                                       return b.offer(offerBody({{"f1", "a.txt", 1}}));
                                   },
                                   409, "Blocked by another session"},
                      RefusedOffer{"malformed",
                                   {},
                                   [](SessionBench& b) { return b.offer("not an offer"); },
                                   400,
                                   "Request body malformed"},
                      RefusedOffer{"another certificate",
                                   {},
                                   [](SessionBench& b) {
                                       return b.offer(offerBody({{"f1", "a.txt", 1}}), "fp-other");
                                   },
                                   401,
                                   "Unpaired devices"},
                      RefusedOffer{"uploads not allowed",
                                   [](SessionBench& b) { b.pairSender({.allowUpload = false}); },
                                   [](SessionBench& b) {
                                       return b.offer(offerBody({{"f1", "a.txt", 1}}));
                                   },
                                   403, "No permission to upload"},
                      RefusedOffer{
                          "PIN missing",
                          [](SessionBench& b) { blockingWait(b.settings.setPassword("1234")); },
                          [](SessionBench& b) {
                              return b.offer(offerBody({{"f1", "a.txt", 1}}));
                          },
                          423, "PIN required"},
                      RefusedOffer{"existing file",
                                   [](SessionBench& b) {
                                       QFile file(b.inbox + "/a.txt");
                                       ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                   },
                                   [](SessionBench& b) {
                                       return b.offer(offerBody({{"f1", "a.txt", 1}}));
                                   },
                                   428, "a.txt"}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(ReceiveSessionAlone, AnUploadThatFailsACheckLeavesItsFileQueued) {
    SessionBench bench;
    const Json opened = bench.accepted({{"f1", "a.txt", 1}, {"f2", "b.txt", 1}});
    struct Case {
        const char* name;
        std::function<void(FakeHttpRequest&)> change;
        int status;
        QString message;
    };
    const std::vector<Case> cases{
        {"another address", [](auto& r) { r.remoteIp = "10.0.0.9"; }, 403,
         "Invalid IP address: 10.0.0.9"},
        {"no token", [](auto& r) { r.query.removeLast(); }, 400, "Missing parameters"},
        {"another session", [](auto& r) { r.query[0].second = "other"; }, 403,
         "Invalid session id"},
        {"a wrong token", [](auto& r) { r.query[2].second = "wrong"; }, 403, "Invalid token"},
        {"no length", [](auto& r) { r.contentLength.reset(); }, 411, "Length required"},
    };
    for (const Case& c : cases) {
        auto request = bench.uploadOf<FakeHttpRequest>(opened, "f1", 1);
        request->body = "x";
        c.change(*request);
        const HttpAnswer answer = blockingWait(bench.session.handleUpload(request));
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(message(answer), c.message) << c.name;
        EXPECT_EQ(bench.open()->files.find("f1")->status, FileStatus::queue) << c.name;
    }
    // The token works once.
    EXPECT_EQ(bench.upload(opened, "f1", "x").status, 200);
    const HttpAnswer again = bench.upload(opened, "f1", "x");
    EXPECT_EQ(again.status, 403);
    EXPECT_EQ(message(again), "Invalid token");
    bench.session.closeOpenSession();
    const HttpAnswer late = bench.upload(opened, "f1", "x");
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(message(late), "No session");
}

// --- cancel ----------------------------------------------------------------------

TEST(ReceiveSessionAlone, TheReceiverCancelsMidFileAndNothingOfItStays) {
    SessionBench bench;
    const Json opened = bench.accepted({{"f1", "a.bin", 6}, {"f2", "b.bin", 1}});
    const QString id = QString::fromStdString(opened["sessionId"]);
    auto request = bench.uploadOf<PacedHttpRequest>(opened, "f1", 6);
    const LaterAnswer answer = later(bench.session.handleUpload(request));
    request->give("abc");
    ASSERT_TRUE(
        testing::waitUntil([&] { return request->waiting() && !tree(bench.inbox).isEmpty(); }));
    ASSERT_EQ(bench.open()->files.find("f1")->status, FileStatus::sending);

    bench.session.cancelOpenSession();
    EXPECT_FALSE(bench.open().has_value());
    EXPECT_TRUE(bench.progress.sessionProgress(id).isEmpty());
    ASSERT_EQ(bench.notices.size(), 1u);
    EXPECT_EQ(bench.notices.front().first.ip, senderIp);
    EXPECT_EQ(bench.notices.front().second, id);

    // The sender, not having heard, goes on; what it sends is read and dropped.
    request->give("def");
    request->finish();
    ASSERT_TRUE(testing::waitUntil([&] { return answer->has_value(); }));
    EXPECT_EQ((*answer)->status, 500);
    EXPECT_EQ(message(**answer), "Server is in invalid state");
    EXPECT_TRUE(tree(bench.inbox).isEmpty()) << tree(bench.inbox).join(", ").toStdString();
    EXPECT_TRUE(bench.historyNames().isEmpty());
    EXPECT_TRUE(bench.progress.sessionProgress(id).isEmpty());
}

TEST(ReceiveSessionAlone, ACancelWhileTheLastFileIsListedEndsTheSessionOnlyOnce) {
    SessionBench bench;
    const Json opened = bench.accepted({{"f1", "a.txt", 5}});
    const QString id = QString::fromStdString(opened["sessionId"]);
    EXPECT_EQ(bench.upload(opened, "f1", "hello").status, 200);
    // Answered, but not listed yet: the person cancels in that moment.
    ASSERT_TRUE(bench.open().has_value());
    ASSERT_EQ(bench.open()->status, SessionStatus::sending);
    bench.session.cancelOpenSession();
    EXPECT_FALSE(bench.open().has_value());

    // The file that arrived is still listed; the cancelled session is not ended a second time.
    ASSERT_TRUE(testing::waitUntil([&] { return !bench.historyNames().isEmpty(); }));
    EXPECT_EQ(bench.historyNames(), QStringList{"a.txt"});
    testing::spin(50);
    EXPECT_FALSE(bench.open().has_value());
    EXPECT_TRUE(bench.reports.ended.empty());
    EXPECT_TRUE(bench.progress.sessionProgress(id).isEmpty());
}

TEST(ReceiveSessionAlone, OnlyTheSenderOfTheRunningSessionCancelsIt) {
    SessionBench bench;
    FakeHttpRequest cancel;
    cancel.remoteIp = senderIp;
    cancel.query = {{"sessionId", "s1"}};
    EXPECT_EQ(bench.session.cancelBySender(cancel), std::nullopt);

    const Json opened = bench.accepted({{"f1", "a.txt", 1}});
    const QString id = QString::fromStdString(opened["sessionId"]);
    cancel.query = {{"sessionId", id}};
    cancel.remoteIp = "10.0.0.9";
    const std::optional<HttpAnswer> stranger = bench.session.cancelBySender(cancel);
    ASSERT_TRUE(stranger.has_value());
    EXPECT_EQ(stranger->status, 403);
    EXPECT_EQ(message(*stranger), "No permission");
    EXPECT_EQ(bench.open()->status, SessionStatus::sending);

    cancel.remoteIp = senderIp;
    const std::optional<HttpAnswer> own = bench.session.cancelBySender(cancel);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->status, 200);
    EXPECT_EQ(bench.open()->status, SessionStatus::canceledBySender);
    EXPECT_TRUE(bench.open()->endTime.has_value());
    ASSERT_TRUE(testing::waitUntil([&] { return !bench.open(); }));
    EXPECT_EQ(bench.reports.ended,
              (std::vector<ReceiveOutcome>{
                  {.kind = ReceiveOutcome::Kind::canceledBySender, .senderName = "Alpha"}}));
    EXPECT_TRUE(bench.notices.empty());
}

// --- a sender that falls silent --------------------------------------------------

TEST(ReceiveSessionAlone, ASilentSenderLosesItsSessionAndItsPartialFile) {
    SessionBench bench{std::chrono::milliseconds(300)};
    const Json opened = bench.accepted({{"f1", "a.bin", 100}, {"f2", "b.bin", 1}});
    auto request = bench.uploadOf<PacedHttpRequest>(opened, "f1", 100);
    const LaterAnswer answer = later(bench.session.handleUpload(request));
    request->give(QByteArray(40, 'x'));

    ASSERT_TRUE(testing::waitUntil([&] { return !bench.open(); }));
    EXPECT_EQ(request->abandonedFor(), std::optional<QString>("The sender stopped sending"));
    ASSERT_TRUE(testing::waitUntil([&] { return answer->has_value(); }));
    EXPECT_EQ((*answer)->status, 500);
    EXPECT_EQ(message(**answer), "Server is in invalid state");
    EXPECT_TRUE(tree(bench.inbox).isEmpty()) << tree(bench.inbox).join(", ").toStdString();

    const ReceiveSessionState& ended = bench.seen.back();
    EXPECT_EQ(ended.status, SessionStatus::finishedWithErrors);
    for (const auto& [fileId, file] : ended.files) {
        EXPECT_EQ(file.status, FileStatus::failed) << fileId.toStdString();
        EXPECT_EQ(file.failure, ReceiveFailure::senderStopped) << fileId.toStdString();
    }
    const QStringList logs = bench.logLines();
    EXPECT_TRUE(
        logs.contains("[TCP] Nothing arrived from Alpha, 10.0.0.5 for 0.3 s: ending the session"))
        << logs.join('\n').toStdString();
    EXPECT_TRUE(logs.contains("[TCP] Failed to save file b.bin: The sender stopped sending"));
    EXPECT_EQ(bench.reports.ended, (std::vector<ReceiveOutcome>{testing::failedWith(
                                       "Alpha", 2, ReceiveFailure::senderStopped)}));
    EXPECT_TRUE(bench.historyNames().isEmpty());

    // The next offer gets in.
    EXPECT_EQ(bench.offer(offerBody({{"g1", "c.txt", 1}})).status, 200);
}

}  // namespace
}  // namespace quendrel
