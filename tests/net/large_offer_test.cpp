// Offers large enough that their work per file is done off the event loop: they are answered
// as a small offer is, and whatever happens while that work runs leaves nothing behind.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "net/receive/file_saver.h"
#include "net/server/https_server.h"
#include "receiver_fixture.h"

namespace quendrel {
namespace {

using testing::Call;
using testing::peerA;
using testing::PendingReply;
using testing::ReceiverFixture;
using testing::Reply;

// Past the size from which the work is done on a worker thread, and the parse too.
constexpr int largeOffer = 5000;

struct Listed {
    std::string id;
    std::string fileName;
};

// The body of an offer as its text lists the files, a file id that comes twice included.
QByteArray offerText(const std::vector<Listed>& files) {
    std::string text =
        R"({"pairId":")" + ReceiverFixture::pairIdOf(peerA).toStdString() + R"(","files":{)";
    for (size_t i = 0; i < files.size(); ++i) {
        if (i > 0) text += ',';
        const Json file{{"id", files[i].id},
                        {"fileName", files[i].fileName},
                        {"size", 10 + int(i)},
                        {"fileType", "image/jpeg"}};
        text += Json(files[i].id).dump() + ':' + file.dump();
    }
    return QByteArray::fromStdString(text + "}}");
}

std::vector<Listed> plainFiles(int count, const char* prefix = "f") {
    std::vector<Listed> files;
    for (int i = 0; i < count; ++i) {
        files.push_back({prefix + std::to_string(i), "DCIM/IMG_" + std::to_string(i) + ".jpg"});
    }
    return files;
}

// Names a peer may send that are made safe, and a file id sent twice (the later one counts, in
// the place of the first).
std::vector<Listed> awkwardFiles() {
    return {{"a", "../../etc/passwd"},
            {"b", "C:\\Users\\x\\photo.jpg"},
            {"c", "sub/./dir/name\u202Egpj.exe"},
            {"a", "again.txt"},
            {"d", ".quendrel-partial/x.part"},
            {"e", std::string("tab\there")}};
}

struct OpenCase {
    const char* name;
    std::vector<Listed> files;
};

class OpenedSessionTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenedSessionTest, HandsOutATokenPerFileAndKeepsTheSafeNames) {
    ReceiverFixture fx;
    fx.pair(peerA);
    const std::vector<Listed>& offered = GetParam().files;
    const Reply reply = fx.send({.route = "pre-upload", .body = offerText(offered), .as = &peerA});
    ASSERT_EQ(reply.status, 200) << reply.body.left(200).toStdString();
    const Json answer = reply.json();
    ASSERT_TRUE(fx.session().has_value());
    const ReceiveSessionState session = *fx.session();
    EXPECT_EQ(QString::fromStdString(answer["sessionId"]), session.sessionId);

    // In the order first sent, each id once, with the name it was sent last with.
    std::vector<std::string> order;
    std::map<std::string, std::string> lastName;
    for (const Listed& file : offered) {
        if (!lastName.count(file.id)) order.push_back(file.id);
        lastName[file.id] = file.fileName;
    }
    std::vector<std::string> answered;
    for (const auto& [id, token] : answer["files"].items()) answered.push_back(id);
    EXPECT_EQ(answered, order);
    ASSERT_EQ(session.files.size(), qsizetype(order.size()));
    std::set<QString> tokens;
    for (qsizetype i = 0; i < session.files.size(); ++i) {
        const auto& [id, file] = session.files.entryAt(i);
        ASSERT_EQ(id.toStdString(), order[size_t(i)]);
        EXPECT_EQ(file.file.fileName.toStdString(), lastName[order[size_t(i)]]);
        EXPECT_EQ(file.status, FileStatus::queue);
        EXPECT_EQ(file.desiredName, safeOfferedName(file.file.fileName));
        EXPECT_EQ(QString::fromStdString(answer["files"][id.toStdString()]), file.token);
        tokens.insert(*file.token);
    }
    EXPECT_EQ(tokens.size(), order.size());
    const QStringList logs = fx.logs();
    ASSERT_EQ(logs.size(), 2);
    EXPECT_TRUE(
        logs[1].startsWith(QStringLiteral("[TCP] Confirming upload from Alpha, 127.0.0.1 of %1, %2")
                               .arg(session.files.entryAt(0).second.file.fileName,
                                    session.files.entryAt(1).second.file.fileName)))
        << logs[1].left(200).toStdString();
}

std::vector<Listed> largeAndAwkward() {
    std::vector<Listed> files = awkwardFiles();
    for (const Listed& file : plainFiles(largeOffer)) files.push_back(file);
    files.push_back({"f7", "late duplicate.jpg"});
    return files;
}

INSTANTIATE_TEST_SUITE_P(Sizes, OpenedSessionTest,
                         ::testing::Values(OpenCase{"small", plainFiles(3)},
                                           OpenCase{"awkward", awkwardFiles()},
                                           OpenCase{"large", plainFiles(largeOffer)},
                                           OpenCase{"large_and_awkward", largeAndAwkward()}),
                         [](const auto& info) { return std::string(info.param.name); });

// Holds the one worker thread of the global pool, so that work sent off the loop waits for
// release(): what a test does meanwhile happens while that work is under way.
class HeldWorkers {
public:
    HeldWorkers() : m_threads(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([gate = m_gate] { gate->acquire(); });
    }
    ~HeldWorkers() {
        release();
        settle();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }
    void release() {
        if (!m_released) m_gate->release();
        m_released = true;
    }
    // Until the work sent off the loop is done and the loop has taken every result.
    static void settle() {
        for (int turn = 0; turn < 100; ++turn) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

private:
    int m_threads;
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    bool m_released = false;
};

class InterruptedOpenTest : public ::testing::Test {
protected:
    std::unique_ptr<ReceiverFixture> fx = std::make_unique<ReceiverFixture>();

    void SetUp() override { fx->pair(peerA); }

    PendingReply startLargeOffer() {
        return fx->start(
            {.route = "pre-upload", .body = offerText(plainFiles(largeOffer)), .as = &peerA});
    }
    Reply smallOffer() {
        return fx->send(
            {.route = "pre-upload", .body = offerText(plainFiles(2, "g")), .as = &peerA});
    }
    // The whole offer left the client and the server's connections hold none of it: its
    // handler has it.
    bool taken(const PendingReply& offer) {
        const auto& state = fx->server().value();
        const auto* server = state ? dynamic_cast<HttpsServer*>(state->httpServer.get()) : nullptr;
        return offer.allSent() && server && server->bufferedBytes() == 0;
    }
};

TEST_F(InterruptedOpenTest, ASenderThatLeavesBeforeItsAnswerGetsNoSession) {
    HeldWorkers held;
    PendingReply left = startLargeOffer();
    left.drop();
    ASSERT_TRUE(testing::waitUntil([&] { return left.connectionClosed(); }));
    held.release();
    HeldWorkers::settle();
    EXPECT_FALSE(fx->session().has_value());
    EXPECT_TRUE(fx->seenSessions.empty());
    // Nothing holds the place of the next sender.
    EXPECT_EQ(smallOffer().status, 200);
}

TEST_F(InterruptedOpenTest, AServerRestartedMeanwhileGetsNoSessionOfTheOldServer) {
    HeldWorkers held;
    PendingReply cut = startLargeOffer();
    ASSERT_TRUE(testing::waitUntil([&] { return taken(cut); }));
    blockingWait(fx->server().stopServer());
    blockingWait(fx->server().startServer(QStringLiteral("Desk"), 0));
    held.release();
    HeldWorkers::settle();
    EXPECT_EQ(cut.get().status, 0);
    EXPECT_FALSE(fx->session().has_value());
    EXPECT_TRUE(fx->seenSessions.empty());
}

TEST_F(InterruptedOpenTest, AReceiverThatGoesAwayMeanwhileIsNotTouched) {
    HeldWorkers held;
    PendingReply cut = startLargeOffer();
    ASSERT_TRUE(testing::waitUntil([&] { return taken(cut); }));
    fx.reset();
    held.release();
    HeldWorkers::settle();
    EXPECT_EQ(cut.get().status, 0);
}

TEST_F(InterruptedOpenTest, AnOfferThatOpensMeanwhileKeepsItsSession) {
    HeldWorkers held;
    PendingReply slow = startLargeOffer();
    ASSERT_TRUE(testing::waitUntil([&] { return taken(slow); }));
    ASSERT_EQ(smallOffer().status, 200);
    const QString opened = fx->session()->sessionId;
    held.release();
    const Reply late = slow.get(30000);
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(late.message(), "Blocked by another session");
    EXPECT_EQ(fx->session()->sessionId, opened);
}

}  // namespace
}  // namespace quendrel
