/*
 * Drives the receiving side through whole exchanges: an offer sent to pre-upload is answered with
 * a session id and a token per file, and each upload must then bring that id, its file id and its
 * token. Results are read from the reply, the session state, the receive folder, the logs, the
 * history and the dialogs. An open session is read through session(); lastSession() still gives
 * the state once it has ended. A session can go a moment after the reply that ended it, so tests
 * wait for session() to become empty before they read the closing message or make a new offer.
 * Tables of cases cover the order of the offer checks, the causes of failure and the names a
 * sender may offer.
 */
#include <chrono>
#include <functional>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "core/security/security_context.h"
#include "core/state/progress_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/settings_notifier.h"
#include "net/http/pin_attempts.h"
#include "net/receive/file_saver.h"
#include "receiver_fixture.h"
#include "support/case_name.h"

namespace quendrel {
namespace {

using testing::Call;
using testing::jsonBody;
using testing::Offer;
using testing::peerA;
using testing::peerB;
using testing::PendingReply;
using testing::preUploadBody;
using testing::ReceiverFixture;
using testing::Reply;

// Gives the same empty bytes for a missing file and an empty one. Comparing with non-empty content
// therefore proves that the file exists too, while an empty file needs an isFile() check of its
// own.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, so a case can name a nested path directly. The ASSERT needs a
// void function and ends only this helper: the calling test is marked as failed but runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every entry below a folder, hidden ones too, relative to it.
QStringList tree(const QString& folder) {
    // A folder comes before its contents and names are sorted within each folder, for example
    // "etc", "etc/passwd", "link". The order is fixed, so whole lists can be compared with one
    // EXPECT_EQ.
    QStringList found;
    const QDir root(folder);
    std::function<void(const QString&)> walk = [&](const QString& path) {
        // Without the hidden entries a leftover under a dot name would go unseen, and the tests
        // that expect an empty folder would pass although something was left behind.
        for (const QFileInfo& info : QDir(path).entryInfoList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                 QDir::Name)) {
            found << root.relativeFilePath(info.filePath());
            // A link is listed but not entered. Some tests put a link to an outside folder into
            // the receive folder, and following it would mix foreign entries into the list or
            // never end on a loop.
            if (info.isDir() && !info.isSymLink()) walk(info.filePath());
        }
    };
    walk(folder);
    return found;
}

// Shared by the tests that start with one receiver and one paired sender. GoogleTest builds a new
// object for each test, so no session, file or PIN count carries over from one to the next. Only
// peerA is paired here; a test that needs peerB pairs it itself.
class ReceiveTest : public ::testing::Test {
protected:
    ReceiverFixture fx;

    void SetUp() override { fx.pair(peerA); }

    // Sends a pre-upload as peerA and returns the raw reply, so a refusal can be examined. The
    // password argument is the hash that goes into the body, not the PIN as typed.
    Reply offer(const std::vector<Offer>& files, std::optional<QString> password = std::nullopt,
                std::optional<bool> overwrite = std::nullopt) {
        return fx.send({.route = "pre-upload",
                        .body = jsonBody(preUploadBody(ReceiverFixture::pairIdOf(peerA), files,
                                                       password, overwrite)),
                        .as = &peerA});
    }
    // The tokens by file id of an accepted offer.
    Json accepted(const std::vector<Offer>& files, std::optional<bool> overwrite = std::nullopt) {
        // A refusal is recorded as a failure with the reply's body in the output, and the caller
        // gets an empty object, since the body of a refusal holds no session to read.
        const Reply reply = offer(files, std::nullopt, overwrite);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return reply.status == 200 ? reply.json() : Json::object();
    }
    // Only builds the call. The caller sends it, or first changes sendFirst, cutOff or withLength
    // to make it slow, broken or incomplete. The bytes must be as many as the offer said for this
    // file, or the upload fails on its size.
    Call upload(const Json& session, const QString& fileId, QByteArray bytes) {
        return Call{
            .route = "upload",
            .query = {{"sessionId", QString::fromStdString(session["sessionId"])},
                      {"fileId", fileId},
                      {"token", QString::fromStdString(session["files"][fileId.toStdString()])}},
            .body = std::move(bytes),
            .as = &peerA};
    }
    QString inInbox(const QString& name) const { return fx.inbox + u'/' + name; }
    // Keeps the order of the history itself, which has the newest file first: after a.txt and then
    // sub/b.txt the list is "sub/b.txt", "a.txt".
    QStringList historyNames() {
        QStringList names;
        for (const auto& entry : fx.container->receiveHistoryProvider().value()) {
            names << entry->fileName;
        }
        return names;
    }
};

// --- pre-upload checks, in their order --------------------------------------

TEST_F(ReceiveTest, AnOfferOpensASessionWithATokenPerFile) {
    const Json answer = accepted({{"f1", "a.txt", 3}, {"f2", "sub/b.txt", 4}});
    ASSERT_TRUE(fx.session().has_value());
    const ReceiveSessionState session = *fx.session();
    // The ids and tokens in the answer must be the ones the session holds, because later uploads
    // are compared with the session and not with the answer.
    EXPECT_EQ(QString::fromStdString(answer["sessionId"]), session.sessionId);
    EXPECT_EQ(session.status, SessionStatus::sending);
    EXPECT_EQ(session.sender, (Device{.ip = "127.0.0.1",
                                      .fingerprint = peerA.fingerprint(),
                                      .alias = "Alpha",
                                      .deviceType = DeviceType::unknown}));
    EXPECT_EQ(session.destinationDirectory, fx.inbox);
    EXPECT_FALSE(session.overwriteFiles);
    EXPECT_EQ(session.files.keys(), (QList<QString>{"f1", "f2"}));
    for (const auto& [id, file] : session.files) {
        EXPECT_EQ(file.status, FileStatus::queue);
        EXPECT_EQ(QString::fromStdString(answer["files"][id.toStdString()]), *file.token);
    }
    // The whole log is compared, so an extra or repeated line fails as well.
    EXPECT_EQ(fx.logs(), (QStringList{"[TCP] Received /PRE-UPLOAD from 127.0.0.1",
                                      "[TCP] Confirming upload from Alpha, 127.0.0.1 of a.txt, "
                                      "sub/b.txt"}));
    // The toast may come after the reply has reached the sender, so it is waited for and not read
    // at once.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return fx.dialogs.count(FakeDialogService::Kind::infoSnackBar) == 1; }));
    EXPECT_EQ(fx.dialogs.calls().back().title, "Alpha: Upload started");
}

// An alias edited by the receiver takes the place of the sender's own in the session and the
// toast, while the log line keeps "Alpha", the name the device gave.
TEST_F(ReceiveTest, TheToastNamesTheDeviceAsThePersonCallsIt) {
    // The entry is copied, changed and added again; the test relies on that replacing the stored
    // one. It must be done before the offer, which is when the session takes its alias.
    FavoriteDevice entry = fx.container->favoritesProvider().value().front();
    entry.editedAlias = "Kitchen";
    blockingWait(fx.container->favoritesProvider().dispatch(AddFavoriteAction{entry}));
    accepted({{"f1", "a.txt", 3}});
    EXPECT_EQ(fx.session()->sender.alias, "Kitchen");
    EXPECT_TRUE(fx.logs().last().startsWith("[TCP] Confirming upload from Alpha,"));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return fx.dialogs.count(FakeDialogService::Kind::infoSnackBar) == 1; }));
    EXPECT_EQ(fx.dialogs.calls().back().title, "Kitchen: Upload started");
}

TEST_F(ReceiveTest, AnOpenSessionBlocksTheNextOfferUnread) {
    accepted({{"f1", "a.txt", 3}});
    fx.clearLogs();
    // The body is not even JSON, so a 409 in place of a complaint about the body shows that the
    // open session is checked before the body is parsed.
    const Reply reply = fx.send({.route = "pre-upload", .body = "not json", .as = &peerA});
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(reply.message(), "Blocked by another session");
    EXPECT_EQ(fx.logs(), QStringList{"[TCP] Received /PRE-UPLOAD from 127.0.0.1"});
}

// Looking for an open session once, when the request arrives, is not enough. The slow offer passes
// that check, another offer opens a session while the first body is still missing, and a second
// check after the body must then refuse the slow one.
TEST_F(ReceiveTest, TwoOverlappingOffersOpenOneSession) {
    const Json body = preUploadBody(ReceiverFixture::pairIdOf(peerA), {{"f1", "a.txt", 3}});
    // With sendFirst at 0 no byte of the body goes out until sendRest(), which leaves the receiver
    // waiting in the middle of the request.
    PendingReply slow =
        fx.start({.route = "pre-upload", .body = jsonBody(body), .as = &peerA, .sendFirst = 0});
    // It found no session open and waits for its body.
    ASSERT_TRUE(testing::waitUntil([&] { return fx.logs().size() == 1; }));
    accepted({{"f2", "b.txt", 3}});
    const QString opened = fx.session()->sessionId;
    slow.sendRest();
    const Reply late = slow.get();
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(late.message(), "Blocked by another session");
    // The late offer must not replace the session either, or the tokens already given to the first
    // sender would stop working.
    EXPECT_EQ(fx.session()->sessionId, opened);
}

// One row of the table below. An empty setup leaves the receiver as pairing made it, and both
// status and message must match exactly.
struct OfferCase {
    const char* name;
    std::function<void(ReceiverFixture&)> setup;
    std::function<Call(ReceiverFixture&)> call;
    int status;
    const char* message;
};

// Takes the pair id and the certificate apart, so that a case can let them disagree. A null peer
// sends no certificate at all.
Call offerOf(const QString& pairId, std::vector<Offer> files, const testing::Peer* as = &peerA,
             std::optional<QString> password = std::nullopt) {
    return Call{
        .route = "pre-upload", .body = jsonBody(preUploadBody(pairId, files, password)), .as = as};
}

// Changes the entry of the one paired device by adding an edited copy of it. The wait matters: the
// offer that follows must already meet the changed entry.
void changeEntry(ReceiverFixture& fx, const std::function<void(FavoriteDevice&)>& change) {
    FavoriteDevice entry = fx.container->favoritesProvider().value().front();
    change(entry);
    blockingWait(fx.container->favoritesProvider().dispatch(AddFavoriteAction{entry}));
}

// An offer large enough that its checks run off the event loop, with `extra` after its files.
std::vector<Offer> manyFilesAnd(std::vector<Offer> extra) {
    // Gives 3000 files of one byte, m0 to m2999, named many/0.jpg to many/2999.jpg. The extra
    // files come last, so a check that stops early would miss them.
    std::vector<Offer> files;
    for (int i = 0; i < 3000; ++i) {
        files.push_back({QStringLiteral("m%1").arg(i), QStringLiteral("many/%1.jpg").arg(i), 1});
    }
    files.insert(files.end(), extra.begin(), extra.end());
    return files;
}

// Digits only make a PIN, anything else a password.
void setPassword(ReceiverFixture& fx, const char* text) {
    // The kind of password decides the wording of the 423 reply: "1234" leads to "PIN required",
    // "secret" to "Password required". Waiting makes sure the offer that follows is already held
    // to it.
    blockingWait(fx.container->settingsProvider().setPassword(QString::fromLatin1(text)));
}

class OfferCheckTest : public ::testing::TestWithParam<OfferCase> {};

// Each case gets a receiver of its own, because setup changes the settings, the pairing or the
// folder. Besides the reply, a refused offer must open no session, or it would block the next
// sender, and must log nothing beyond its arrival.
TEST_P(OfferCheckTest, AnswersWithTheFirstCheckThatFails) {
    ReceiverFixture fx;
    fx.pair(peerA);
    const OfferCase& c = GetParam();
    if (c.setup) c.setup(fx);
    const Reply reply = fx.send(c.call(fx));
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.message(), c.message);
    EXPECT_FALSE(fx.session().has_value());
    EXPECT_EQ(fx.logs(), QStringList{"[TCP] Received /PRE-UPLOAD from 127.0.0.1"});
}

const QString pairA = ReceiverFixture::pairIdOf(peerA);
// An offer carries the hash of the PIN, so tests that must get through send this value and not the
// digits.
const QString pinHash = hashPassword(QStringLiteral("1234"));

// The cases pin down this order: pairing and certificate (401), permission (403), an empty list
// and then bad names (400), the PIN or password (423), existing files (428). A case named "before"
// breaks two checks at once, and the reply tells which came first. With a PIN set and an empty
// list sent without one, the answer is 400 "No files selected" and not 423.
INSTANTIATE_TEST_SUITE_P(
    Order, OfferCheckTest,
    ::testing::Values(
        OfferCase{"unknown pair id",
                  {},
                  [](auto&) { return offerOf("nobody", {}); },
                  401,
                  "Unpaired devices"},
        OfferCase{"no certificate",
                  {},
                  [](auto&) {
                      // Knowing the pair id is not enough. The reply is the same as for an unknown
                      // id, so it does not tell whether the id exists.
                      return offerOf(pairA, {{"f", "a", 1}}, nullptr);
                  },
                  401,
                  "Unpaired devices"},
        OfferCase{"another device's certificate",
                  {},
                  [](auto&) {
                      // The certificate must be the one stored with this pair id; that the sender
                      // has some certificate does not help.
                      return offerOf(pairA, {{"f", "a", 1}}, &peerB);
                  },
                  401,
                  "Unpaired devices"},
        OfferCase{"entry without pair id",
                  [](auto& fx) { changeEntry(fx, [](auto& e) { e.pairId.reset(); }); },
                  [](auto&) {
                      return offerOf(pairA, {{"f", "a", 1}});
                  },
                  401, "Unpaired devices"},
        OfferCase{"no upload permission before no files",
                  [](auto& fx) { changeEntry(fx, [](auto& e) { e.allowUpload = false; }); },
                  [](auto&) { return offerOf(pairA, {}); }, 403, "No permission to upload"},
        OfferCase{"no files before the PIN", [](auto& fx) { setPassword(fx, "1234"); },
                  [](auto&) { return offerOf(pairA, {}); }, 400, "No files selected"},
        OfferCase{"a name nested too deep before the PIN",
                  [](auto& fx) { setPassword(fx, "1234"); },
                  [](auto&) {
                      // Forty folders and a file make 41 parts but only 81 characters, so it is
                      // the depth and not the length that gets this name refused.
                      return offerOf(pairA, {{"f", QStringLiteral("d/").repeated(40) + "f", 1}});
                  },
                  400, "Invalid file name"},
        OfferCase{"a name too long before the PIN", [](auto& fx) { setPassword(fx, "1234"); },
                  [](auto&) {
                      // Long names are not always refused: one of 304 characters is accepted and
                      // shortened in NamesTheFileSystemRefusesLandUnderSafeNames. This one is
                      // beyond what is shortened.
                      return offerOf(pairA, {{"f", QString(2000, u'n'), 1}});
                  },
                  400, "Invalid file name"},
        OfferCase{"PIN missing", [](auto& fx) { setPassword(fx, "1234"); },
                  [](auto&) {
                      return offerOf(pairA, {{"f", "a", 1}});
                  },
                  423, "PIN required"},
        OfferCase{"wrong password before existing files",
                  [](auto& fx) {
                      // The offered file exists and would give 428 with its name. Answering 423
                      // first means that a sender without the password learns nothing about what
                      // the folder holds.
                      setPassword(fx, "secret");
                      writeFile(fx.inbox + "/a", "x");
                  },
                  [](auto&) {
                      return offerOf(pairA, {{"f", "a", 1}}, &peerA, "wrong");
                  },
                  423, "Password required"},
        OfferCase{"existing files are named, one a line",
                  [](auto& fx) {
                      writeFile(fx.inbox + "/a.txt", "x");
                      writeFile(fx.inbox + "/sub/c.txt", "x");
                  },
                  [](auto&) {
                      // The reply names the files in the order and spelling of the offer.
                      // "../sub/c.txt" is looked up as sub/c.txt, since leading ".." parts are
                      // dropped, yet the sender reads back the name it sent. b.txt does not exist
                      // and is left out.
                      return offerOf(
                          pairA,
                          {{"f1", "a.txt", 1}, {"f2", "b.txt", 1}, {"f3", "../sub/c.txt", 1}});
                  },
                  428, "a.txt\n../sub/c.txt"},
        OfferCase{"among many files, a name too long before the PIN",
                  [](auto& fx) { setPassword(fx, "1234"); },
                  [](auto&) {
                      // The bad name is the last of 3001 and still wins over the missing PIN, so
                      // the order of the checks is the same for large offers as for small ones.
                      return offerOf(pairA, manyFilesAnd({{"f", QString(2000, u'n'), 1}}));
                  },
                  400, "Invalid file name"},
        OfferCase{"PIN missing on many files", [](auto& fx) { setPassword(fx, "1234"); },
                  [](auto&) { return offerOf(pairA, manyFilesAnd({})); }, 423, "PIN required"},
        OfferCase{"existing files among many",
                  [](auto& fx) {
                      writeFile(fx.inbox + "/many/7.jpg", "x");
                      writeFile(fx.inbox + "/a.txt", "x");
                  },
                  [](auto&) {
                      // a.txt was offered last and is named last. A sorted list would put it
                      // before many/7.jpg.
                      return offerOf(pairA, manyFilesAnd({{"f", "a.txt", 1}}));
                  },
                  428, "many/7.jpg\na.txt"}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a case name, so "PIN missing"
        // becomes "PIN_missing". Names must still differ after the change, so two that differ only
        // in punctuation would clash.
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST_F(ReceiveTest, TheRightPinOpensTheSession) {
    setPassword(fx, "1234");
    EXPECT_EQ(offer({{"f1", "a.txt", 3}}, pinHash).status, 200);
}

TEST_F(ReceiveTest, WrongPinsLockTheSenderOutForAWhile) {
    setPassword(fx, "1234");
    qint64 now = 0;
    // The clock reads the local variable, so time stands still until the test moves it and the
    // limits can be met to the millisecond.
    fx.receiveSession().pinAttempts().setClock([&] { return now; });
    const QString wrong = hashPassword(QStringLiteral("0000"));
    const std::vector<Offer> files{{"f1", "a.txt", 3}};
    // A person who mistypes a few times is not held up.
    for (int i = 0; i < PinAttempts::freeFailures; ++i) EXPECT_EQ(offer(files, wrong).status, 423);
    // The first failure beyond the free ones still gets the usual 423, but it starts the lock-out
    // that the next offer runs into.
    EXPECT_EQ(offer(files, wrong).status, 423);
    // Then even the right PIN waits for the lock-out to end.
    const Reply locked = offer(files, pinHash);
    EXPECT_EQ(locked.status, 429);
    // The clock has not moved since the lock-out began, so the message gives the full first wait.
    EXPECT_EQ(locked.message(), "Too many attempts, try again in 10 s");
    // One millisecond before the end the right PIN is still refused; one later the lock-out is
    // over. The refused tries in between must not make the wait longer.
    now += PinAttempts::firstLockoutMs - 1;
    EXPECT_EQ(offer(files, pinHash).status, 429);
    now += 1;
    // Each wrong answer after that doubles the wait.
    EXPECT_EQ(offer(files, wrong).status, 423);
    // The second lock-out lasts twice the first. After one firstLockoutMs the right PIN still gets
    // 429, and after another it opens the session.
    now += PinAttempts::firstLockoutMs;
    EXPECT_EQ(offer(files, pinHash).status, 429);
    now += PinAttempts::firstLockoutMs;
    EXPECT_EQ(offer(files, pinHash).status, 200);
    // The session just opened has to go, or the offers below would get 409 before their PIN is
    // looked at.
    fx.receiveSession().closeReceiveSession();
    // The right answer forgets the wrong ones.
    EXPECT_EQ(offer(files, wrong).status, 423);
    // With the count back at zero one wrong answer is within the free ones again, so the right PIN
    // works at once. Had the old failures stayed, this would be a 429.
    EXPECT_EQ(offer(files, pinHash).status, 200);
}

// The existence check reads a name as the writing does, which refuses
// folders that lead outside: it tells nothing of what is out there.
TEST_F(ReceiveTest, TheExistenceCheckDoesNotLookThroughLinksOutOfTheFolder) {
    const QString outside = fx.store.dir.filePath("outside");
    writeFile(outside + "/secret.txt", "x");
    ASSERT_TRUE(QFile::link(outside, fx.inbox + "/link"));
    writeFile(inInbox("here.txt"), "x");
    // Both files can be reached on disk, one of them through the link. Only here.txt may be named
    // in the reply.
    const Reply reply = offer({{"f1", "link/secret.txt", 1}, {"f2", "here.txt", 1}});
    EXPECT_EQ(reply.status, 428);
    EXPECT_EQ(reply.message(), "here.txt");
    // Offered alone, the path through the link is accepted as if nothing were there. The refusal
    // comes when the file is uploaded, as the link/escape.txt case of HostileNameTest shows.
    const Reply alone = offer({{"f1", "link/secret.txt", 1}});
    EXPECT_EQ(alone.status, 200);
}

// A file is replaced only if the pairing allows it and the offer asks for it. In the other cases
// here the offer is accepted and the new file gets a free name. The 428 question is left for a
// sender who may overwrite but has not said whether to, as in OfferCheckTest.
TEST_F(ReceiveTest, ExistingFilesGetFreeNamesWhenNotOverwriting) {
    struct Case {
        const char* name;
        bool allowOverwrite;
        std::optional<bool> overwrite;
        bool replaces;
    };
    for (const Case& c : {Case{"asked not to", true, false, false},
                          Case{"may not, asks nothing", false, std::nullopt, false},
                          Case{"may not, asks to", false, true, false},
                          Case{"may and asks to", true, true, true}}) {
        SCOPED_TRACE(c.name);
        // Every round needs its own receiver, since the permission belongs to the pairing and
        // a.txt must hold its old content again.
        ReceiverFixture fresh;
        fresh.pair(peerA, {.allowOverwrite = c.allowOverwrite});
        writeFile(fresh.inbox + "/a.txt", "old");
        const Reply reply = fresh.send({.route = "pre-upload",
                                        .body = jsonBody(preUploadBody(pairA, {{"f1", "a.txt", 3}},
                                                                       std::nullopt, c.overwrite)),
                                        .as = &peerA});
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(fresh.session()->overwriteFiles, c.replaces);
        const Json session = reply.json();
        const Reply sent =
            fresh.send({.route = "upload",
                        .query = {{"sessionId", QString::fromStdString(session["sessionId"])},
                                  {"fileId", "f1"},
                                  {"token", QString::fromStdString(session["files"]["f1"])}},
                        .body = "new",
                        .as = &peerA});
        EXPECT_EQ(sent.status, 200);
        EXPECT_EQ(readAll(fresh.inbox + "/a.txt"), c.replaces ? "new" : "old");
        if (!c.replaces) {
            // Numbering begins at 2 and goes before the extension, so a.txt becomes a-2.txt.
            EXPECT_EQ(readAll(fresh.inbox + "/a-2.txt"), "new");
        }
    }
}

// --- upload checks, in their order -------------------------------------------

TEST_F(ReceiveTest, AnUploadWithoutASessionIsRefused) {
    const Reply reply = fx.send({.route = "upload",
                                 .query = {{"sessionId", "s"}, {"fileId", "f"}, {"token", "t"}},
                                 .body = "x",
                                 .as = &peerA});
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(reply.message(), "No session");
    EXPECT_EQ(fx.logs(), QStringList{"[TCP] Received /UPLOAD from 127.0.0.1"});
}

TEST_F(ReceiveTest, UploadChecksRunInOrder) {
    // peerB is paired too, so its refusal below comes from the rule that a session belongs to the
    // certificate that opened it, not from a missing pairing.
    fx.pair(peerB);
    const Json session = accepted({{"f1", "a.txt", 1}, {"f2", "b.txt", 1}});
    const QString id = QString::fromStdString(session["sessionId"]);
    const QString token = QString::fromStdString(session["files"]["f1"]);
    const QList<QPair<QString, QString>> rightQuery{
        {"sessionId", id}, {"fileId", "f1"}, {"token", token}};
    struct Case {
        const char* name;
        Call call;
        int status;
        QString message;
    };
    // The cases share one session, so a refusal must leave it untouched for the next. The order
    // they show is address, certificate, missing parameters, session id, token. The first case has
    // no query at all and still gets the address message; the one with both a wrong session and a
    // wrong token gets the session message.
    const Case cases[] = {
        {"another address before anything else",
         Call{.route = "upload", .as = &peerA, .from = "127.0.0.2"}, 403,
         "Invalid IP address: 127.0.0.2"},
        // The address, session and token are not enough: the certificate that made the offer
        // goes with them.
        {"no certificate", Call{.route = "upload", .query = rightQuery, .body = "x"}, 403,
         "Invalid certificate"},
        {"another paired device's certificate",
         Call{.route = "upload", .query = rightQuery, .body = "x", .as = &peerB}, 403,
         "Invalid certificate"},
        {"missing token",
         Call{.route = "upload", .query = {{"sessionId", id}, {"fileId", "f1"}}, .as = &peerA}, 400,
         "Missing parameters"},
        {"wrong session before a wrong token",
         Call{.route = "upload",
              .query = {{"sessionId", "other"}, {"fileId", "f1"}, {"token", "bad"}},
              .as = &peerA},
         403, "Invalid session id"},
        {"unknown file",
         Call{.route = "upload",
              .query = {{"sessionId", id}, {"fileId", "f9"}, {"token", token}},
              .as = &peerA},
         403, "Invalid token"},
        {"another file's token",
         Call{.route = "upload",
              .query = {{"sessionId", id}, {"fileId", "f2"}, {"token", token}},
              .as = &peerA},
         403, "Invalid token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.clearLogs();
        const Reply reply = fx.send(c.call);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.message(), c.message);
        EXPECT_EQ(fx.logs(), QStringList{"[TCP] Received /UPLOAD from " + c.call.from});
    }
    // None of the refusals may mark a file as started or failed, or a stray request could spoil a
    // transfer that is still to come.
    const ReceiveSessionState after = *fx.session();
    for (const auto& [fileId, file] : after.files) {
        EXPECT_EQ(file.status, FileStatus::queue) << fileId.toStdString();
    }
}

// A cut or changed file never looks whole: an upload of another length than its offer said
// fails as such, before anything of it is written, and is not listed.
TEST_F(ReceiveTest, AnUploadOfAnotherLengthThanOfferedFails) {
    struct Case {
        const char* name;
        qint64 offered;
        qint64 sent;
    };
    // The first case offers 1 GiB and sends ten bytes, the second offers one byte and sends 8 MiB.
    // The third sends nothing for one byte, which must not pass for an empty file.
    const Case cases[] = {
        {"shorter", 1024LL * 1024 * 1024, 10},
        {"longer", 1, 8 * 1024 * 1024},
        {"emptyForOneByte", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.window.visible = false;
        const Json session = accepted({{"f1", "a.bin", c.offered}});
        const Reply reply = fx.send(upload(session, "f1", QByteArray(c.sent, 'x')));
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(reply.message(), "Could not save file");
        const ReceivingFile file = *fx.lastSession()->files.find("f1");
        EXPECT_EQ(file.status, FileStatus::failed);
        EXPECT_EQ(file.failure, std::optional(ReceiveFailure::sizeMismatch));
        EXPECT_EQ(fx.lastSession()->status, SessionStatus::finishedWithErrors);
        // The listing includes hidden entries, so this also rules out a temporary file or folder
        // left over from the attempt.
        EXPECT_TRUE(tree(fx.inbox).isEmpty());
        EXPECT_TRUE(historyNames().isEmpty());
        // The next round makes a new offer, which would get 409 while this session is still open.
        ASSERT_TRUE(testing::waitUntil([&] { return !fx.session(); }));
        EXPECT_EQ(fx.dialogs.calls().back().title,
                  "Alpha: 1 file failed (the file that arrived is not the size that was offered)");
    }
}

TEST_F(ReceiveTest, ASessionThatEndedTakesNoMoreUploads) {
    const Json session = accepted({{"f1", "a.txt", 1}, {"f2", "b.txt", 1}});
    // Sets an ended status while the session stays in place. Closing it would give "No session"
    // and never reach the status check.
    fx.server().setState([](const auto& s) {
        auto next = s;
        next->session->status = SessionStatus::canceledBySender;
        return next;
    });
    const Reply reply = fx.send(upload(session, "f1", "x"));
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(reply.message(), "Recipient is in wrong state");
}

TEST_F(ReceiveTest, ATokenWorksOnce) {
    // The second file keeps the session open after the first has arrived. With f1 alone the
    // session would have ended, and the repeat would be refused for that and not for its used
    // token.
    const Json session = accepted({{"f1", "a.txt", 1}, {"f2", "b.txt", 1}});
    EXPECT_EQ(fx.send(upload(session, "f1", "x")).status, 200);
    const Reply again = fx.send(upload(session, "f1", "x"));
    EXPECT_EQ(again.status, 403);
    EXPECT_EQ(again.message(), "Invalid token");
}

TEST_F(ReceiveTest, AnUploadNeedsItsLength) {
    const Json session = accepted({{"f1", "a.txt", 1}});
    Call call = upload(session, "f1", "x");
    // Leaves out the length of the body. The 411 comes without marking the file as failed, so the
    // session goes on and a proper upload can follow.
    call.withLength = false;
    const Reply reply = fx.send(call);
    EXPECT_EQ(reply.status, 411);
    EXPECT_EQ(reply.message(), "Length required");
    // The token is still good.
    EXPECT_EQ(fx.send(upload(session, "f1", "x")).status, 200);
}

// --- writing ------------------------------------------------------------------

TEST_F(ReceiveTest, TheLastFileEndsTheSessionAfterItsAnswer) {
    // Starts with the window hidden, so that the test can count the one time it is shown.
    fx.window.visible = false;
    // The second file is empty. It must still be created, and it must count as the file that
    // completes the session.
    const Json session = accepted({{"f1", "a.txt", 5}, {"f2", "sub/b.txt", 0}});
    const QString id = QString::fromStdString(session["sessionId"]);
    fx.clearLogs();

    const Reply first = fx.send(upload(session, "f1", "hello"));
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.json(), Json::object());
    EXPECT_EQ(readAll(inInbox("a.txt")), "hello");
    EXPECT_EQ(fx.session()->files.find("f1")->status, FileStatus::finished);
    EXPECT_EQ(fx.session()->files.find("f1")->path, std::optional<QString>(inInbox("a.txt")));
    // Using a token removes it from the session, which is why a second upload with it finds
    // nothing to match.
    EXPECT_FALSE(fx.session()->files.find("f1")->token.has_value());
    EXPECT_TRUE(fx.session()->startTime.has_value());
    // Progress is kept while the session is open, so the finished file still reads 1.0 here. It is
    // dropped with the session, as checked further down.
    EXPECT_EQ(fx.container->progressProvider().progress(id, "f1"), 1.0);
    EXPECT_EQ(fx.logs(), (QStringList{"[TCP] Received /UPLOAD from 127.0.0.1",
                                      "[TCP] Saving a.txt to " + inInbox("a.txt"),
                                      "[TCP] Saving file a.txt"}));

    const Reply second = fx.send(upload(session, "f2", ""));
    EXPECT_EQ(second.status, 200);
    // readAll() cannot tell an empty file from a missing one, so the existence is checked
    // directly.
    EXPECT_TRUE(QFileInfo(inInbox("sub/b.txt")).isFile());
    ASSERT_TRUE(fx.lastSession().has_value());
    // The final status is already set when the last reply arrives. The session itself may take a
    // little longer to go, hence the wait below.
    EXPECT_EQ(fx.lastSession()->status, SessionStatus::finished);
    EXPECT_TRUE(fx.lastSession()->endTime.has_value());
    EXPECT_EQ(historyNames(), (QStringList{"sub/b.txt", "a.txt"}));

    ASSERT_TRUE(testing::waitUntil([&] { return !fx.session(); }));
    EXPECT_TRUE(fx.container->progressProvider().sessionProgress(id).isEmpty());
    EXPECT_EQ(fx.window.shows, 1);
    EXPECT_EQ(fx.dialogs.calls().back().title, "Alpha: Uploaded 2 files");
}

TEST_F(ReceiveTest, FilesInAnyOrderEndTheSessionWithTheLastOne) {
    fx.window.visible = false;
    const Json session = accepted({{"f1", "a.txt", 1}, {"f2", "b.txt", 1}, {"f3", "c.txt", 1}});
    // The last file in the offer arrives before the first one. The session must end when no file
    // is outstanding, not when the last of the list is done.
    for (const char* id : {"f2", "f3"}) {
        EXPECT_EQ(fx.send(upload(session, id, "x")).status, 200);
        EXPECT_EQ(fx.session()->status, SessionStatus::sending) << id;
    }
    EXPECT_EQ(fx.send(upload(session, "f1", "x")).status, 200);
    ASSERT_TRUE(fx.lastSession().has_value());
    EXPECT_EQ(fx.lastSession()->status, SessionStatus::finished);
    ASSERT_TRUE(testing::waitUntil([&] { return !fx.session(); }));

    // The next session counts its own files from its first.
    const Json next = accepted({{"g1", "d.txt", 1}, {"g2", "e.txt", 1}});
    EXPECT_EQ(fx.send(upload(next, "g1", "x")).status, 200);
    // One of two files is in. If the three from the session before were still counted, this one
    // would end too early.
    EXPECT_EQ(fx.session()->status, SessionStatus::sending);
    EXPECT_EQ(fx.send(upload(next, "g2", "x")).status, 200);
    EXPECT_EQ(fx.lastSession()->status, SessionStatus::finished);
}

TEST_F(ReceiveTest, AFailedFileEndsTheSessionWithErrorsAndIsNotListed) {
    writeFile(inInbox("b.txt"), "original");
    // Overwriting is asked for, so the broken upload is aimed at a file that already has content
    // worth keeping.
    const Json session = accepted({{"f1", "a.txt", 5}, {"f2", "b.txt", 8}}, true);
    ASSERT_TRUE(fx.session()->overwriteFiles);

    EXPECT_EQ(fx.send(upload(session, "f1", "hello")).status, 200);
    fx.clearLogs();
    Call cut = upload(session, "f2", "replaced");
    // Three of the eight bytes go out before the connection is cut.
    cut.sendFirst = 3;
    cut.cutOff = true;
    // Started but not waited for: a connection that was cut brings no answer to read.
    const PendingReply gone = fx.start(cut);
    // Asks lastSession() because the failed file is also the last one, so session() may already be
    // empty when the condition is checked.
    ASSERT_TRUE(
        testing::waitUntil([&] { return fx.lastSession()->status != SessionStatus::sending; }));
    // The old content must survive a broken replacement, so new bytes may not reach the final path
    // until the upload is complete.
    EXPECT_EQ(readAll(inInbox("b.txt")), "original");
    EXPECT_EQ(tree(fx.inbox), (QStringList{"a.txt", "b.txt"}));

    const ReceivingFile broken = *fx.lastSession()->files.find("f2");
    EXPECT_EQ(broken.status, FileStatus::failed);
    ASSERT_TRUE(broken.errorMessage.has_value());
    EXPECT_EQ(fx.logs().last(), "[TCP] Failed to save file b.txt: " + *broken.errorMessage);
    EXPECT_EQ(fx.lastSession()->status, SessionStatus::finishedWithErrors);
    EXPECT_EQ(historyNames(), QStringList{"a.txt"});
    ASSERT_TRUE(testing::waitUntil([&] { return !fx.session(); }));
    // What failed is never announced as uploaded.
    EXPECT_EQ(fx.dialogs.calls().back().kind, FakeDialogService::Kind::errorSnackBar);
    EXPECT_EQ(fx.dialogs.calls().back().title, "Alpha: 1 file failed (the sender stopped sending)");
}

// The message at the end of a session whose files failed says how many and why.
struct FailedSession {
    const char* name;
    std::function<void(ReceiverFixture&)> prepare;
    // What it returns stays open until the end of the test.
    std::function<std::optional<PendingReply>(ReceiverFixture&, const Json& session)> upload;
    const char* message;
};

// Covers the closing message only, so each case brings its own way of making files fail and leaves
// the offer of two files of 100 bytes to the test.
class FailedSessionTest : public ::testing::TestWithParam<FailedSession> {};

TEST_P(FailedSessionTest, TellsHowManyFilesFailedAndWhy) {
    const FailedSession& c = GetParam();
    ReceiverFixture fx;
    fx.pair(peerA);
    if (c.prepare) c.prepare(fx);
    const Reply offered =
        fx.send({.route = "pre-upload",
                 .body = jsonBody(preUploadBody(ReceiverFixture::pairIdOf(peerA),
                                                {{"f1", "a.txt", 100}, {"f2", "b.txt", 100}})),
                 .as = &peerA});
    ASSERT_EQ(offered.status, 200) << offered.body.toStdString();
    // Holds a started upload until the test ends, so that dropping it early cannot be what causes
    // the failure.
    const std::optional<PendingReply> open = c.upload(fx, offered.json());
    ASSERT_TRUE(testing::waitUntil([&] { return !fx.session(); }));
    ASSERT_TRUE(fx.lastSession().has_value());
    EXPECT_EQ(fx.lastSession()->status, SessionStatus::finishedWithErrors);
    const auto& calls = fx.dialogs.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, FakeDialogService::Kind::errorSnackBar);
    EXPECT_EQ(calls.back().title, QString::fromUtf8(c.message));
    // Goes through the whole list, so a success message shown earlier in the session fails the
    // test as well as one at the end.
    for (const auto& call : calls)
        EXPECT_FALSE(call.title.contains("Uploaded")) << call.title.toStdString();
}

// Does what ReceiveTest::upload does, for tests and tables that do not derive from that class. It
// too only builds the call.
Call uploadOf(const Json& session, const char* fileId, QByteArray bytes) {
    return Call{.route = "upload",
                .query = {{"sessionId", QString::fromStdString(session["sessionId"])},
                          {"fileId", fileId},
                          {"token", QString::fromStdString(session["files"][fileId])}},
                .body = std::move(bytes),
                .as = &peerA};
}

// The second upload gets 500 and not "No session": one failed file leaves the session open for the
// others. Nothing is left pending, so there is nothing to hand back.
std::optional<PendingReply> sendBoth(ReceiverFixture& fx, const Json& session) {
    EXPECT_EQ(fx.send(uploadOf(session, "f1", QByteArray(100, 'x'))).status, 500);
    EXPECT_EQ(fx.send(uploadOf(session, "f2", QByteArray(100, 'x'))).status, 500);
    return std::nullopt;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedSessionTest,
    ::testing::Values(
        FailedSession{"UnwritableFolder",
                      [](ReceiverFixture& fx) {
                          // Something that is no folder where the receive folder should be.
                          ASSERT_TRUE(QDir(fx.inbox).removeRecursively());
                          // With a plain file at that path no folder can be made there. Unlike
                          // removed write permissions, this also stops a test run as root.
                          writeFile(fx.inbox, "x");
                      },
                      sendBoth, "Alpha: 2 files failed (the receive folder cannot be written)"},
        FailedSession{"SenderCutOffAfterOneFile", nullptr,
                      [](ReceiverFixture& fx, const Json& session) -> std::optional<PendingReply> {
                          // The first file arrives whole, so the message must count one failure
                          // and not both files of the session.
                          EXPECT_EQ(fx.send(uploadOf(session, "f1", QByteArray(100, 'x'))).status,
                                    200);
                          Call cut = uploadOf(session, "f2", QByteArray(100, 'x'));
                          cut.sendFirst = 40;
                          cut.cutOff = true;
                          return fx.start(cut);
                      },
                      "Alpha: 1 file failed (the sender stopped sending)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiveTest, ACutOffUploadLeavesNoFile) {
    // The one-byte second file is never sent. It keeps the session open, so the failure of the
    // first can be seen in session() without the session ending.
    const Json session = accepted({{"f1", "a.txt", 100}, {"f2", "b.txt", 1}});
    Call cut = upload(session, "f1", QByteArray(100, 'x'));
    cut.sendFirst = 40;
    cut.cutOff = true;
    const PendingReply gone = fx.start(cut);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return fx.session()->files.find("f1")->status == FileStatus::failed; }));
    EXPECT_TRUE(tree(fx.inbox).isEmpty());
    EXPECT_EQ(fx.session()->status, SessionStatus::sending);
    EXPECT_TRUE(historyNames().isEmpty());
}

TEST_F(ReceiveTest, AFailedFileLeavesNoFoldersBehind) {
    // This folder was there before the session and has content of its own, so the clean-up must
    // stop at it.
    writeFile(inInbox("kept/old.txt"), "x");
    // Two folders, new and deeper, have to be made for this file. When the upload breaks off both
    // must go again, and kept/old.txt must stay.
    const Json session = accepted({{"f1", "kept/new/deeper/a.txt", 100}, {"f2", "b.txt", 1}});
    Call cut = upload(session, "f1", QByteArray(100, 'x'));
    cut.sendFirst = 40;
    cut.cutOff = true;
    const PendingReply gone = fx.start(cut);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return fx.session()->files.find("f1")->status == FileStatus::failed; }));
    EXPECT_EQ(tree(fx.inbox), (QStringList{"kept", "kept/old.txt"}));
}

// The offer is accepted in every case; a null landsAt means that the upload is refused later, with
// the file marked as failed.
struct HostileName {
    const char* offered;
    const char* landsAt;  // relative to the receive folder; null: refused
    QStringList tree;     // what the receive folder holds afterwards
};

class HostileNameTest : public ::testing::TestWithParam<HostileName> {};

TEST_P(HostileNameTest, LandsInsideTheReceiveFolderOrIsRefused) {
    const HostileName& c = GetParam();
    ReceiverFixture fx;
    fx.pair(peerA);
    const QString outside = fx.store.dir.filePath("outside");
    QDir().mkpath(outside);
    // A link inside the receive folder that points out of it lets a name without any ".." try to
    // leave. It also shows up in every expected listing.
    ASSERT_TRUE(QFile::link(outside, fx.inbox + "/link"));
    const Reply offered =
        fx.send({.route = "pre-upload",
                 .body = jsonBody(preUploadBody(pairA, {{"f1", QString::fromUtf8(c.offered), 4}})),
                 .as = &peerA});
    ASSERT_EQ(offered.status, 200);
    const Json session = offered.json();
    const Reply reply =
        fx.send({.route = "upload",
                 .query = {{"sessionId", QString::fromStdString(session["sessionId"])},
                           {"fileId", "f1"},
                           {"token", QString::fromStdString(session["files"]["f1"])}},
                 .body = "data",
                 .as = &peerA});
    if (c.landsAt) {
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(readAll(fx.inbox + u'/' + QString::fromUtf8(c.landsAt)), "data");
        EXPECT_EQ(fx.lastSession()->status, SessionStatus::finished);
    } else {
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(reply.message(), "Could not save file");
        EXPECT_EQ(fx.lastSession()->files.find("f1")->status, FileStatus::failed);
        EXPECT_EQ(fx.lastSession()->status, SessionStatus::finishedWithErrors);
    }
    // Checked for accepted and refused names alike: whatever the reply was, nothing may have been
    // written outside.
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_EQ(tree(fx.inbox), c.tree);
}

// "../../x" loses its ".." parts, "/etc/passwd" its leading slash, and "C:\x\y" its drive, with
// backslashes read as separators. A control character turns into "_", while the direction marks
// and zero-width characters here are dropped. The temporary folder's own name gets a "_" in front.
// The literal with \x01 is split because the b after it would otherwise be read as part of the hex
// number.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    ::testing::Values(HostileName{"../../x", "x", {"link", "x"}},
                      HostileName{"/etc/passwd", "etc/passwd", {"etc", "etc/passwd", "link"}},
                      HostileName{"C:\\x\\y", "x/y", {"link", "x", "x/y"}},
                      HostileName{"a\x01"
                                  "b",
                                  "a_b",
                                  {"a_b", "link"}},
                      HostileName{"link/escape.txt", nullptr, {"link"}},
                      // The override would show "photoexe.jpg".
                      HostileName{"photo\u202egpj.exe", "photogpj.exe", {"link", "photogpj.exe"}},
                      HostileName{
                          "a\u2066b\u2069/c\u200f.txt", "ab/c.txt", {"ab", "ab/c.txt", "link"}},
                      // Characters of no width would show "photo.jpg" for another name.
                      HostileName{"pho\u200bto.jpg\ufeff", "photo.jpg", {"link", "photo.jpg"}},
                      // The folder of temporary files is out of reach.
                      HostileName{".quendrel-partial/1.part",
                                  "_.quendrel-partial/1.part",
                                  {"_.quendrel-partial", "_.quendrel-partial/1.part", "link"}}),
    [](const auto& info) { return testing::caseName(info.param.offered); });

// A peer may offer any name its own system allows; the ones this file system
// refuses are made safe when offered, so that their files land.
TEST_F(ReceiveTest, NamesTheFileSystemRefusesLandUnderSafeNames) {
    // 300 letters and ".txt" make 304 characters, while common file systems allow 255 bytes in a
    // name. Cutting the stem to 251 keeps the extension and comes to exactly 255.
    const QString longName = QString(300, u'n') + ".txt";
    const QString shortened = QString(251, u'n') + ".txt";
    // Takes the shortened name in advance, so both long files need a number as well.
    writeFile(inInbox(shortened), "old");
    const Json session =
        accepted({{"f1", "tab\there.txt", 2}, {"f2", longName, 2}, {"f3", longName, 2}}, false);
    EXPECT_EQ(fx.session()->files.find("f1")->desiredName, "tab_here.txt");
    EXPECT_EQ(fx.session()->files.find("f2")->desiredName, shortened);
    for (const char* id : {"f1", "f2", "f3"}) {
        // The file id doubles as the content. It is two bytes long, as offered, and shows
        // afterwards which file landed under which name.
        const Reply reply = fx.send(upload(session, id, id));
        EXPECT_EQ(reply.status, 200) << id << ": " << reply.body.toStdString();
    }
    EXPECT_EQ(readAll(inInbox("tab_here.txt")), "f1");
    EXPECT_EQ(readAll(inInbox(shortened)), "old");
    // The number needs room too: 249 letters, "-2" and ".txt" are 255 again. Adding it to the 251
    // letters would go over the limit once more.
    EXPECT_EQ(readAll(inInbox(QString(249, u'n') + "-2.txt")), "f2");
    EXPECT_EQ(readAll(inInbox(QString(249, u'n') + "-3.txt")), "f3");
    EXPECT_EQ(fx.lastSession()->status, SessionStatus::finished);
}

TEST_F(ReceiveTest, TwoFilesOfOneNameGetNumberedNames) {
    writeFile(inInbox("photo.jpg"), "old");
    // Says outright not to overwrite. Without an answer to that question the offer would get 428,
    // because photo.jpg exists.
    const Json session = accepted({{"f1", "photo.jpg", 1}, {"f2", "photo.jpg", 1}}, false);
    EXPECT_EQ(fx.send(upload(session, "f1", "1")).status, 200);
    EXPECT_EQ(fx.send(upload(session, "f2", "2")).status, 200);
    EXPECT_EQ(readAll(inInbox("photo.jpg")), "old");
    EXPECT_EQ(readAll(inInbox("photo-2.jpg")), "1");
    EXPECT_EQ(readAll(inInbox("photo-3.jpg")), "2");
}

// Overwriting is for the files that were there before the session: two files of one name in
// it both land, the later one under a free name, whether they come one after the other or
// overlap.
TEST_F(ReceiveTest, TwoFilesOfOneNameBothLandWhenOverwriting) {
    for (const bool overlapping : {false, true}) {
        SCOPED_TRACE(overlapping ? "overlapping" : "one after the other");
        // The round before has filled the folder, and the numbers expected below depend on exactly
        // which names are taken.
        ASSERT_TRUE(QDir(fx.inbox).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(fx.inbox));
        writeFile(inInbox("photo.jpg"), "old");
        // The first numbered name is taken by a file from before the session. It was not offered,
        // so it must stay as it is, and the second file moves on to photo-3.jpg.
        writeFile(inInbox("photo-2.jpg"), "other");
        const Json session = accepted({{"f1", "photo.jpg", 5}, {"f2", "photo.jpg", 6}}, true);
        ASSERT_TRUE(fx.session()->overwriteFiles);
        Call first = upload(session, "f1", "first");
        if (overlapping) first.sendFirst = 2;
        PendingReply pending = fx.start(first);
        if (overlapping) {
            // The second upload may start only once the first is being received. Otherwise the two
            // could come in either order, and so could their names.
            ASSERT_TRUE(testing::waitUntil(
                [&] { return fx.session()->files.find("f1")->status == FileStatus::sending; }));
        } else {
            EXPECT_EQ(pending.get().status, 200);
        }
        // In the overlapping round this file is complete before the first one, yet it still gets
        // the numbered name. The name must therefore be settled when an upload starts and not when
        // it finishes.
        EXPECT_EQ(fx.send(upload(session, "f2", "second")).status, 200);
        if (overlapping) {
            pending.sendRest();
            EXPECT_EQ(pending.get().status, 200);
        }
        EXPECT_EQ(readAll(inInbox("photo.jpg")), "first");
        EXPECT_EQ(readAll(inInbox("photo-2.jpg")), "other");
        EXPECT_EQ(readAll(inInbox("photo-3.jpg")), "second");
        EXPECT_EQ(fx.lastSession()->status, SessionStatus::finished);
        ASSERT_TRUE(testing::waitUntil([&] { return !fx.session(); }));
    }
}

// A received file whose name has the form temporary files once had is a file like any other:
// the sweep at the next start leaves it, with its Inbox entry.
TEST_F(ReceiveTest, AReceivedFileNamedLikeATemporaryFileSurvivesTheSweep) {
    const Json session = accepted({{"f1", ".x.part-abc", 5}, {"f2", "sub/.y.part-0", 2}});
    EXPECT_EQ(fx.send(upload(session, "f1", "hello")).status, 200);
    EXPECT_EQ(fx.send(upload(session, "f2", "hi")).status, 200);
    // Runs the sweep directly in place of a restart. The files and the history must be the same
    // afterwards.
    EXPECT_TRUE(blockingWait(removeLeftoverTemporaryFiles(fx.inbox)).isEmpty());
    EXPECT_EQ(readAll(inInbox(".x.part-abc")), "hello");
    EXPECT_EQ(readAll(inInbox("sub/.y.part-0")), "hi");
    EXPECT_EQ(historyNames(), (QStringList{"sub/.y.part-0", ".x.part-abc"}));
}

TEST_F(ReceiveTest, ProgressIsTheShareOfTheOfferedSize) {
    const Json session = accepted({{"f1", "a.txt", 20}});
    const QString id = QString::fromStdString(session["sessionId"]);
    QList<double> seen;
    QObject::connect(&fx.container->progressProvider(), &HolderBase::changed, [&] {
        // The signal stands for any change of progress, including entries being dropped at the end
        // of the session. Without this check a reading for a file that is no longer there could be
        // added.
        if (fx.container->progressProvider().sessionProgress(id).contains("f1")) {
            seen << fx.container->progressProvider().progress(id, "f1");
        }
    });
    // A longer body than offered is refused (AnUploadOfAnotherLengthThanOfferedFails).
    EXPECT_EQ(fx.send(upload(session, "f1", QByteArray(20, 'x'))).status, 200);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), 1.0);  // one chunk: reported once written
    EXPECT_EQ(seen.last(), 1.0);
    EXPECT_EQ(readAll(inInbox("a.txt")).size(), 20);
}

// --- the receiver cancels -------------------------------------------------------

TEST_F(ReceiveTest, TheReceiverCancelsAndTellsTheSender) {
    const Json session = accepted({{"f1", "a.txt", 1}});
    const QString id = QString::fromStdString(session["sessionId"]);
    // Takes effect at once: the session is gone on return, with no upload or reply needed first.
    fx.receiveSession().cancelReceiveSession();
    EXPECT_FALSE(fx.session().has_value());
    // The fixture records the notice, so the test can check that exactly one was made out and that
    // it names the sender's address and the session that was closed.
    ASSERT_EQ(fx.recorded.cancelNotices.size(), 1u);
    EXPECT_EQ(fx.recorded.cancelNotices.front().first.ip, "127.0.0.1");
    EXPECT_EQ(fx.recorded.cancelNotices.front().second, id);
    const Reply late = fx.send(upload(session, "f1", "x"));
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(late.message(), "No session");
}

TEST_F(ReceiveTest, ASessionClosedWhileAFileIsWrittenListsNothing) {
    const Json session = accepted({{"f1", "a.txt", 4}, {"f2", "b.txt", 4}});
    Call call = upload(session, "f1", "data");
    // Only the head of the request goes out, so the upload passes its checks and takes its token
    // while the body is still to come.
    call.sendFirst = 0;
    PendingReply pending = fx.start(call);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return fx.session()->files.find("f1")->status == FileStatus::sending; }));
    fx.server().closeReceiveSession();
    pending.sendRest();
    const Reply reply = pending.get();
    EXPECT_EQ(reply.status, 500);
    // The upload was accepted before the session closed, so it ends with a 500 and not with the
    // "No session" that a new upload would get.
    EXPECT_EQ(reply.message(), "Server is in invalid state");
    EXPECT_TRUE(historyNames().isEmpty());
    // Bytes that arrive after the close must not bring back a progress entry, as there is no
    // session left that would remove it.
    EXPECT_TRUE(fx.container->progressProvider()
                    .sessionProgress(QString::fromStdString(session["sessionId"]))
                    .isEmpty());
    EXPECT_FALSE(QFile::exists(inInbox("a.txt")));
}

TEST_F(ReceiveTest, ASenderThatNeverHearsOfTheCancelLeavesNoFileBehind) {
    // The cancel notice goes nowhere here: the sender goes on sending the whole body.
    const Json session = accepted({{"f1", "big.bin", 4 * 1024 * 1024}});
    Call call = upload(session, "f1", QByteArray(4 * 1024 * 1024, 'x'));
    // 300 KiB of the 4 MiB go out before the cancel, so it falls in the middle of a transfer and
    // not ahead of its first byte.
    call.sendFirst = 300 * 1024;
    PendingReply pending = fx.start(call);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return fx.session()->files.find("f1")->status == FileStatus::sending; }));
    fx.receiveSession().cancelReceiveSession();
    // The sender does not stop, so the receiver has to cope with the rest of the body and still
    // give an answer.
    pending.sendRest();
    const Reply reply = pending.get();
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.message(), "Server is in invalid state");
    EXPECT_FALSE(QFile::exists(inInbox("big.bin")));
    EXPECT_TRUE(historyNames().isEmpty());
}

// --- a sender that goes away -----------------------------------------------------

constexpr std::chrono::milliseconds shortStallLimit{600};

// For senders that fall silent. The receiver gets a stall limit of 600 ms so that the tests need
// not wait long, and both peers are paired so that one can take over when the other is given up.
class StalledSenderTest : public ::testing::Test {
protected:
    ReceiverFixture stalled{shortStallLimit};

    void SetUp() override {
        stalled.pair(peerA);
        stalled.pair(peerB);
    }

    Reply offerFrom(const testing::Peer& peer, const std::vector<Offer>& files) {
        return stalled.send(
            {.route = "pre-upload",
             .body = jsonBody(preUploadBody(ReceiverFixture::pairIdOf(peer), files)),
             .as = &peer});
    }
};

TEST_F(StalledSenderTest, AnOfferNobodyUploadsEndsAndLetsTheNextSenderIn) {
    ASSERT_EQ(offerFrom(peerA, {{"f1", "a.txt", 3}, {"f2", "b.txt", 4}}).status, 200);
    // While the first session is open the second sender is turned away. This is the state the
    // stall limit has to end.
    EXPECT_EQ(offerFrom(peerB, {{"g1", "c.txt", 1}}).status, 409);

    ASSERT_TRUE(testing::waitUntil([&] { return !stalled.session(); }));
    const ReceiveSessionState ended = *stalled.lastSession();
    EXPECT_EQ(ended.status, SessionStatus::finishedWithErrors);
    EXPECT_TRUE(ended.endTime.has_value());
    // No upload was ever started, yet each file is marked as failed with a reason, so none stays
    // queued in a session that is over.
    for (const auto& [id, file] : ended.files) {
        EXPECT_EQ(file.status, FileStatus::failed);
        EXPECT_EQ(file.errorMessage, std::optional<QString>("The sender stopped sending"));
    }
    const QStringList logs = stalled.logs();
    // The limit appears in seconds, 600 ms as 0.6 s.
    EXPECT_TRUE(
        logs.contains("[TCP] Nothing arrived from Alpha, 127.0.0.1 for 0.6 s: ending the session"))
        << logs.join('\n').toStdString();
    EXPECT_TRUE(logs.contains("[TCP] Failed to save file a.txt: The sender stopped sending"));
    EXPECT_TRUE(logs.contains("[TCP] Failed to save file b.txt: The sender stopped sending"));
    EXPECT_EQ(stalled.dialogs.calls().back().kind, FakeDialogService::Kind::errorSnackBar);
    EXPECT_EQ(stalled.dialogs.calls().back().title,
              "Alpha: 2 files failed (the sender stopped sending)");

    // The offer that got 409 before is accepted now, which shows that the ended session no longer
    // blocks anyone.
    EXPECT_EQ(offerFrom(peerB, {{"g1", "c.txt", 1}}).status, 200);
}

TEST_F(StalledSenderTest, AnUploadThatFallsSilentLosesItsPartialFileAtOnce) {
    const Reply offered = offerFrom(peerA, {{"f1", "a.bin", 100}});
    ASSERT_EQ(offered.status, 200);
    const Json session = offered.json();
    Call call = uploadOf(session, "f1", QByteArray(100, 'x'));
    // Sends 40 of the 100 bytes and then nothing, with the connection left open. This is the
    // difference from the cut-off uploads above, where the break itself gives the failure away.
    call.sendFirst = 40;
    PendingReply silent = stalled.start(call);
    // The partial file is there while the sender is silent, and only that long.
    ASSERT_TRUE(testing::waitUntil([&] { return !tree(stalled.inbox).isEmpty(); }));
    ASSERT_TRUE(testing::waitUntil([&] { return !stalled.session(); }));
    // Passes a limit of 200 in place of the default, so the partial file has to go promptly once
    // the session has ended.
    EXPECT_TRUE(testing::waitUntil([&] { return tree(stalled.inbox).isEmpty(); }, 200));
    // The sender's connection is still open, so the clean-up came from the silence and not from a
    // disconnect.
    EXPECT_FALSE(silent.connectionClosed());

    // The sender still gets its 500 although the rest of the body never came.
    const Reply reply = silent.get();
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(stalled.lastSession()->files.find("f1")->status, FileStatus::failed);
    EXPECT_TRUE(
        stalled.logs().contains("[TCP] Failed to save file a.bin: The sender stopped sending"));
    EXPECT_EQ(stalled.dialogs.calls().back().title,
              "Alpha: 1 file failed (the sender stopped sending)");
    EXPECT_TRUE(stalled.container->receiveHistoryProvider().value().isEmpty());
}

TEST_F(StalledSenderTest, ASlowSenderThatKeepsSendingIsNotCut) {
    const Reply offered = offerFrom(peerA, {{"f1", "a.bin", 100}, {"f2", "b.bin", 1}});
    ASSERT_EQ(offered.status, 200);
    const Json session = offered.json();
    // Slower than the limit in all, never silent for that long.
    testing::spin(int(shortStallLimit.count()) / 6);
    Call call = uploadOf(session, "f1", QByteArray(100, 'x'));
    call.sendFirst = 10;
    PendingReply slow = stalled.start(call);
    // Each pause is 600 / 6 = 100 ms. With the one before the upload that makes nine, about 900 ms
    // in all and beyond the limit, while no single silence comes near it. The bytes add up to 10 +
    // 8 * 10 = 90, which leaves ten for sendRest().
    for (int i = 0; i < 8; ++i) {
        testing::spin(int(shortStallLimit.count()) / 6);
        slow.sendMore(10);
    }
    EXPECT_EQ(stalled.session()->status, SessionStatus::sending);
    slow.sendRest();
    EXPECT_EQ(slow.get().status, 200);
    // The second file is taken as usual, so the slow transfer did no harm to the session and it
    // can end without errors.
    EXPECT_EQ(stalled.send(uploadOf(session, "f2", "y")).status, 200);
    EXPECT_EQ(stalled.lastSession()->status, SessionStatus::finished);
}

}  // namespace
}  // namespace quendrel
