#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTimer>

#include "core/records/record_json.h"
#include "core/records/wire_messages.h"
#include "core/state/progress_notifier.h"
#include "core/state/server_notifier.h"
#include "core/store/persistence_service.h"
#include "i18n/locale_settings.h"
#include "net/send/send_fixture.h"
#include "net/server/https_server.h"
#include "support/raw_https_server.h"
#include "support/state_fixture.h"

namespace quendrel {
namespace {

using quendrel::FakeDialogService;
using testing::RawHttpsServer;
using testing::readFile;
using testing::SendFixture;
using testing::texts;
using testing::waitUntil;
using Kind = FakeDialogService::Kind;

QByteArray patterned(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char((quint64(i) * 2654435761u) >> 11);
    return bytes;
}

TEST(SendSession, ThreeFilesArriveByteIdenticalAndUnreadInTheHistory) {
    SendFixture fx;
    fx.pairBoth();
    const QByteArray large = patterned(3 * 1024 * 1024 + 17);
    // The offer and every file share one connection, which the receiver
    // keeps between them.
    QList<int> connectionsAtEachFile;
    QObject context;
    QObject::connect(
        &fx.receiver.container->serverProvider(), &HolderBase::changed, &context, [&] {
            const auto& state = fx.receiver.container->serverProvider().value();
            if (!state || !state->session) return;
            for (const auto& [id, file] : state->session->files) {
                if (file.status != FileStatus::sending) continue;
                connectionsAtEachFile
                    << dynamic_cast<HttpsServer*>(state->httpServer.get())->connectionCount();
            }
        });
    // Each file's last published progress, before its session is closed.
    QHash<QString, double> lastProgress;
    QObject::connect(&fx.sender.container->progressProvider(), &HolderBase::changed, &context, [&] {
        for (const auto& [id, session] : fx.sessions().value()) {
            const auto published = fx.sender.container->progressProvider().sessionProgress(id);
            for (auto it = published.begin(); it != published.end(); ++it)
                lastProgress[it.key()] = it.value();
        }
    });
    fx.send({fx.fileOnDisk("large.bin", large), fx.fileOnDisk("notes.txt", "some notes"),
             SendFixture::fileInMemory("clip.txt", "from memory")});
    EXPECT_EQ(lastProgress.size(), 3);
    for (const double value : lastProgress) EXPECT_EQ(value, 1.0);

    EXPECT_EQ(fx.inboxNames(), (QStringList{"clip.txt", "large.bin", "notes.txt"}));
    EXPECT_EQ(readFile(fx.inbox + "/large.bin"), large);
    EXPECT_EQ(readFile(fx.inbox + "/notes.txt"), "some notes");
    EXPECT_EQ(readFile(fx.inbox + "/clip.txt"), "from memory");
    ASSERT_TRUE(waitUntil([&] { return fx.historyNames().size() == 3; }));
    for (const auto& entry : fx.receiver.container->receiveHistoryProvider().value())
        EXPECT_TRUE(entry->unread) << entry->fileName.toStdString();

    EXPECT_EQ(connectionsAtEachFile, (QList<int>{1, 1, 1}));
    EXPECT_TRUE(fx.sessions().value().isEmpty());
    const auto summaries = fx.senderDialogs.callsOf(Kind::uploadSummary);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].title, "Receiver");
    EXPECT_EQ(summaries[0].sent, 3);
    EXPECT_EQ(summaries[0].failed, 0);
    EXPECT_EQ(summaries[0].totalBytes, large.size() + 10 + 11);
    const QStringList logs = fx.sender.logs();
    EXPECT_EQ(logs.filter("[TCP] Sending /PRE-UPLOAD to Receiver, 127.0.0.1").size(), 1);
    EXPECT_EQ(logs.filter(QRegularExpression("^\\[TCP\\] Uploading .* to Receiver")).size(), 3);
    EXPECT_EQ(logs.filter("[TCP] Uploading large.bin to Receiver, 127.0.0.1").size(), 1);
    EXPECT_TRUE(logs.contains("[TCP] Uploading finished successfully"));
}

TEST(SendSession, WithoutTheUploadInfoTheOutcomeIsAToast) {
    struct Case {
        const char* name;
        int files;
        QString toast;
    };
    for (const Case& c :
         {Case{"one file", 1, texts().uploadNotices().uploadedTo("Receiver")},
          Case{"four files", 4,
               texts().uploadNotices().countUploadedTo({.n = 4, .name = "Receiver"})}}) {
        SCOPED_TRACE(c.name);
        SendFixture fx;
        fx.pairBoth();
        blockingWait(fx.sender.container->settingsProvider().set(setting::uploadInfo, false));
        QList<CrossFile> files;
        for (int i = 0; i < c.files; ++i)
            files << fx.fileOnDisk(QStringLiteral("f%1.txt").arg(i), "x");
        fx.send(files);

        EXPECT_EQ(fx.inboxNames().size(), c.files);
        EXPECT_EQ(fx.senderDialogs.count(Kind::uploadSummary), 0);
        const auto toasts = fx.senderToasts();
        ASSERT_FALSE(toasts.empty());
        EXPECT_EQ(toasts.back().kind, Kind::infoSnackBar);
        EXPECT_EQ(toasts.back().title, c.toast);
    }
}

TEST(SendSession, AFileThatFailsDoesNotStopTheOthers) {
    struct Case {
        const char* name;
        bool uploadInfo;
    };
    for (const Case& c : {Case{"summary", true}, Case{"toast", false}}) {
        SCOPED_TRACE(c.name);
        SendFixture fx;
        fx.pairBoth();
        blockingWait(
            fx.sender.container->settingsProvider().set(setting::uploadInfo, c.uploadInfo));
        // A folder where the second file should go: the receiver cannot save it.
        blockingWait(fx.sender.container->settingsProvider().set(setting::overwriteExisting, true));
        ASSERT_TRUE(QDir(fx.inbox).mkdir("b.txt"));
        fx.send({fx.fileOnDisk("a.txt", "first"), fx.fileOnDisk("b.txt", "second"),
                 fx.fileOnDisk("c.txt", "third")});

        EXPECT_EQ(readFile(fx.inbox + "/a.txt"), "first");
        EXPECT_EQ(readFile(fx.inbox + "/c.txt"), "third");
        const QStringList logs = fx.sender.logs();
        EXPECT_EQ(logs.filter(QRegularExpression("^\\[TCP\\] Uploading .* to Receiver")).size(), 3);
        EXPECT_EQ(logs.filter("[TCP] Error while uploading").size(), 1);
        EXPECT_TRUE(logs.contains("[TCP] Error while uploading b.txt: [500] Could not save file"))
            << logs.join('\n').toStdString();
        EXPECT_TRUE(logs.contains("[TCP] Uploading finished with errors"));
        if (c.uploadInfo) {
            const auto summaries = fx.senderDialogs.callsOf(Kind::uploadSummary);
            ASSERT_EQ(summaries.size(), 1u);
            EXPECT_EQ(summaries[0].sent, 2);
            EXPECT_EQ(summaries[0].failed, 1);
            EXPECT_EQ(summaries[0].reason, texts().uploadResults().receiverCouldNotSave());
            // What went over counts in the size and the speed, the failed file's bytes too.
            EXPECT_EQ(summaries[0].totalBytes, 5 + 6 + 5);
        } else {
            ASSERT_FALSE(fx.senderToasts().empty());
            EXPECT_EQ(fx.senderToasts().back().kind, Kind::errorSnackBar);
            EXPECT_EQ(fx.senderToasts().back().title,
                      texts().uploadResults().failedToUploadToBecause(
                          {.name = "Receiver",
                           .reason = texts().uploadResults().receiverCouldNotSave()}));
        }
    }
}

TEST(SendSession, ALockedReceiverAsksForThePinUntilItIsRight) {
    struct Case {
        const char* name;
        std::vector<std::optional<QString>> typed;
        bool arrives;
    };
    for (const Case& c : {Case{"right at once", {"4711"}, true},
                          Case{"wrong twice, then right", {"1111", "2222", "4711"}, true},
                          Case{"wrong, then given up", {"1111", std::nullopt}, false}}) {
        SCOPED_TRACE(c.name);
        SendFixture fx;
        fx.pairBoth();
        blockingWait(fx.receiver.container->settingsProvider().setPassword("4711"));
        for (const auto& pin : c.typed) fx.senderDialogs.answerPin(pin);
        fx.send({fx.fileOnDisk("a.txt", "secret")});

        // The receiver knows only the hash; a PIN sent as typed would never match.
        EXPECT_EQ(fx.inboxNames(), c.arrives ? QStringList{"a.txt"} : QStringList{});
        const auto asked = fx.senderDialogs.callsOf(Kind::pin);
        ASSERT_EQ(asked.size(), c.typed.size());
        for (size_t i = 0; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].hint, i == 0 ? texts().peerNotices().isLocked("Desk")
                                            : texts().password().incorrectPassword());
            EXPECT_EQ(asked[i].hintIsError, i > 0);
            EXPECT_TRUE(asked[i].digitsOnly);  // a PIN of digits: "PIN required"
        }
        EXPECT_EQ(fx.sender.logs().filter("[TCP] Sending /PRE-UPLOAD").size(),
                  qsizetype(c.arrives ? c.typed.size() + 1 : c.typed.size()));
        if (!c.arrives) {
            ASSERT_FALSE(fx.senderToasts().empty());
            EXPECT_EQ(fx.senderToasts().back().title, texts().uploadNotices().uploadCanceled());
        }
        EXPECT_TRUE(fx.sessions().value().isEmpty());
    }
}

TEST(SendSession, AnExistingNameIsReplacedOrKeptAsTheSenderDecides) {
    struct Case {
        const char* name;
        std::optional<std::optional<bool>> answer;  // outer none: not asked
        bool overwriteSetting;
        QStringList names;
        QByteArray original;
    };
    for (const Case& c :
         {Case{"yes", std::optional<bool>(true), false, {"a.txt"}, "new"},
          Case{"no", std::optional<bool>(false), false, {"a-2.txt", "a.txt"}, "old"},
          Case{"dismissed", std::optional<bool>(), false, {"a.txt"}, "old"},
          Case{"setting on", std::nullopt, true, {"a.txt"}, "new"}}) {
        SCOPED_TRACE(c.name);
        SendFixture fx;
        fx.pairBoth();
        QFile existing(fx.inbox + "/a.txt");
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("old");
        existing.close();
        if (c.overwriteSetting)
            blockingWait(
                fx.sender.container->settingsProvider().set(setting::overwriteExisting, true));
        if (c.answer) fx.senderDialogs.answerOverwrite(*c.answer);
        fx.send({fx.fileOnDisk("a.txt", "new")});

        EXPECT_EQ(fx.inboxNames(), c.names);
        EXPECT_EQ(readFile(fx.inbox + "/a.txt"), c.original);
        const auto asked = fx.senderDialogs.callsOf(Kind::overwriteFiles);
        ASSERT_EQ(asked.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(asked[0].text, "a.txt");
        }
        if (c.answer && !*c.answer) {
            EXPECT_EQ(fx.senderToasts().back().title, texts().uploadNotices().uploadCanceled());
        }
        EXPECT_TRUE(fx.sessions().value().isEmpty());
    }
}

TEST(SendSession, TheOverwriteQuestionKeepsThePinAlreadyGiven) {
    SendFixture fx;
    fx.pairBoth();
    blockingWait(fx.receiver.container->settingsProvider().setPassword("4711"));
    QFile existing(fx.inbox + "/a.txt");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    fx.senderDialogs.answerPin("4711");
    fx.senderDialogs.answerOverwrite(true);
    fx.send({fx.fileOnDisk("a.txt", "new")});

    EXPECT_EQ(readFile(fx.inbox + "/a.txt"), "new");
    EXPECT_EQ(fx.senderDialogs.count(Kind::pin), 1);
    EXPECT_EQ(fx.senderDialogs.count(Kind::overwriteFiles), 1);
    EXPECT_EQ(fx.sender.logs().filter("[TCP] Sending /PRE-UPLOAD").size(), 3);
}

TEST(SendSession, ARefusalEndsTheSessionWithItsMessage) {
    enum class Setup { noUploadPermission, busy, unpaired };
    struct Case {
        const char* name;
        Setup setup;
        QString logged;
        QString toast;
    };
    for (const Case& c : {Case{"403", Setup::noUploadPermission, "[403] No permission to upload",
                               texts().peerNotices().peerNoUploadPermission("Desk")},
                          Case{"409", Setup::busy, "[409] Blocked by another session",
                               texts().peerNotices().peerBusy("Desk")},
                          Case{"401", Setup::unpaired, "[401] Unpaired devices",
                               texts().peerNotices().peerUnpairedDevice("Desk")}}) {
        SCOPED_TRACE(c.name);
        SendFixture fx;
        switch (c.setup) {
            case Setup::noUploadPermission: {
                FavoriteDevice refused = fx.senderAsPaired();
                refused.allowUpload = false;
                fx.pairBoth(refused);
                break;
            }
            case Setup::busy:
                fx.pairBoth();
                fx.receiver.container->serverProvider().setState([](const auto& state) {
                    auto next = state;
                    next->session = ReceiveSessionState{.sessionId = "other"};
                    return next;
                });
                break;
            case Setup::unpaired:
                blockingWait(fx.sender.container->favoritesProvider().dispatch(
                    AddFavoriteAction{fx.receiverAsPaired()}));
                break;
        }
        fx.send({fx.fileOnDisk("a.txt", "data")});

        EXPECT_TRUE(fx.sessions().value().isEmpty());
        EXPECT_TRUE(fx.inboxNames().isEmpty());
        EXPECT_TRUE(fx.sender.logs().contains(c.logged))
            << fx.sender.logs().join('\n').toStdString();
        ASSERT_FALSE(fx.senderToasts().empty());
        EXPECT_EQ(fx.senderToasts().front().kind, Kind::errorSnackBar);
        EXPECT_EQ(fx.senderToasts().front().title, c.toast);
        if (c.setup == Setup::unpaired) {
            // The pairing request follows the message, asking first.
            ASSERT_TRUE(
                waitUntil([&] { return fx.senderDialogs.count(Kind::singleActionSheet) == 1; }));
            EXPECT_EQ(fx.senderDialogs.callsOf(Kind::singleActionSheet)[0].title,
                      texts().pairing().pairWithQuestion("Receiver"));
        }
    }
}

TEST(SendSession, ACancelMidFileLeavesNoPartialFile) {
    for (const bool bySender : {true, false}) {
        SCOPED_TRACE(bySender ? "by the sender" : "by the receiver");
        SendFixture fx;
        fx.pairBoth();
        // Far more than can pass between two turns of the event loop.
        const CrossFile big = fx.largeFileOnDisk("big.bin", qint64(1) << 30);
        bool cancelled = false;
        HolderBase& receiving = fx.receiver.container->serverProvider();
        QObject context;
        QObject::connect(&receiving, &HolderBase::changed, &context, [&] {
            const auto& state = fx.receiver.container->serverProvider().value();
            if (cancelled || !state || !state->session) return;
            const ReceivingFile* file = state->session->files.find(state->session->files.keys()[0]);
            if (!file || file->status != FileStatus::sending) return;
            cancelled = true;
            QTimer::singleShot(0, &context, [&] {
                if (bySender) {
                    // A second tap on the tile asks whether to cancel.
                    fx.senderDialogs.answerConfirm(true);
                    blockingWait(fx.tap({big}, fx.receiverAsPaired()));
                } else {
                    fx.receiver.container->serverProvider().cancelReceiveSession();
                }
            });
        });
        fx.send({big, fx.fileOnDisk("after.txt", "never sent")});

        EXPECT_TRUE(cancelled);
        EXPECT_TRUE(fx.sessions().value().isEmpty());
        // The receiver's write ends once the sender's connection is cut.
        EXPECT_TRUE(fx.receiverLeftNothing()) << fx.inboxNames().join(',').toStdString();
        const QStringList logs = fx.sender.logs();
        EXPECT_EQ(logs.filter("[TCP] Uploading after.txt").size(), 0);
        EXPECT_EQ(logs.filter("[TCP] Uploading finished").size(), 0);
        EXPECT_EQ(logs.contains("[TCP] Uploading was canceled"), !bySender);
        EXPECT_EQ(logs.contains("[TCP] Sending /CANCEL to Receiver, 127.0.0.1"), bySender);
        EXPECT_EQ(fx.senderDialogs.count(Kind::uploadSummary), 0);
        EXPECT_TRUE(fx.senderToasts().empty());
    }
}

TEST(SendSession, ASenderThatGivesUpTellsTheReceiver) {
    struct Case {
        const char* name;
        QStringList selected;
        QString deleted;  // after it was selected
    };
    for (const Case& c : {Case{"the only file", {"a.txt"}, "a.txt"},
                          Case{"one of two", {"a.txt", "b.txt"}, "a.txt"},
                          Case{"the last of two", {"a.txt", "b.txt"}, "b.txt"}}) {
        SCOPED_TRACE(c.name);
        SendFixture fx;
        fx.pairBoth();
        QList<CrossFile> files;
        for (const QString& name : c.selected) files << fx.fileOnDisk(name, name.toUtf8());
        ASSERT_TRUE(QFile::remove(fx.sources.filePath(c.deleted)));
        fx.send(files);

        EXPECT_TRUE(fx.sender.logs().contains("[TCP] Sending /CANCEL to Receiver, 127.0.0.1"))
            << fx.sender.logs().join('\n').toStdString();
        // Well before the receiver would give up by itself.
        EXPECT_TRUE(waitUntil(
            [&] { return !fx.receiver.container->serverProvider().value()->session; }, 3000));
        EXPECT_TRUE(fx.receiverGot("CANCEL"));
        // The next session is accepted.
        fx.send({fx.fileOnDisk("c.txt", "third")});
        EXPECT_EQ(readFile(fx.inbox + "/c.txt"), "third");
    }
}

QCoro::Task<> quitting(SendNotifier& sessions, bool& told) {
    co_await sessions.cancelAllSessions();
    told = true;
}

TEST(SendSession, QuittingMidFileTellsTheReceiver) {
    SendFixture fx;
    fx.pairBoth();
    const CrossFile big = fx.largeFileOnDisk("big.bin", qint64(1) << 30);
    bool quit = false;
    bool told = false;
    QObject context;
    QObject::connect(&fx.receiver.container->serverProvider(), &HolderBase::changed, &context, [&] {
        const auto& state = fx.receiver.container->serverProvider().value();
        if (quit || !state || !state->session) return;
        const ReceivingFile* file = state->session->files.find(state->session->files.keys()[0]);
        if (!file || file->status != FileStatus::sending) return;
        quit = true;
        QTimer::singleShot(0, &context, [&] { quitting(fx.sessions(), told); });
    });
    fx.send({big});

    ASSERT_TRUE(quit);
    // The quit waits until the receiver has been told.
    ASSERT_TRUE(waitUntil([&] { return told; }));
    EXPECT_TRUE(fx.sessions().value().isEmpty());
    EXPECT_TRUE(fx.sender.logs().contains("[TCP] Sending /CANCEL to Receiver, 127.0.0.1"));
    EXPECT_TRUE(fx.receiverGot("CANCEL"));
    EXPECT_TRUE(fx.receiverLeftNothing()) << fx.inboxNames().join(',').toStdString();
}

TEST(SendSession, AReceiverWhoseCertificateChangedGetsNoByte) {
    SendFixture fx;
    fx.pairBoth();
    FavoriteDevice stale = fx.receiverAsPaired();
    stale.fingerprint = testing::testIdentity(3).certificateHash;
    Device device = fx.receiverDevice();
    device.fingerprint = stale.fingerprint;
    blockingWait(
        fx.sessions().startSendSession(stale, {fx.fileOnDisk("a.txt", "private")}, device));

    EXPECT_FALSE(fx.receiverGot("PRE-UPLOAD"));
    EXPECT_FALSE(fx.receiverGot("UPLOAD"));
    EXPECT_TRUE(fx.inboxNames().isEmpty());
    EXPECT_TRUE(fx.sessions().value().isEmpty());
    ASSERT_EQ(fx.senderToasts().size(), 1u);
    EXPECT_EQ(fx.senderToasts()[0].kind, Kind::errorSnackBar);
    // The address still answers, so the message is the refusal, not "offline".
    EXPECT_TRUE(fx.senderToasts()[0].title.contains("is not the expected one"))
        << fx.senderToasts()[0].title.toStdString();
}

TEST(SendSession, AnOfflineReceiverIsDroppedFromTheNearbyDevices) {
    SendFixture fx;
    fx.pairBoth();
    fx.sender.nearby().registerDevice(fx.receiverDevice());
    blockingWait(fx.receiver.container->serverProvider().stopServer());
    fx.send({fx.fileOnDisk("a.txt", "data")});

    ASSERT_EQ(fx.senderToasts().size(), 1u);
    EXPECT_EQ(fx.senderToasts()[0].title, texts().peerNotices().isOffline("Desk"));
    EXPECT_TRUE(fx.sender.nearbyIps().isEmpty());
}

TEST(SendSession, NothingSelectedSendsNothingAndOffersToAddFiles) {
    SendFixture fx;
    fx.pairBoth();
    int adds = 0;
    fx.sender.container->setAddFilesAction([&adds] { ++adds; });
    fx.send({});
    EXPECT_FALSE(fx.receiverGot("PRE-UPLOAD"));
    ASSERT_EQ(fx.senderToasts().size(), 1u);
    const auto toast = fx.senderToasts()[0];
    EXPECT_EQ(toast.title, texts().selection().noFilesSelected());
    EXPECT_EQ(toast.buttonLabel, "Add Files");
    ASSERT_TRUE(toast.onActionPressed);
    EXPECT_EQ(adds, 0);
    toast.onActionPressed();
    EXPECT_EQ(adds, 1);
}

// A selection of thousands, sent to a scripted receiver that holds the offer until released.
struct LargeSelection {
    static constexpr int fileCount = 10'000;

    SendFixture fx;
    RawHttpsServer server{testing::testIdentity(2)};
    Device target{.ip = QStringLiteral("127.0.0.1"),
                  .port = server.port(),
                  .fingerprint = testing::testIdentity(2).certificateHash,
                  .alias = QStringLiteral("Scripted")};
    FavoriteDevice paired{.id = QStringLiteral("sender-side-id"),
                          .fingerprint = target.fingerprint,
                          .ip = target.ip,
                          .port = target.port,
                          .alias = target.alias,
                          .pairId = QStringLiteral("receiver-side-id")};
    QList<CrossFile> files;
    // How many files the session had when it was first published.
    std::optional<qsizetype> firstPublished;

    LargeSelection() {
        server.setMode(RawHttpsServer::Mode::hold);
        for (int i = 0; i < fileCount; ++i)
            files << SendFixture::fileInMemory(QStringLiteral("f%1.txt").arg(i), "x");
    }
    // Runs `act` once, as the session is first published.
    void onFirstPublished(std::function<void()> act) {
        QObject::connect(&fx.sessions(), &HolderBase::changed, &fx.sessions(),
                         [this, act = std::move(act)] {
                             if (firstPublished || fx.sessions().value().isEmpty()) return;
                             firstPublished = fx.sessions().value().entryAt(0).second.files.size();
                             act();
                         });
    }
    QCoro::Task<> tap(QList<CrossFile> selection) {
        return fx.sessions().startSendSession(paired, std::move(selection), target);
    }
};

QCoro::Task<> markEnded(QCoro::Task<> task, bool& ended) {
    co_await std::move(task);
    ended = true;
}

TEST(SendSession, ALargeSelectionIsOfferedWholeAndATapMeanwhileOnlyAsksToCancel) {
    LargeSelection big;
    QCoro::Task<> second;
    big.onFirstPublished([&] { second = big.tap({SendFixture::fileInMemory("late.txt", "y")}); });
    bool ended = false;
    QCoro::Task<> sending = markEnded(big.tap(big.files), ended);
    ASSERT_TRUE(waitUntil([&] { return big.server.completeRequests() == 1; }, 30000));

    // The session was in the holder before its records were made, and the second tap found it.
    EXPECT_EQ(big.firstPublished, 0);
    const auto confirms = big.fx.senderDialogs.callsOf(Kind::confirm);
    ASSERT_EQ(confirms.size(), 1u);
    EXPECT_EQ(confirms[0].title, texts().uploadNotices().cancelUploadQuestion());
    ASSERT_EQ(big.fx.sessions().value().size(), 1);
    const SendSessionState session = big.fx.sessions().value().entryAt(0).second;
    ASSERT_EQ(session.files.size(), LargeSelection::fileCount);
    EXPECT_EQ(session.status, SessionStatus::waiting);

    // What arrived is the offer of the published files written at once, byte for byte.
    PreUploadRequestDto whole{.pairId = QStringLiteral("receiver-side-id")};
    QStringList ids;
    for (const auto& [id, file] : session.files) {
        whole.files.insert(id, file.file);
        ids << id;
    }
    const QByteArray expected = QByteArray::fromStdString(toJson(whole).dump());
    const RawHttpsServer::Connection& offer = *big.server.connections().front();
    EXPECT_TRUE(offer.head.startsWith("POST /korvit/quendrel/pre-upload HTTP/1.1\r\n"));
    EXPECT_TRUE(offer.head.contains("\r\nContent-Type: application/json\r\n"));
    EXPECT_EQ(offer.bodyBytes, expected.size());
    EXPECT_EQ(offer.bodyHash.result(),
              QCryptographicHash::hash(expected, QCryptographicHash::Sha256));

    // Three files accepted, out of their order: they get their tokens, all others are skipped.
    const QByteArray answer = R"({"sessionId":"remote","files":{")" + ids[9999].toUtf8() +
                              R"(":"t3",")" + ids[0].toUtf8() + R"(":"t1",")" + ids[5000].toUtf8() +
                              R"(":"t2"}})";
    QList<SendSessionState> handedOver;
    QObject::connect(&big.fx.sessions(), &HolderBase::changed, &big.fx.sessions(), [&] {
        const auto& now = big.fx.sessions().value();
        if (!now.isEmpty() && now.entryAt(0).second.status == SessionStatus::sending &&
            handedOver.isEmpty())
            handedOver << now.entryAt(0).second;
    });
    big.server.setAnswer(RawHttpsServer::answerText(200, "application/json", answer));
    big.server.release();
    ASSERT_TRUE(waitUntil([&] { return ended; }, 30000));

    ASSERT_EQ(handedOver.size(), 1);
    const SendSessionState& handed = handedOver[0];
    EXPECT_EQ(handed.remoteSessionId, "remote");
    ASSERT_EQ(handed.files.size(), LargeSelection::fileCount);
    int skipped = 0;
    QStringList order;
    for (const auto& [id, file] : handed.files) {
        order << id;
        if (file.status == FileStatus::skipped) {
            ++skipped;
            EXPECT_FALSE(file.token.has_value());
        }
    }
    EXPECT_EQ(order, ids);
    EXPECT_EQ(skipped, LargeSelection::fileCount - 3);
    EXPECT_EQ(handed.files.find(ids[0])->token, "t1");
    EXPECT_EQ(handed.files.find(ids[5000])->token, "t2");
    EXPECT_EQ(handed.files.find(ids[9999])->token, "t3");
    // The offer and the three uploads, in the session's order; the second tap sent nothing.
    ASSERT_EQ(big.server.completeRequests(), 4);
    for (int i = 0; i < 3; ++i) {
        const QByteArray head = big.server.connections()[size_t(i) + 1]->head;
        EXPECT_TRUE(head.contains("&token=t" + QByteArray::number(i + 1) + " "))
            << head.toStdString();
    }
    EXPECT_TRUE(big.fx.sessions().value().isEmpty());
}

TEST(SendSession, ALargeSelectionGivenUpWhileItsRecordsAreMadeOffersNothing) {
    LargeSelection big;
    big.server.setMode(RawHttpsServer::Mode::answer);
    big.onFirstPublished(
        [&] { big.fx.sessions().cancelSendSession(big.fx.sessions().value().entryAt(0).first); });
    blockingWait(big.tap(big.files));

    EXPECT_EQ(big.firstPublished, 0);
    EXPECT_TRUE(big.fx.sessions().value().isEmpty());
    // Only the receiver's notice that nothing comes, with no session id to name.
    ASSERT_TRUE(waitUntil([&] { return big.server.completeRequests() == 1; }));
    EXPECT_TRUE(big.server.connections().front()->head.startsWith(
        "POST /korvit/quendrel/cancel HTTP/1.1\r\n"));
    EXPECT_TRUE(big.fx.sender.logs().filter("[TCP] Sending /PRE-UPLOAD").isEmpty());
    EXPECT_TRUE(big.fx.senderToasts().empty());
}

}  // namespace
}  // namespace quendrel
