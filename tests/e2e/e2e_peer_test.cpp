// Devices as separate processes, each the headless peer with a home of its
// own, pairing and sending to each other over 127.0.0.1. ctest runs this in
// a network namespace of its own.

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "support/event_loop.h"

namespace quendrel {
namespace {

// Guards against a peer that hangs; nothing is measured against it.
constexpr int hangGuardMs = 60000;

// Fresh content on each run, every byte drawn from 0 to 255. The array can start uninitialized
// because the loop overwrites all of it.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// A file that is missing or cannot be opened reads as empty, the same as an empty file. Where that
// difference matters, a test also has to check that the file exists or count the folder's entries.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE leaves the function it stands in with a plain return. A failure
// here is recorded but does not end the calling test at this point. Missing parent folders are
// made first, and the bytes are flushed when `file` goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct Finished {
    // Stays -1 for a process that crashed or had to be killed, so neither can pass for the peer's
    // own 0.
    int exitCode = -1;
    QString output;
};

// One device: its home folder, and the serving process when it serves.
struct Peer {
    // Outlives the processes: a peer that is stopped and started again finds its pairings and
    // history here.
    QString home;
    QString alias;
    // Null while the device does not serve, which stop() and servedOutput() both check.
    std::unique_ptr<QProcess> serving;
    // Everything the serving process printed since the last serve(). QProcess hands out each byte
    // once, so what was read has to be kept for later checks.
    QByteArray served;
    // 0 until the first serve() reads the real one. It is kept after stop(), so every later
    // process of this device is started on the same port.
    int port = 0;
    QString fingerprint;

    QString inbox() const { return QDir(home).filePath(QStringLiteral("Inbox")); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    // Takes in what is new and gives the whole text so far, also after stop(). The bytes are
    // decoded together, so a character split between two reads still comes out whole.
    QString servedOutput() {
        if (serving) served += serving->readAll();
        return QString::fromUtf8(served);
    }
};

// Each test makes its devices with device(), brings one up with serve(), and then drives the
// others through run(), which waits for a command to end, or through start() when the command has
// to stay under way. Results are judged by exit codes, printed lines and the files in the inbox.
class Peers : public ::testing::Test {
protected:
    // Returns without waiting, so the caller has to watch the process and drain its output.
    std::unique_ptr<QProcess> start(const Peer& peer, QStringList command) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Whatever a peer looks up through the home or XDG folders lands in the test's temporary
        // folder, not in that of the user running the tests.
        env.insert("HOME", root.path());
        env.insert("XDG_DATA_HOME", root.filePath(".local/share"));
        env.insert("XDG_CONFIG_HOME", root.filePath(".config"));
        env.insert("XDG_RUNTIME_DIR", root.path());
        process->setProcessEnvironment(env);
        // Problems with the arguments go to standard error; merged, they show up in the same
        // output the failure messages print.
        process->setProcessChannelMode(QProcess::MergedChannels);
        // These flags have to come before the command: the peer stops looking for them once it has
        // read the command word.
        QStringList args{QStringLiteral("--home"), peer.home, QStringLiteral("--alias"),
                         peer.alias};
        // Applies to pair and send as well as serve, as those commands start a server of their own
        // too.
        if (peer.port != 0) args << QStringLiteral("--port") << QString::number(peer.port);
        process->start(QStringLiteral(QUENDREL_E2E_PEER), args + command);
        return process;
    }

    // Lives as long as the test; whatever it still serves is stopped at the end.
    Peer& device(const QString& alias) {
        // A deque keeps references to its elements valid when it grows at the end, so a test can
        // hold one Peer& while it adds the next. The alias is also the folder name and has to be
        // unique within a test.
        return peers.emplace_back(Peer{.home = root.filePath(alias), .alias = alias});
    }

    // Starts `peer` serving and waits until it listens.
    void serve(Peer& peer, QStringList extra = {}) {
        // Without this, the listening line of an earlier run would match at once, before the new
        // process is up.
        peer.served.clear();
        peer.serving = start(peer, QStringList{QStringLiteral("serve")} + extra);
        static const QRegularExpression listening(
            QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+) as .* fingerprint (\\w+)"));
        QRegularExpressionMatch match;
        // Also ends when the process does, so a peer that cannot start fails the test right away
        // with its output instead of after the full guard time.
        const bool up = testing::waitUntil(
            [&] {
                match = listening.match(peer.servedOutput());
                return match.hasMatch() || peer.serving->state() == QProcess::NotRunning;
            },
            hangGuardMs);
        // Leaves only serve(); the test that called it goes on.
        ASSERT_TRUE(up && match.hasMatch()) << peer.servedOutput().toStdString();
        peer.port = match.captured(1).toInt();
        peer.fingerprint = match.captured(2);
    }

    // Does nothing for a device that is not serving, so it may be called for all of them. The
    // output is kept for later checks, while the store in the home folder is free to be opened by
    // the test afterwards.
    void stop(Peer& peer) {
        if (!peer.serving) return;
        peer.servedOutput();
        peer.serving->terminate();
        peer.serving->waitForFinished(hangGuardMs);
        // Lines printed between the read above and the end of the process.
        peer.served += peer.serving->readAll();
        peer.serving.reset();
    }

    // Blocks until the command ends, with the event loop running meanwhile. A command still
    // running after the guard time is killed and reported as -1, with a note added to its output.
    Finished run(const Peer& peer, QStringList command) {
        auto process = start(peer, std::move(command));
        QByteArray output;
        testing::waitUntil(
            [&] {
                output += process->readAll();
                return process->state() == QProcess::NotRunning;
            },
            hangGuardMs);
        // The process may have printed more between the last read in the loop and its end.
        output += process->readAll();
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
            return Finished{-1, QString::fromUtf8(output) + "\n(killed: it did not end)"};
        }
        // The exit code means something only after a normal exit; a crash becomes -1.
        return Finished{process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
                        QString::fromUtf8(output)};
    }

    // `to` must have served before, since its port is known only from then on. The exit code is 0
    // when approved, 1 when not, and 2 when no device answers.
    Finished pair(const Peer& from, const Peer& to) {
        return run(from, {QStringLiteral("pair"), to.address()});
    }

    // The peer takes the first argument that is not an option as the address and the rest as
    // files, so the address goes ahead of them.
    Finished send(const Peer& from, const Peer& to, const QStringList& files,
                  QStringList options = {}) {
        return run(from, QStringList{QStringLiteral("send")} + options + QStringList{to.address()} +
                             files);
    }

    // Written under the test's own folder; the path to offer.
    QString source(const QString& name, const QByteArray& bytes) {
        const QString path = root.filePath(QStringLiteral("sources/") + name);
        writeFile(path, bytes);
        return path;
    }

    // The receiver's history as its store holds it, read once it stopped.
    static std::vector<std::pair<QString, bool>> history(const Peer& peer) {
        PersistenceOptions options;
        options.directory = peer.home;
        const auto store = blockingWait(PersistenceService::initialize(options));
        std::vector<std::pair<QString, bool>> entries;
        for (const auto& entry : store->getReceiveHistory())
            entries.emplace_back(entry->fileName, entry->unread);
        return entries;
    }

    static int countOf(const QString& output, const QString& text) {
        return int(output.count(text));
    }

    // Runs after a failed ASSERT as well, so no serving peer is left behind.
    void TearDown() override {
        for (Peer& peer : peers) stop(peer);
    }

    // Declared before `peers`, so it is destroyed after them: the folder goes only once the
    // processes using it are gone.
    QTemporaryDir root;
    std::deque<Peer> peers;
};

TEST_F(Peers, PairThenSendThreeFilesThatArriveWholeAndUnread) {
    Peer& receiver = device(QStringLiteral("Receiver"));
    Peer& sender = device(QStringLiteral("Sender"));
    serve(receiver, {QStringLiteral("--pairing"), QStringLiteral("approve")});

    const Finished paired = pair(sender, receiver);
    ASSERT_EQ(paired.exitCode, 0) << paired.output.toStdString();
    EXPECT_TRUE(paired.output.contains(QStringLiteral("paired with ") + receiver.fingerprint));
    EXPECT_EQ(countOf(receiver.servedOutput(), QStringLiteral("[dialog] pairing request from")), 1);

    // Sizes around the chunks a body is written in, and an empty file.
    const std::vector<std::pair<QString, QByteArray>> files{
        {QStringLiteral("notes.txt"), randomBytes(1234)},
        {QStringLiteral("photo.jpg"), randomBytes(3 * 1024 * 1024 + 17)},
        {QStringLiteral("empty.bin"), QByteArray()},
    };
    QStringList paths;
    for (const auto& [name, bytes] : files) paths << source(name, bytes);
    const Finished sent = send(sender, receiver, paths);
    ASSERT_EQ(sent.exitCode, 0) << sent.output.toStdString()
                                << receiver.servedOutput().toStdString();
    // Printed by the peer's upload summary, which the send command switches on for itself.
    EXPECT_TRUE(sent.output.contains(QStringLiteral("sent=3 failed=0")))
        << sent.output.toStdString();

    for (const auto& [name, bytes] : files)
        EXPECT_EQ(readFile(QDir(receiver.inbox()).filePath(name)), bytes) << name.toStdString();
    // Hidden files count too, so a leftover under a dotted name would show. The count also proves
    // that the empty file arrived, which comparing its content cannot.
    EXPECT_EQ(QDir(receiver.inbox()).entryList(QDir::Files | QDir::Hidden).size(), 3);

    stop(receiver);
    auto entries = history(receiver);
    // The order of the history is not under test; sorting by name lines it up with the list below.
    std::sort(entries.begin(), entries.end());
    const std::vector<std::pair<QString, bool>> expected{
        {QStringLiteral("empty.bin"), true},
        {QStringLiteral("notes.txt"), true},
        {QStringLiteral("photo.jpg"), true},
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(Peers, ADeclinedPairingLeavesTheSenderUnpaired) {
    Peer& receiver = device(QStringLiteral("Receiver"));
    Peer& sender = device(QStringLiteral("Sender"));
    serve(receiver, {QStringLiteral("--pairing"), QStringLiteral("decline")});

    const Finished paired = pair(sender, receiver);
    EXPECT_NE(paired.exitCode, 0) << paired.output.toStdString();
    EXPECT_TRUE(paired.output.contains(QStringLiteral("[peer] not paired")));
    // Nothing goes to a device that did not approve.
    const Finished sent = send(sender, receiver, {source("a.txt", "abc")});
    EXPECT_NE(sent.exitCode, 0);
    EXPECT_FALSE(QFile::exists(QDir(receiver.inbox()).filePath("a.txt")));
}

// A tap on a device that is not paired asks to pair instead of sending;
// once approved, the next tap sends.
TEST_F(Peers, SendingToAnUnpairedDeviceAsksToPairFirst) {
    Peer& receiver = device(QStringLiteral("Receiver"));
    Peer& sender = device(QStringLiteral("Sender"));
    // Without --pairing the peer approves each request.
    serve(receiver);
    const QString path = source("first.txt", randomBytes(100));

    // The pairing is approved during this run, yet it ends with 1: the peer looked for a stored
    // pairing before the session began and found none.
    const Finished tapped = send(sender, receiver, {path});
    EXPECT_NE(tapped.exitCode, 0) << tapped.output.toStdString();
    EXPECT_TRUE(tapped.output.contains(QStringLiteral("[peer] not paired with ")));
    EXPECT_TRUE(tapped.output.contains(QStringLiteral("[log] [TCP] Sending /PAIR to Receiver")))
        << tapped.output.toStdString();
    EXPECT_EQ(countOf(receiver.servedOutput(), QStringLiteral("[dialog] pairing request from")), 1);
    EXPECT_FALSE(QFile::exists(QDir(receiver.inbox()).filePath("first.txt")));

    // A new process, which knows the receiver only from what the first run stored in the sender's
    // home.
    const Finished again = send(sender, receiver, {path});
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_EQ(readFile(QDir(receiver.inbox()).filePath("first.txt")), readFile(path));
}

// Another device now listens where the paired one did: the send stops at
// its certificate, before the offer or any byte of a file reaches it.
TEST_F(Peers, AReceiverWithAnotherCertificateIsRefusedBeforeAnyFileLeaves) {
    Peer& paired = device(QStringLiteral("Receiver"));
    Peer& sender = device(QStringLiteral("Sender"));
    serve(paired);
    ASSERT_EQ(pair(sender, paired).exitCode, 0);
    stop(paired);

    Peer& impostor = device(QStringLiteral("Impostor"));
    // Set before serve() so that the new device takes over the port, which is free because the
    // paired one was stopped.
    impostor.port = paired.port;
    serve(impostor);
    ASSERT_NE(impostor.fingerprint, paired.fingerprint);

    const Finished sent = send(sender, impostor, {source("secret.bin", randomBytes(4096))});
    EXPECT_NE(sent.exitCode, 0) << sent.output.toStdString();
    EXPECT_TRUE(sent.output.contains(QStringLiteral("[error] "))) << sent.output.toStdString();
    const QString seen = impostor.servedOutput();
    // The impostor is still asked who it is, so its log need not be empty; only the offer and the
    // upload must be absent.
    EXPECT_FALSE(seen.contains(QStringLiteral("Received /PRE-UPLOAD"))) << seen.toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral("Received /UPLOAD"))) << seen.toStdString();
    EXPECT_TRUE(QDir(impostor.inbox()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The receiver's record of the sender no longer allows uploads: the offer
// is refused with its message and nothing arrives.
TEST_F(Peers, AnUploadTheReceiverDoesNotAllowIsRefused) {
    Peer& receiver = device(QStringLiteral("Receiver"));
    Peer& sender = device(QStringLiteral("Sender"));
    serve(receiver);
    ASSERT_EQ(pair(sender, receiver).exitCode, 0);
    stop(receiver);
    {
        PersistenceOptions options;
        options.directory = receiver.home;
        // The store is opened by the test itself while the receiver is stopped, and goes out of
        // scope before the receiver starts on it again.
        const auto store = blockingWait(PersistenceService::initialize(options));
        QList<FavoriteDevice> favorites = store->getFavorites();
        ASSERT_EQ(favorites.size(), 1);
        favorites[0].allowUpload = false;
        blockingWait(store->setFavorites(favorites));
    }
    // Comes back on its earlier port, so the sender still finds its stored pairing under that
    // address.
    serve(receiver);

    const Finished sent = send(sender, receiver, {source("kept.txt", "kept")});
    EXPECT_NE(sent.exitCode, 0) << sent.output.toStdString();
    EXPECT_TRUE(sent.output.contains(QStringLiteral("[log] [403] No permission to upload")))
        << sent.output.toStdString();
    EXPECT_TRUE(sent.output.contains(QStringLiteral("[error] "))) << sent.output.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(receiver.inbox()).filePath("kept.txt")));
}

// While one device uploads, another one's offer is turned away, and the
// first upload goes on.
TEST_F(Peers, AReceiverBusyWithAnotherSessionRefusesTheOffer) {
    Peer& receiver = device(QStringLiteral("Receiver"));
    Peer& first = device(QStringLiteral("First"));
    Peer& second = device(QStringLiteral("Second"));
    serve(receiver);
    ASSERT_EQ(pair(first, receiver).exitCode, 0);
    ASSERT_EQ(pair(second, receiver).exitCode, 0);

    const QString big = root.filePath("sources/big.bin");
    QDir().mkpath(QFileInfo(big).absolutePath());
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 1 << 30 is 1 GiB, so this is 8 GiB or 8589934592 bytes, too large for an int, hence the
        // cast before the shift.
        file.resize(qint64(8) << 30);
    }
    // start() rather than run(), as this upload has to be still going while the second device
    // makes its offer.
    auto sending = start(first, {QStringLiteral("send"), receiver.address(), big});
    QByteArray output;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            output += sending->readAll();
            return receiver.servedOutput().contains(QStringLiteral("Received /UPLOAD")) ||
                   sending->state() == QProcess::NotRunning;
        },
        hangGuardMs));
    // The wait above also ends when the sender does; this tells an upload under way from one that
    // is already over.
    ASSERT_EQ(sending->state(), QProcess::Running) << output.toStdString();

    const Finished refused = send(second, receiver, {source("later.txt", "later")});
    EXPECT_NE(refused.exitCode, 0) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains(QStringLiteral("[log] [409] ")))
        << refused.output.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(receiver.inbox()).filePath("later.txt")));
    output += sending->readAll();
    EXPECT_EQ(sending->state(), QProcess::Running) << output.toStdString();

    sending->write("cancel\n");
    // After a cancel the peer stays until its standard input closes, so without this it would not
    // end by itself.
    sending->closeWriteChannel();
    testing::waitUntil([&] { return sending->state() == QProcess::NotRunning; }, hangGuardMs);
}

struct CancelCase {
    const char* name;
    bool bySender;  // else by the receiver
};

class PeersCancelling : public Peers, public ::testing::WithParamInterface<CancelCase> {};

// Stopped mid-file from either side: no part of the file stays, the sender
// does not count it as sent, and the receiver takes the next session.
TEST_P(PeersCancelling, AFileStoppedMidwayLeavesNothingBehind) {
    Peer& receiver = device(QStringLiteral("Receiver"));
    Peer& sender = device(QStringLiteral("Sender"));
    // The sender listens where the receiver knows it from pairing, as the program does on its
    // stored port, so a cancel from the receiver reaches it.
    serve(sender);
    // Only the port was wanted: it stays in `sender.port`, so the pairing and the send below both
    // run on it.
    stop(sender);
    serve(receiver);
    ASSERT_EQ(pair(sender, receiver).exitCode, 0);

    // Far more than goes through before the cancel; holes, so it costs no disk to make.
    const QString big = root.filePath("sources/big.bin");
    QDir().mkpath(QFileInfo(big).absolutePath());
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.resize(qint64(8) << 30);
    }
    auto sending = start(sender, {QStringLiteral("send"), receiver.address(), big});
    QByteArray output;
    const bool uploading = testing::waitUntil(
        [&] {
            output += sending->readAll();
            return receiver.servedOutput().contains(QStringLiteral("Received /UPLOAD")) ||
                   sending->state() == QProcess::NotRunning;
        },
        hangGuardMs);
    ASSERT_TRUE(uploading && sending->state() == QProcess::Running) << output.toStdString();
    const bool bySender = GetParam().bySender;
    (bySender ? sending : receiver.serving)->write("cancel\n");
    // The side that stopped tells the other.
    const auto told = [&] {
        // Read on the side that did not cancel: from the receiver when the sender stopped, else
        // from the sender.
        output += sending->readAll();
        const QString seen = bySender ? receiver.servedOutput() : QString::fromUtf8(output);
        return seen.contains(QStringLiteral("Received /CANCEL"));
    };
    EXPECT_TRUE(testing::waitUntil(told, hangGuardMs))
        << output.toStdString() << receiver.servedOutput().toStdString();
    // Only now, after the notice was seen: a sender that cancelled ends once its input closes, and
    // the notice might not have gone out yet.
    sending->closeWriteChannel();
    const bool ended = testing::waitUntil(
        [&] {
            output += sending->readAll();
            return sending->state() == QProcess::NotRunning;
        },
        hangGuardMs);
    output += sending->readAll();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_NE(sending->exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("big.bin finished")) << output.toStdString();

    const QDir inbox(receiver.inbox());
    const auto inboxEmpty = [&] { return inbox.entryList(QDir::Files | QDir::Hidden).isEmpty(); };
    // The receiver may still be removing the partial file when the sender has ended, so this
    // waits; the check after it names whatever is left.
    testing::waitUntil(inboxEmpty, hangGuardMs);
    EXPECT_TRUE(inboxEmpty()) << inbox.entryList(QDir::Files | QDir::Hidden).join(' ').toStdString()
                              << receiver.servedOutput().toStdString();

    const QByteArray bytes = randomBytes(3000);
    const Finished next = send(sender, receiver, {source("after.bin", bytes)});
    EXPECT_EQ(next.exitCode, 0) << next.output.toStdString()
                                << receiver.servedOutput().toStdString();
    EXPECT_EQ(readFile(inbox.filePath("after.bin")), bytes);
}

// The last argument turns each case's name into the test's suffix, so names have to be unique and
// made of characters gtest allows.
INSTANTIATE_TEST_SUITE_P(Cases, PeersCancelling,
                         ::testing::Values(CancelCase{"BySender", true},
                                           CancelCase{"ByReceiver", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PinCase {
    const char* name;
    QStringList typed;  // what the sender types, in order
    bool arrives;
    // Pin questions the sender sees in all, and below, how many of them came with the hint marked
    // as an error.
    int asked;
    int askedWithError;
};

class PeersWithPin : public Peers, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PeersWithPin, TheReceiverTakesTheFilesOnlyWithItsPin) {
    const PinCase& c = GetParam();
    Peer& receiver = device(QStringLiteral("Receiver"));
    Peer& sender = device(QStringLiteral("Sender"));
    serve(receiver);
    ASSERT_EQ(pair(sender, receiver).exitCode, 0);
    stop(receiver);
    // The pairing was done without a pin. Each serve sets the receiver's pin anew from its command
    // line, so the restart is what turns it on.
    serve(receiver, {QStringLiteral("--pin"), QStringLiteral("4711")});

    QStringList options;
    // Each pin gets a flag of its own; the peer queues them and types one per question, dismissing
    // the question once none is left.
    for (const QString& pin : c.typed) options << QStringLiteral("--pin") << pin;
    const QByteArray bytes = randomBytes(2000);
    const Finished sent = send(sender, receiver, {source("locked.bin", bytes)}, options);

    EXPECT_EQ(sent.exitCode == 0, c.arrives) << sent.output.toStdString();
    EXPECT_EQ(countOf(sent.output, QStringLiteral("[dialog] pin:")), c.asked)
        << sent.output.toStdString();
    EXPECT_EQ(countOf(sent.output, QStringLiteral("(error)")), c.askedWithError);
    const QString arrived = QDir(receiver.inbox()).filePath("locked.bin");
    if (c.arrives) {
        EXPECT_EQ(readFile(arrived), bytes);
    } else {
        EXPECT_FALSE(QFile::exists(arrived));
    }
}

// In WrongThenRight the first question gets 1234, the second comes back marked as an error and
// gets 4711: two asked, one with an error. In WrongThenGivenUp the second question finds no pin
// left and is dismissed, so the counts are the same but nothing arrives.
INSTANTIATE_TEST_SUITE_P(Cases, PeersWithPin,
                         ::testing::Values(PinCase{"WrongThenRight", {"1234", "4711"}, true, 2, 1},
                                           PinCase{"RightAtOnce", {"4711"}, true, 1, 0},
                                           PinCase{"WrongThenGivenUp", {"1234"}, false, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OverwriteCase {
    const char* name;
    const char* answer;
    bool replaced;  // else both are kept, the new one under a name of its own
};

class PeersOverwriting : public Peers, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(PeersOverwriting, AnExistingNameIsReplacedOnlyWhenTheSenderSaysSo) {
    const OverwriteCase& c = GetParam();
    Peer& receiver = device(QStringLiteral("Receiver"));
    Peer& sender = device(QStringLiteral("Sender"));
    serve(receiver);
    ASSERT_EQ(pair(sender, receiver).exitCode, 0);
    // 500 bytes here against 700 in the offered file, so the two contents can never be equal by
    // chance.
    const QByteArray before = randomBytes(500);
    writeFile(QDir(receiver.inbox()).filePath("report.pdf"), before);

    const QByteArray after = randomBytes(700);
    const Finished sent = send(sender, receiver, {source("report.pdf", after)},
                               {QStringLiteral("--overwrite"), QString::fromLatin1(c.answer)});

    EXPECT_EQ(sent.exitCode, 0) << sent.output.toStdString();
    EXPECT_EQ(countOf(sent.output, QStringLiteral("[dialog] overwrite:")), 1)
        << sent.output.toStdString();
    const QDir inbox(receiver.inbox());
    EXPECT_EQ(readFile(inbox.filePath("report.pdf")), c.replaced ? after : before);
    // Contents rather than names are collected, because the test does not fix which name the
    // second file gets when both are kept.
    QList<QByteArray> held;
    for (const QString& name : inbox.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        held << readFile(inbox.filePath(name));
    EXPECT_EQ(held.size(), c.replaced ? 1 : 2);
    EXPECT_TRUE(held.contains(after));
}

INSTANTIATE_TEST_SUITE_P(Cases, PeersOverwriting,
                         ::testing::Values(OverwriteCase{"Yes", "yes", true},
                                           OverwriteCase{"No", "no", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quendrel
