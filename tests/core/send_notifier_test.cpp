#include <gtest/gtest.h>

#include <QDateTime>

#include "core/state/progress_notifier.h"
#include "core/state/send_notifier.h"

namespace quendrel {
namespace {

SendSessionState sessionOf(const QString& id, SessionStatus status = SessionStatus::sending) {
    return SendSessionState{.sessionId = id,
                            .status = status,
                            .target = Device{.ip = "10.0.0.2"},
                            .cancelToken = std::make_shared<CancelToken>()};
}

struct Sessions {
    ProgressNotifier progress;
    SendNotifier sessions{progress};
    int changes = 0;
    Sessions() {
        QObject::connect(&sessions, &HolderBase::changed, [this] { ++changes; });
    }
};

TEST(SendNotifier, AChangeReplacesOnlyTheSessionItNamesAndNoneChangesNothing) {
    const OrderedMap<SendSessionState> before{{"a", sessionOf("a")}, {"b", sessionOf("b")}};
    const auto finish = [](const std::optional<SendSessionState>& s) {
        std::optional<SendSessionState> next = s;
        if (next) next->status = SessionStatus::finished;
        return next;
    };
    const OrderedMap<SendSessionState> after = updateSession(before, "b", finish);
    EXPECT_EQ(after.keys(), (QStringList{"a", "b"}));
    EXPECT_EQ(after.find("a")->status, SessionStatus::sending);
    EXPECT_EQ(after.find("b")->status, SessionStatus::finished);
    // A session that is gone stays gone: the change sees none and gives none.
    EXPECT_EQ(updateSession(before, "gone", finish), before);
    EXPECT_FALSE(updateSession(before, "gone", finish).contains("gone"));
}

TEST(SendNotifier, AFileStepChangesThatFileAloneAndLeavesEarlierCopiesAsTheyWere) {
    Sessions fx;
    SendSessionState session = sessionOf("a");
    // Past one block of the map, so that the step lands in a block of its own.
    for (int i = 0; i < 200; ++i) {
        const QString id = QStringLiteral("f%1").arg(i);
        session.files.insert(id, SendingFile{.file = FileDto{.id = id, .fileName = id + ".txt"}});
    }
    fx.sessions.putSession(session);
    const OrderedMap<SendSessionState> earlier = fx.sessions.value();
    fx.changes = 0;

    const auto sending = [](SendingFile& file) { file.status = FileStatus::sending; };
    auto token = std::make_shared<CancelToken>();
    fx.sessions.changeFile("a", "f150", sending, token);
    EXPECT_EQ(fx.changes, 1);
    const SendSessionState* now = fx.sessions.value().find("a");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->files.find("f150")->status, FileStatus::sending);
    EXPECT_EQ(now->cancelToken, token);
    for (const auto& [id, file] : now->files) {
        if (id != "f150") {
            EXPECT_EQ(file.status, FileStatus::queue) << id.toStdString();
        }
    }
    EXPECT_EQ(earlier.find("a")->files.find("f150")->status, FileStatus::queue);
    EXPECT_NE(earlier.find("a")->cancelToken, token);

    // The same step again, a file or session that is not there: nothing, and no one is told.
    fx.sessions.changeFile("a", "f150", sending, token);
    fx.sessions.changeFile("a", "missing", sending);
    fx.sessions.changeFile("gone", "f150", sending, std::make_shared<CancelToken>());
    EXPECT_EQ(fx.changes, 1);
    // A new token alone is a change.
    fx.sessions.changeFile("a", "missing", sending, std::make_shared<CancelToken>());
    EXPECT_EQ(fx.changes, 2);
}

TEST(SendNotifier, ClosingASessionDropsItAndOnlyItsProgress) {
    Sessions fx;
    fx.sessions.putSession(sessionOf("a"));
    fx.sessions.putSession(sessionOf("b"));
    fx.progress.setProgress("a", "f", 0.5);
    fx.progress.setProgress("b", "f", 0.25);
    fx.sessions.closeSession("a");
    EXPECT_EQ(fx.sessions.value().keys(), QStringList{"b"});
    EXPECT_EQ(fx.progress.progress("a", "f"), 0.0);
    EXPECT_EQ(fx.progress.progress("b", "f"), 0.25);
    const int changes = fx.changes;
    fx.sessions.closeSession("a");
    EXPECT_EQ(fx.changes, changes);
}

TEST(SendNotifier, EachCancelHasTheSessionInItsFinalStateWhenTheRequestEnds) {
    struct Case {
        const char* name;
        bool byReceiver;
    };
    for (const Case& c : {Case{"receiver", true}, Case{"sender", false}}) {
        SCOPED_TRACE(c.name);
        Sessions fx;
        const SendSessionState running = sessionOf("s");
        fx.sessions.putSession(running);
        // The awaiter of the running request resumes inside the cancel.
        std::optional<std::optional<SendSessionState>> seenAtCancel;
        QObject::connect(running.cancelToken.get(), &CancelToken::cancelled,
                         [&] { seenAtCancel = fx.sessions.session("s"); });
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        if (c.byReceiver) {
            fx.sessions.cancelSessionByReceiver("s");
        } else {
            fx.sessions.cancelSendSession("s");
        }
        ASSERT_TRUE(seenAtCancel);
        if (c.byReceiver) {
            ASSERT_TRUE(*seenAtCancel);
            EXPECT_EQ((*seenAtCancel)->status, SessionStatus::canceledByReceiver);
            EXPECT_GE((*seenAtCancel)->endTime.value_or(0), before);
            EXPECT_TRUE(fx.sessions.session("s"));
        } else {
            EXPECT_FALSE(*seenAtCancel);
            EXPECT_FALSE(fx.sessions.session("s"));
        }
    }
}

TEST(SendNotifier, ACancelOfAnUnknownSessionDoesNothing) {
    Sessions fx;
    fx.sessions.cancelSessionByReceiver("none");
    fx.sessions.cancelSendSession("none");
    EXPECT_EQ(fx.changes, 0);
}

TEST(SendNotifier, ASelectedFileBecomesAnOfferedFile) {
    const QDateTime taken = QDateTime::fromMSecsSinceEpoch(1700000000123);
    const CrossFile text{.name = "note.txt",
                         .fileType = FileType::text,
                         .size = 5,
                         .bytes = QByteArray("hello"),
                         .timestamp = taken,
                         .fingerprint = "fp",
                         .alias = "Phone"};
    const CrossFile onDisk{
        .name = "a.txt", .fileType = FileType::text, .size = 3, .path = "/x/a.txt"};
    struct Case {
        const char* name;
        CrossFile file;
        bool onlyFile;
        std::optional<QString> preview;
    };
    for (const Case& c : {Case{"the only text in memory", text, true, "hello"},
                          Case{"one of several", text, false, std::nullopt},
                          Case{"a text on disk", onDisk, true, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        const SendingFile sending = newSendingFile(c.file, c.onlyFile);
        EXPECT_EQ(sending.file.id.size(), 32);
        EXPECT_EQ(sending.file.fileName, c.file.name);
        EXPECT_EQ(sending.file.size, c.file.size);
        EXPECT_EQ(sending.file.preview, c.preview);
        EXPECT_FALSE(sending.file.hash);
        EXPECT_EQ(sending.status, FileStatus::queue);
        EXPECT_FALSE(sending.token);
        EXPECT_EQ(sending.path, c.file.path);
        EXPECT_EQ(sending.bytes, c.file.bytes);
    }
    const SendingFile stamped = newSendingFile(text, true);
    EXPECT_EQ(stamped.file.timestamp, 1700000000123);
    EXPECT_EQ(stamped.file.fingerprint, "fp");
    EXPECT_EQ(stamped.file.alias, "Phone");
    EXPECT_NE(newSendingFile(text, true).file.id, stamped.file.id);
    EXPECT_FALSE(newSendingFile(onDisk, true).file.timestamp);
}

}  // namespace
}  // namespace quendrel
