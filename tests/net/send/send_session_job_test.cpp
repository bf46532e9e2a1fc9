/*
 * Drives single send jobs against either a whole receiving node or a scripted HTTPS server, and
 * checks how each ends, what it logs and what the person is shown. JobFixture holds the state a
 * job works on and records its end signals and published statuses. With the scripted server a test
 * holds the offer, waits until it has arrived, answers it with acceptEveryFile, and then sets how
 * the server treats the upload. Steps in that order keep the offer and the upload apart, because
 * the server's mode and answer are shared by all its requests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/state/logs_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/selected_files_notifier.h"
#include "core/state/send_notifier.h"
#include "core/state/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "net/discovery/discovery_node.h"
#include "net/send/send_fixture.h"
#include "net/send/send_session_job.h"
#include "support/raw_https_server.h"
#include "support/state_fixture.h"
#include "ui/send/send_presenter.h"

namespace quendrel {
namespace {

using quendrel::FakeDialogService;
using testing::DiscoveryNode;
using testing::RawHttpsServer;
using testing::readFile;
using testing::testIdentity;
using testing::texts;
using testing::waitUntil;
using Kind = FakeDialogService::Kind;

// The sending side as one job sees it: the holders it is handed, and no container.
struct JobFixture {
    // The order of these members matters: persistence is opened from the store, settings read from
    // persistence, and the presenter is built on dialogs, settings and selection. They are
    // destroyed in reverse, so each outlives what uses it.
    testing::StoreFixture store;
    std::unique_ptr<PersistenceService> persistence = store.open();
    ProgressNotifier progress;
    LogsNotifier logs;
    SettingsNotifier settings{*persistence};
    NearbyDevicesNotifier nearby{logs};
    SelectedFilesNotifier selection{[] {}};
    // The same identity whose certificate hash Receiver stores as the sender's fingerprint; with
    // another one the receiver would not know this side as paired.
    ValueHolder<StoredSecurityContext> security{testIdentity(0)};
    // Records the pairing requests a job asks for.
    testing::FakeSendSessions sessions{progress};
    FakeDialogService dialogs;
    SendPresenter presenter{
        {.dialogs = &dialogs, .settings = settings, .selectedFiles = selection}};
    QTemporaryDir sources;
    // How each job ended, in order: "finished", "failed: <message>" or "cancelled".
    QStringList endings;
    // Each status the session was published with, while it was.
    QList<SessionStatus> published;
    // Copied into the services when job() is called, so a test must change it before that.
    std::chrono::milliseconds stallLimit = connectionLostAfter;

    JobFixture() {
        QObject::connect(&sessions, &HolderBase::changed, &sessions, [this] {
            for (const auto& [id, session] : sessions.value()) {
                // Sessions change many times under one status, so repeats in a row are dropped and
                // only the transitions stay. Once the session is removed the loop finds nothing
                // and adds nothing.
                if (published.isEmpty() || published.last() != session.status)
                    published << session.status;
            }
        });
    }

    static FavoriteDevice paired(const Device& target) {
        // The two ids are those of Receiver's record, crossed. The edited alias differs from the
        // device's own, so a test can tell which name a message uses: `Desk` comes from this
        // record, `Receiver` or `Scripted` from the device.
        return FavoriteDevice{.id = QStringLiteral("sender-side-id"),
                              .fingerprint = target.fingerprint,
                              .ip = target.ip,
                              .port = target.port,
                              .alias = target.alias,
                              .pairId = QStringLiteral("receiver-side-id"),
                              .editedAlias = QStringLiteral("Desk")};
    }

    std::unique_ptr<SendSessionJob> job(QList<CrossFile> files, const Device& target) {
        // The job is only built and wired here; the caller owns it and starts it with run(). It
        // holds on to the fixture's members, so the fixture must be declared first and outlive it.
        auto made = std::make_unique<SendSessionJob>(
            SendSessionServices{
                .sessions = sessions,
                .progress = progress,
                .logs = logs,
                .settings = settings,
                .nearby = nearby,
                .security = security,
                .presentation = &presenter,
                .stallLimit = stallLimit,
            },
            paired(target), std::move(files), target);
        SendSessionJob* raw = made.get();
        // The job is also the context of its connections, so they go when it does. Each handler
        // appends, so a job that ended twice would show two entries.
        QObject::connect(raw, &SendSessionJob::finished, raw, [this] { endings << "finished"; });
        QObject::connect(raw, &SendSessionJob::failed, raw,
                         [this](const SendSessionFailure& failure) {
                             endings << "failed: " + sendSessionFailureText(failure);
                         });
        QObject::connect(raw, &SendSessionJob::cancelled, raw, [this] { endings << "cancelled"; });
        return made;
    }

    CrossFile fileOnDisk(const QString& name, const QByteArray& bytes) {
        const QString path = sources.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        return CrossFile{
            .name = name, .fileType = fileTypeFromName(name), .size = bytes.size(), .path = path};
    }

    QStringList logLines() const {
        QStringList lines;
        for (const LogEntry& e : logs.value()) lines << e.log;
        return lines;
    }
    std::vector<FakeDialogService::Call> toasts() const {
        std::vector<FakeDialogService::Call> shown;
        for (const auto& call : dialogs.calls()) {
            // Only the snack bars count; PIN questions and upload summaries are recorded as calls
            // too and are looked up by their kind.
            if (call.kind == Kind::infoSnackBar || call.kind == Kind::errorSnackBar)
                shown.push_back(call);
        }
        return shown;
    }
};

// A whole device on 127.0.0.1 that knows the job's side as paired.
struct Receiver {
    // Declared before the node, which is given its address.
    FakeDialogService dialogs;
    DiscoveryNode node{
        1, QStringLiteral("Receiver"), QStringLiteral("127.0.0.1"), 0, std::nullopt, &dialogs};
    QString inbox = node.container->settingsProvider().value().uploadPath;

    Receiver() {
        QDir().mkpath(inbox);
        // Waited for, so the sender is a known paired device before a test can make an offer.
        blockingWait(node.container->favoritesProvider().dispatch(
            AddFavoriteAction{FavoriteDevice{.id = QStringLiteral("receiver-side-id"),
                                             .fingerprint = testIdentity(0).certificateHash,
                                             .ip = QStringLiteral("127.0.0.1"),
                                             .alias = QStringLiteral("Sender"),
                                             .pairId = QStringLiteral("sender-side-id")}}));
    }
    Device device() { return loopbackReceiver(node); }
    QStringList inboxNames() {
        return QDir(inbox).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
};

Device rawServerDevice(const RawHttpsServer& server) {
    return Device{.ip = QStringLiteral("127.0.0.1"),
                  .port = server.port(),
                  .fingerprint = testIdentity(2).certificateHash,
                  .alias = QStringLiteral("Scripted")};
}

TEST(SendSessionJob, OffersThenUploadsEveryFileAndFinishes) {
    JobFixture fx;
    Receiver receiver;
    auto job = fx.job({fx.fileOnDisk("a.txt", "from disk"),
                       testing::SendFixture::fileInMemory("b.txt", "from memory")},
                      receiver.device());
    blockingWait(job->run());

    EXPECT_EQ(fx.endings, QStringList{"finished"});
    // The offer is out while the status is waiting, and the files go under sending. No later
    // status is published: the session is removed instead, as the next check shows.
    EXPECT_EQ(fx.published, (QList<SessionStatus>{SessionStatus::waiting, SessionStatus::sending}));
    EXPECT_TRUE(fx.sessions.value().isEmpty());
    EXPECT_EQ(receiver.inboxNames(), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(readFile(receiver.inbox + "/a.txt"), "from disk");
    EXPECT_EQ(readFile(receiver.inbox + "/b.txt"), "from memory");
    const auto summaries = fx.dialogs.callsOf(Kind::uploadSummary);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].sent, 2);
    EXPECT_EQ(summaries[0].failed, 0);
    const QStringList logs = fx.logLines();
    EXPECT_EQ(logs.filter("[TCP] Sending /PRE-UPLOAD to Receiver, 127.0.0.1").size(), 1);
    EXPECT_TRUE(logs.contains("[TCP] Uploading a.txt to Receiver, 127.0.0.1"));
    EXPECT_TRUE(logs.contains("[TCP] Uploading b.txt to Receiver, 127.0.0.1"));
    EXPECT_TRUE(logs.contains("[TCP] Uploading finished successfully"));
    // A success is told by the summary alone, without a message beside it.
    EXPECT_TRUE(fx.toasts().empty());
}

TEST(SendSessionJob, AsksForThePinAgainUntilTheReceiverTakesIt) {
    JobFixture fx;
    Receiver receiver;
    blockingWait(receiver.node.container->settingsProvider().setPassword("4711"));
    // Answers are taken in the order they are queued: first a wrong PIN, then the right one.
    fx.dialogs.answerPin(QStringLiteral("1111"));
    fx.dialogs.answerPin(QStringLiteral("4711"));
    auto job = fx.job({fx.fileOnDisk("a.txt", "secret")}, receiver.device());
    blockingWait(job->run());

    EXPECT_EQ(fx.endings, QStringList{"finished"});
    EXPECT_EQ(receiver.inboxNames(), QStringList{"a.txt"});
    const auto asked = fx.dialogs.callsOf(Kind::pin);
    ASSERT_EQ(asked.size(), 2u);
    // The first question only says that the device is locked; after a wrong PIN the next one
    // carries an error as its hint.
    EXPECT_EQ(asked[0].hint, texts().peerNotices().isLocked("Desk"));
    EXPECT_FALSE(asked[0].hintIsError);
    EXPECT_EQ(asked[1].hint, texts().password().incorrectPassword());
    EXPECT_TRUE(asked[1].hintIsError);
    // Three offers: without a PIN, with 1111 and with 4711. The first two are refused with 423,
    // the third is taken.
    EXPECT_EQ(fx.logLines().filter("[TCP] Sending /PRE-UPLOAD").size(), 3);
    EXPECT_EQ(fx.logLines().filter("[423]").size(), 2);
}

TEST(SendSessionJob, ARefusalEndsTheJobWithTheMessageOfItsStatus) {
    struct Case {
        int status;
        QString message;
        bool pairsAgain;
    };
    for (const Case& c : {Case{401, texts().peerNotices().peerUnpairedDevice("Desk"), true},
                          Case{403, texts().peerNotices().peerNoUploadPermission("Desk"), false},
                          Case{409, texts().peerNotices().peerBusy("Desk"), false},
                          Case{500, QStringLiteral("[500] Could not save file"), false}}) {
        SCOPED_TRACE(c.status);
        JobFixture fx;
        RawHttpsServer server(testIdentity(2));
        ASSERT_TRUE(server.isListening());
        // Every status gets the same body, yet only 500 shows its message. For 401, 403 and 409
        // the text comes from the status, whatever the body says.
        server.setAnswer(RawHttpsServer::answerText(c.status, "application/json",
                                                    R"({"message":"Could not save file"})"));
        auto job = fx.job({fx.fileOnDisk("a.txt", "data")}, rawServerDevice(server));
        blockingWait(job->run());

        EXPECT_EQ(fx.endings, QStringList{"failed: " + c.message});
        EXPECT_TRUE(fx.sessions.value().isEmpty());
        ASSERT_EQ(fx.toasts().size(), 1u);
        EXPECT_EQ(fx.toasts()[0].kind, Kind::errorSnackBar);
        EXPECT_EQ(fx.toasts()[0].title, c.message);
        EXPECT_EQ(server.completeRequests(), 1);          // the offer, and no file
        EXPECT_TRUE(fx.sessions.pairRequests.isEmpty());  // not at once, if at all
        if (c.pairsAgain) {
            // The job has already ended here and the pairing request follows on its own a little
            // later, hence the wait.
            ASSERT_TRUE(waitUntil([&] { return fx.sessions.pairRequests.size() == 1; }, 5000));
            EXPECT_EQ(fx.sessions.pairRequests[0].first.port, server.port());
            EXPECT_TRUE(fx.sessions.pairRequests[0].second);  // asking first
        }
    }
}

QCoro::Task<> giveUp(SendSessionJob& job, bool quitting, bool& done) {
    // The two ways to give up: when quitting, the caller can wait until the receiver has been
    // told, while cancel() returns at once. The test drops the task this returns, so `done` is how
    // it learns of the end; all three references must stay valid until then.
    if (quitting) {
        co_await job.cancelAndTellReceiver();
    } else {
        job.cancel();
    }
    done = true;
}

TEST(SendSessionJob, GivingUpWhileTheOfferWaitsTellsTheReceiverWithoutASessionId) {
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting ? "quitting" : "cancelled");
        JobFixture fx;
        RawHttpsServer server(testIdentity(2));
        server.setMode(RawHttpsServer::Mode::hold);
        auto job = fx.job({fx.fileOnDisk("a.txt", "data")}, rawServerDevice(server));
        auto running = job->run();
        // The offer must have arrived in full before giving up; otherwise there would be no
        // waiting offer to cancel.
        ASSERT_TRUE(waitUntil([&] { return server.completeRequests() == 1; }));
        // The offer stays unanswered; the cancel that follows is answered at once.
        server.setMode(RawHttpsServer::Mode::answer);
        server.setAnswer(RawHttpsServer::answerText(200, {}, {}));
        bool done = false;
        giveUp(*job, quitting, done);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // The run itself must also end once the offer is cancelled, not stay waiting for an answer
        // that won't come.
        blockingWait(std::move(running));

        EXPECT_EQ(fx.endings, QStringList{"cancelled"});
        EXPECT_TRUE(fx.sessions.value().isEmpty());
        // The offer's request failed as cancelled, and is told as any failed offer is.
        ASSERT_EQ(fx.toasts().size(), 1u);
        EXPECT_EQ(fx.toasts()[0].title, "The request was cancelled");
        EXPECT_TRUE(fx.logLines().contains("[TCP] Sending /CANCEL to Scripted, 127.0.0.1"));
        // The second request is the cancel. A plain cancel() doesn't wait for it, so it may still
        // be on its way.
        ASSERT_TRUE(waitUntil([&] { return server.completeRequests() == 2; }));
        const QByteArray cancel = server.connections().back()->head;
        // The path is followed at once by the HTTP version, so no query is sent: before the offer
        // is answered there is no session id to give.
        EXPECT_TRUE(cancel.startsWith("POST /korvit/quendrel/cancel HTTP/1.1\r\n"))
            << cancel.toStdString();
        // Asked again after it ended, a job does nothing.
        job->cancel();
        // Still one ending, and below still one cancel in the log: the repeated call neither
        // signals nor sends again.
        EXPECT_EQ(fx.endings, QStringList{"cancelled"});
        EXPECT_EQ(fx.logLines().filter("[TCP] Sending /CANCEL").size(), 1);
    }
}

// The offer to `server`, held until now, is answered with a token for every file of the
// session, as a receiver that accepts them all.
void acceptEveryFile(RawHttpsServer& server, const testing::FakeSendSessions& sessions) {
    // The ids are made by the job, so they are read from its published session. A file with id `x`
    // adds `"x":"token-x"` to the answer.
    QStringList tokens;
    for (const auto& [id, file] : sessions.value().entryAt(0).second.files)
        tokens << u'"' + id + QStringLiteral("\":\"token-") + id + u'"';
    const QString answer = QStringLiteral("{\"sessionId\":\"remote\",\"files\":{") +
                           tokens.join(u',') + QStringLiteral("}}");
    // Set before the release, so that the held offer is let go with this answer.
    server.setAnswer(RawHttpsServer::answerText(200, "application/json", answer.toUtf8()));
    server.release();
}

// The receiver's link goes away during the first of two files: its socket takes no more
// bytes and no answer comes. Once nothing has moved for the stall limit the session ends as
// failed, saying in words that the connection was lost, the second file is not tried, the
// figures count what went over, and the receiver is told of the cancel if it can be reached.
TEST(SendSessionJob, AnUploadThatMovesNothingForTheStallLimitEndsTheSessionAsConnectionLost) {
    for (const bool summary : {true, false}) {
        SCOPED_TRACE(summary ? "summary" : "message");
        JobFixture fx;
        // Shortened before the job is made, which is when the limit is copied into its services.
        fx.stallLimit = std::chrono::milliseconds(1000);
        blockingWait(fx.settings.set(setting::uploadInfo, summary));
        RawHttpsServer server(testIdentity(2));
        server.setMode(RawHttpsServer::Mode::hold);
        // 256 MiB, meant to be far more than the socket's buffers take once the server stops
        // reading, so the upload has to stall midway. The file is only resized, not written, and
        // costs little time.
        const qint64 size = 256LL * 1024 * 1024;
        auto job = fx.job(
            {testing::largeFileIn(fx.sources, "big.bin", size), fx.fileOnDisk("after.txt", "x")},
            rawServerDevice(server));
        auto running = job->run();
        ASSERT_TRUE(waitUntil([&] { return server.completeRequests() == 1; }));
        // The offer has to be answered before the server stops reading, or the job would stall on
        // the offer and never start an upload.
        acceptEveryFile(server, fx.sessions);
        server.setMode(RawHttpsServer::Mode::stopReading);
        ASSERT_TRUE(waitUntil([&] { return !fx.endings.isEmpty(); }, 60000));
        blockingWait(std::move(running));

        const QString reason = texts().uploadResults().connectionLost();
        // Both files count as failed, the one cut off and the one never tried, so n is 2.
        const QString message = texts().uploadResults().countFailedToUploadToBecause(
            {.n = 2, .name = QStringLiteral("Scripted"), .reason = reason});
        EXPECT_EQ(fx.endings, QStringList{"failed: " + message});
        EXPECT_TRUE(fx.sessions.value().isEmpty());
        const QStringList logs = fx.logLines();
        EXPECT_TRUE(logs.contains("[TCP] Uploading big.bin to Scripted, 127.0.0.1"));
        // The second file has no line of its own in the log, which shows that the session ended at
        // the lost connection without trying it.
        EXPECT_FALSE(logs.contains("[TCP] Uploading after.txt to Scripted, 127.0.0.1"));
        EXPECT_TRUE(logs.contains("[TCP] Sending /CANCEL to Scripted, 127.0.0.1"));
        const auto summaries = fx.dialogs.callsOf(Kind::uploadSummary);
        // The setting decides between the two ways of telling: with it on, a summary and no
        // message, with it off, a message and no summary. The ending is the same in both.
        if (summary) {
            ASSERT_EQ(summaries.size(), 1u);
            EXPECT_EQ(summaries[0].sent, 0);
            EXPECT_EQ(summaries[0].failed, 2);
            EXPECT_EQ(summaries[0].reason, reason);
            // What the socket took before it stopped, not nothing and not the whole file.
            EXPECT_GT(summaries[0].totalBytes, 0);
            EXPECT_LT(summaries[0].totalBytes, size);
            EXPECT_TRUE(fx.toasts().empty());
        } else {
            EXPECT_TRUE(summaries.empty());
            ASSERT_EQ(fx.toasts().size(), 1u);
            EXPECT_EQ(fx.toasts()[0].kind, Kind::errorSnackBar);
            EXPECT_EQ(fx.toasts()[0].title, message);
        }
    }
}

// Each way an upload fails is told in its own words, in the summary and in the message, and
// the summary's size is what went over.
TEST(SendSessionJob, AFailedUploadSaysWhyItFailed) {
    // What is on disk against what is offered: no file at all, 3000 bytes offered as 5000, or 5000
    // offered as 5000.
    enum class Source { missing, shorterThanOffered, whole };
    struct Case {
        const char* name;
        Source source;
        RawHttpsServer::Mode afterOffer;
        QByteArray answer;
        QString reason;
        // What the summary counts as gone over, at least and at most.
        qint64 movedAtLeast;
        qint64 movedAtMost;
    };
    const QByteArray notSaved =
        RawHttpsServer::answerText(500, "application/json", R"({"message":"Could not save file"})");
    const QByteArray fine = RawHttpsServer::answerText(200, {}, {});
    const TranslationsUploadResults& t = texts().uploadResults();
    // The bounds follow from how far each upload can get. A missing file moves nothing, a short
    // one at most its 3000 bytes, and where the receiver is at fault all 5000 have gone over
    // before it answers or closes.
    const Case cases[] = {
        {"deleted before it was sent", Source::missing, RawHttpsServer::Mode::answer, fine,
         t.sendFileUnreadable(), 0, 0},
        {"cut short while it was sent", Source::shorterThanOffered, RawHttpsServer::Mode::answer,
         fine, t.sendFileChanged(), 0, 3000},
        {"not saved by the receiver", Source::whole, RawHttpsServer::Mode::answer, notSaved,
         t.receiverCouldNotSave(), 5000, 5000},
        {"receiver closed the connection",
         Source::whole,
         RawHttpsServer::Mode::closeUnanswered,
         {},
         t.receiverStopped(),
         5000,
         5000},
    };
    for (const Case& c : cases) {
        for (const bool summary : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (summary ? ", summary" : ", message"));
            JobFixture fx;
            blockingWait(fx.settings.set(setting::uploadInfo, summary));
            RawHttpsServer server(testIdentity(2));
            server.setMode(RawHttpsServer::Mode::hold);
            CrossFile file = fx.fileOnDisk("a.bin", QByteArray(3000, 'a'));
            // Removed only after its description was made, so the job still offers the name and
            // size of a file that is gone.
            if (c.source == Source::missing) QFile::remove(*file.path);
            if (c.source == Source::shorterThanOffered) file.size = 5000;
            // Writes the same path again, now with 5000 bytes; opening it for writing drops the
            // first 3000.
            if (c.source == Source::whole) file = fx.fileOnDisk("a.bin", QByteArray(5000, 'a'));
            auto job = fx.job({file}, rawServerDevice(server));
            auto running = job->run();
            ASSERT_TRUE(waitUntil([&] { return server.completeRequests() == 1; }));
            acceptEveryFile(server, fx.sessions);
            // Changed only now, with the offer released, so that it applies to the upload. The
            // answer is replaced next for the same reason; it was the list of tokens until here.
            server.setMode(c.afterOffer);
            if (!c.answer.isEmpty()) server.setAnswer(c.answer);
            blockingWait(std::move(running));

            // One file that fails doesn't fail the job: it still ends as finished, and the errors
            // show in the log, the summary or the message. A lost connection, in the test above,
            // ends it as failed.
            EXPECT_EQ(fx.endings, QStringList{"finished"});
            EXPECT_TRUE(fx.logLines().contains("[TCP] Uploading finished with errors"));
            if (summary) {
                const auto summaries = fx.dialogs.callsOf(Kind::uploadSummary);
                ASSERT_EQ(summaries.size(), 1u);
                EXPECT_EQ(summaries[0].failed, 1);
                EXPECT_EQ(summaries[0].reason, c.reason);
                EXPECT_GE(summaries[0].totalBytes, c.movedAtLeast);
                EXPECT_LE(summaries[0].totalBytes, c.movedAtMost);
            } else {
                ASSERT_EQ(fx.toasts().size(), 1u);
                // With a single file the message carries no count, and it names the device by its
                // own alias, not by the edited one.
                EXPECT_EQ(fx.toasts()[0].title,
                          t.failedToUploadToBecause(
                              {.name = QStringLiteral("Scripted"), .reason = c.reason}));
            }
        }
    }
}

}  // namespace
}  // namespace quendrel
