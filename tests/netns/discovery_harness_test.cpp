// Whole program instances finding each other on a private network: a bridge
// and hosts that topology.sh builds inside the namespaces of run.sh, one
// discovery_node per host, read through the JSON lines it prints.

#include <csignal>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/event_loop.h"
#include "support/own_network.h"

namespace quendrel {
namespace {

using testing::waitUntil;

// Not passed to the nodes: startPeer gives no port argument, so a node has to come up on this one
// by itself. The same number stands as text in groupEndpoint and in the log lines the tests
// compare, so a change here has to reach those too.
constexpr int port = 49284;
const QString groupEndpoint = QStringLiteral("224.0.0.192:49284");

// Generous: these catch what never happens, they do not measure.
constexpr int startMs = 15000;
// An upper bound on a wait, not a fixed delay: waitFor returns as soon as the event is there, or
// when the process has ended.
constexpr int findMs = 10000;

QString peerIp(int n) {
    return QStringLiteral("10.99.0.%1").arg(10 + n);
}

// Runs a program to its end; its output when it failed.
std::optional<QString> runProgram(const QString& program, const QStringList& arguments) {
    QProcess p;
    // Errors usually go to stderr; merged, they are part of the text returned on failure.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    // Also false when the program could not be started at all, so that case ends here too, with
    // the same message.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("%1 did not end").arg(program);
    }
    // An exit code says nothing after a crash, so both are checked. An empty result means success,
    // which is why callers write ASSERT_FALSE around it.
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return std::nullopt;
    return QString::fromUtf8(p.readAll());
}

std::optional<QString> topology(const QStringList& arguments) {
    return runProgram(QStringLiteral("bash"),
                      QStringList{QStringLiteral(QUENDREL_TOPOLOGY)} + arguments);
}

// One clock for every instance of a test, so their events can be compared.
qint64 harnessMs() {
    // Started by the first call and shared by later ones. The value itself has no meaning;
    // differences between two readings do.
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

// One JSON line of an instance, stamped when the harness reads it rather than when the program
// printed it. Compare atMs within a single instance; between two instances, whose starts differ,
// use harnessAt.
struct Event {
    QJsonObject body;
    qint64 atMs = 0;       // since the instance's process was started
    qint64 harnessAt = 0;  // on harnessMs()

    QString name() const { return body.value(QLatin1String("event")).toString(); }
};

bool isNearby(const Event& e) {
    return e.name() == QLatin1String("nearby");
}

// An event without a "devices" array gives an empty set. Equality between two such sets also
// catches a device too many, which holdsAll lets pass.
std::set<QString> deviceIps(const Event& nearby) {
    std::set<QString> ips;
    for (const QJsonValue& d : nearby.body.value(QLatin1String("devices")).toArray())
        ips.insert(d.toObject().value(QLatin1String("ip")).toString());
    return ips;
}

// A subset test: further devices do not matter. With .11, .12 and .13 listed, asking for .12 and
// .13 holds. std::includes needs both ranges sorted, which std::set provides.
bool holdsAll(const Event& e, const std::set<QString>& ips) {
    if (!isNearby(e)) return false;
    const std::set<QString> held = deviceIps(e);
    return std::includes(held.begin(), held.end(), ips.begin(), ips.end());
}

// The whole text must match, so rewording one of the program's log lines makes the tests that wait
// for it time out.
bool isLog(const Event& e, const QString& text) {
    return e.name() == QLatin1String("log") &&
           e.body.value(QLatin1String("text")).toString() == text;
}

// "by" names what set the scan off: "start" for the one at startup, "scan" for the one asked for
// through send("scan").
bool isScanned(const Event& e, const char* by) {
    return e.name() == QLatin1String("scanned") &&
           e.body.value(QLatin1String("by")).toString() == QLatin1String(by);
}

// toInt() gives 0 for a field that is absent or not a number.
int connectionsField(const Event& e, const char* field) {
    return e.body.value(QLatin1String(field)).toInt();
}

// Sends one datagram to the group from host `host`, so its source is that host's address.
std::optional<QString> sendFrom(const QString& host, const QString& text) {
    // Uses the node binary as a one-shot sender inside the host's namespace. The call returns
    // after that process has ended, so consecutive calls send one after another.
    return runProgram(QStringLiteral("ip"),
                      {"netns", "exec", host, QStringLiteral(QUENDREL_DISCOVERY_NODE),
                       "--send-datagram", groupEndpoint, text});
}

// The addresses a to b of the private network, "IP:PORT" when `withPort`.
QStringList addressRange(int a, int b, bool withPort = false) {
    // Both ends are included: addressRange(100, 102) gives three addresses. With a above b the
    // list is empty.
    QStringList out;
    for (int last = a; last <= b; ++last) {
        const QString ip = QStringLiteral("10.99.0.%1").arg(last);
        out << (withPort ? ip + ":" + QString::number(port) : ip);
    }
    return out;
}

// One discovery_node process in one host, with a home folder (and so a
// store and an identity) of its own.
class Instance {
public:
    // Prepares everything but does not start the program. Seeding the store blocks for up to 30
    // seconds, so tests that compare timings build their instances first and start them
    // afterwards.
    Instance(const QString& host, const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The XDG variables are set as well as HOME because inherited ones would take precedence
        // over it and lead several instances to the same folders.
        env.insert("HOME", m_home.path());
        env.insert("XDG_DATA_HOME", m_home.filePath(".local/share"));
        env.insert("XDG_CONFIG_HOME", m_home.filePath(".config"));
        env.insert("XDG_CACHE_HOME", m_home.filePath(".cache"));
        env.insert("XDG_RUNTIME_DIR", m_home.path());
        m_process.setProcessEnvironment(env);
        // The identity is made beforehand: a key pair takes longer than discovery may.
        QProcess seed;
        // The same environment as the node's, so the store is made in the home the node will read.
        seed.setProcessEnvironment(env);
        seed.start(QStringLiteral(QUENDREL_STORE_SEED), {});
        // A failure does not stop the test here; it is remembered and shows up in story().
        m_seeded = seed.waitForFinished(30000) && seed.exitCode() == 0;
        // Kept out of stdout, which carries the JSON lines, and read back by story().
        m_process.setStandardErrorFile(m_home.filePath("stderr.log"));
        // The lambda holds `this`, so an Instance must stay at the address it was built at. Peer
        // and the vector of nodes own theirs through unique_ptr, which moves without moving the
        // object.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readEvents(); });
        m_arguments =
            QStringList{"netns", "exec", host, QStringLiteral(QUENDREL_DISCOVERY_NODE)} + arguments;
    }

    // Event times count from here.
    void start() {
        // Taken before the process starts, so atMs includes the time the program needs to load.
        m_startedAt = harnessMs();
        m_process.start(QStringLiteral("ip"), m_arguments);
    }

    ~Instance() {
        m_process.closeWriteChannel();  // the end of its input ends it
        // A program that does not end on its own, for instance one still held by SIGSTOP, is
        // killed and waited for. This body runs before the members are destroyed, so output
        // arriving meanwhile still finds m_events alive.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The newline ends the command. write() only queues the bytes; they go out while the event
    // loop runs, as it does in the waits that follow.
    void send(const QString& command) { m_process.write(command.toUtf8() + '\n'); }
    // The program's own: `ip netns exec` runs it in its place.
    qint64 processId() const { return m_process.processId(); }

    // The position of the first event from `from` on that `match` accepts, waiting up to
    // `timeoutMs` for it (less when the instance ends).
    std::optional<qsizetype> waitForIndex(const std::function<bool(const Event&)>& match,
                                          int timeoutMs, qsizetype from = 0) {
        // Each check looks through the received events again from `from`, so one that arrived
        // before the call counts as well. Callers pass a timeout of 0 to look up an event they
        // know has come, and an events().size() taken earlier to leave out older ones.
        std::optional<qsizetype> found;
        waitUntil(
            [&] {
                for (qsizetype i = from; i < m_events.size(); ++i) {
                    if (match(m_events[i])) {
                        found = i;
                        return true;
                    }
                }
                // Ends the wait without a match, after the scan above has seen what was received.
                // A process that was not started is NotRunning too, so start() has to come first.
                return m_process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return found;
    }

    // Hands out a copy: m_events may reallocate when more lines arrive, so a reference into it
    // would not last.
    std::optional<Event> waitFor(const std::function<bool(const Event&)>& match, int timeoutMs,
                                 qsizetype from = 0) {
        const auto index = waitForIndex(match, timeoutMs, from);
        return index ? std::optional<Event>(m_events[*index]) : std::nullopt;
    }

    std::optional<Event> waitFor(const char* name, int timeoutMs, qsizetype from = 0) {
        return waitFor([name](const Event& e) { return e.name() == QLatin1String(name); },
                       timeoutMs, from);
    }

    // Searches backwards, so the result is the latest device list received, or nothing if none has
    // come yet.
    std::optional<Event> lastNearby() const {
        for (qsizetype i = m_events.size() - 1; i >= 0; --i)
            if (isNearby(m_events[i])) return m_events[i];
        return std::nullopt;
    }

    // The live list, which grows whenever the event loop runs. Entries are only appended, so an
    // index taken earlier keeps pointing at the same event.
    const QList<Event>& events() const { return m_events; }
    // On the same scale as atMs, so the two can be subtracted.
    qint64 nowMs() const { return harnessMs() - m_startedAt; }

    // What it printed and logged, for a failure's message.
    std::string story() const {
        // The events in order with their times, then a note if seeding failed, then stderr. Tests
        // append it to their assertions because the node's home, with its log, goes away with the
        // instance.
        QString text;
        for (const Event& e : m_events)
            text += QString::number(e.atMs) + " " +
                    QString::fromUtf8(QJsonDocument(e.body).toJson(QJsonDocument::Compact)) + "\n";
        if (!m_seeded) text += "--- its store could not be prepared\n";
        QFile err(m_home.filePath("stderr.log"));
        if (err.open(QIODevice::ReadOnly))
            text += "--- stderr\n" + QString::fromUtf8(err.readAll());
        return text.toStdString();
    }

private:
    void readEvents() {
        // One signal may bring several lines or part of one. Complete lines are taken; a partial
        // one stays in the process's buffer until the rest arrives.
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            // Output that is not a JSON object is dropped, so stray text on stdout does not
            // disturb the events.
            if (doc.isObject()) {
                // Read once for both stamps, so harnessAt minus atMs is exactly the instance's
                // start on the shared clock.
                const qint64 now = harnessMs();
                m_events.push_back(Event{doc.object(), now - m_startedAt, now});
            }
        }
    }

    // Declared first and so destroyed last: the folder is removed after the process that uses it
    // is gone.
    QTemporaryDir m_home;
    QStringList m_arguments;
    bool m_seeded = false;
    QProcess m_process;
    qint64 m_startedAt = 0;
    QList<Event> m_events;
};

// A program instance: started, and ready once its server runs.
struct Peer {
    std::unique_ptr<Instance> instance;
    // Keeps an empty body when the instance did not get ready; fingerprint() is then an empty
    // string.
    Event ready;
    QString fingerprint() const {
        return ready.body.value(QLatin1String("fingerprint")).toString();
    }
};

class NetnsDiscovery : public ::testing::Test {
protected:
    // Builds the bridge and the hosts n1 to n3 once for the suite; the tests share them and add
    // further hosts as they need. What goes wrong here is left in s_unavailable, which SetUp turns
    // into a skip of each test.
    static void SetUpTestSuite() {
        // Both conditions are needed: a namespace of its own and the variable that marks a private
        // run. Otherwise nothing is started, so no discovery traffic reaches the network of the
        // machine.
        if (!testing::inOwnNetworkNamespace() ||
            qEnvironmentVariableIsEmpty("QUENDREL_PRIVATE_RUN")) {
            const QString why = qEnvironmentVariable("QUENDREL_NETNS_UNAVAILABLE");
            s_unavailable =
                (why.isEmpty() ? QStringLiteral("starts discovery: runs only through "
                                                "tests/support/in_netns.sh tests/netns/run.sh")
                               : why)
                    .toStdString();
            return;
        }
        for (const QStringList& step :
             {QStringList{"bridge"}, QStringList{"host", "n1", peerIp(1)},
              QStringList{"host", "n2", peerIp(2)}, QStringList{"host", "n3", peerIp(3)}}) {
            // Stops at the first step that fails and keeps the script's output as the reason,
            // since the hosts are of no use without the bridge.
            if (const auto failed = topology(step)) {
                s_unavailable = ("the private network cannot be built here (topology.sh " +
                                 step.join(' ') + "): " + *failed)
                                    .toStdString();
                return;
            }
        }
    }

    void SetUp() override {
        if (s_unavailable) GTEST_SKIP() << *s_unavailable;
    }

    // Starts the program in host nK and waits until its server runs.
    Peer startPeer(int n, QStringList arguments = {}) {
        // Because this returns a value, it cannot use ASSERT, which returns void. A failed start
        // is recorded by EXPECT and the peer is returned all the same, so callers check
        // HasFailure() before they use it.
        Peer peer;
        peer.instance = std::make_unique<Instance>(
            QStringLiteral("n%1").arg(n),
            QStringList{"--alias", QStringLiteral("peer%1").arg(n)} + arguments);
        peer.instance->start();
        const auto ready = peer.instance->waitFor("ready", startMs);
        EXPECT_TRUE(ready) << peer.instance->story();
        if (ready) peer.ready = *ready;
        return peer;
    }

    static inline std::optional<std::string> s_unavailable;
};

TEST_F(NetnsDiscovery, EachInstanceFindsTheOthersByMulticastWithinASecond) {
    // All three at once. Loading the program takes most of a second by itself here, and the
    // three come up at different moments, so each is timed from the moment all three run.
    std::vector<std::unique_ptr<Instance>> nodes;
    // Construction seeds a store and blocks, so all three are built before the first one starts;
    // their starts then lie close together.
    for (int n = 1; n <= 3; ++n) {
        nodes.push_back(std::make_unique<Instance>(
            QStringLiteral("n%1").arg(n), QStringList{"--alias", QStringLiteral("peer%1").arg(n)}));
    }
    for (auto& node : nodes) node->start();
    std::vector<QString> fingerprints;
    qint64 allRunning = 0;
    for (auto& node : nodes) {
        const auto ready = node->waitFor("ready", startMs);
        ASSERT_TRUE(ready) << node->story();
        fingerprints.push_back(ready->body.value(QLatin1String("fingerprint")).toString());
        // The latest of the three moments on the shared clock: ready at 900, 1100 and 1000 ms
        // gives 1100. The order in which the loop waits does not matter, as the stamps were taken
        // on reading.
        allRunning = std::max(allRunning, ready->harnessAt);
    }
    for (int n = 1; n <= 3; ++n) {
        Instance& node = *nodes[n - 1];
        std::set<QString> others;
        for (int m = 1; m <= 3; ++m)
            if (m != n) others.insert(peerIp(m));
        const auto found =
            node.waitFor([&](const Event& e) { return holdsAll(e, others); }, findMs);
        ASSERT_TRUE(found) << "peer" << n << " did not find the others\n" << node.story();
        const auto ready = node.waitFor("ready", 0);
        // A node may have listed both others before the harness read the last "ready"; that counts
        // as 0 rather than as a negative time.
        const qint64 sinceAllRunning = std::max<qint64>(0, found->harnessAt - allRunning);
        std::printf(
            "peer%d found both others %lld ms after all three ran (%lld ms after its own start, "
            "%lld ms after it was ready)\n",
            n, static_cast<long long>(sinceAllRunning), static_cast<long long>(found->atMs),
            static_cast<long long>(found->atMs - ready->atMs));
        EXPECT_LE(sinceAllRunning, 1000) << "peer" << n << "\n" << node.story();
        for (const QJsonValue& d : found->body.value(QLatin1String("devices")).toArray()) {
            const QJsonObject device = d.toObject();
            const int m = device.value(QLatin1String("ip")).toString().section('.', 3).toInt() - 10;
            // Guards the index below: fingerprints has three entries, and a node must not list
            // itself.
            ASSERT_TRUE(m >= 1 && m <= 3 && m != n) << node.story();
            EXPECT_EQ(device.value(QLatin1String("fingerprint")).toString(), fingerprints[m - 1]);
            EXPECT_EQ(device.value(QLatin1String("alias")).toString(),
                      QStringLiteral("peer%1").arg(m));
            EXPECT_EQ(device.value(QLatin1String("port")).toInt(), port);
        }
    }
}

TEST_F(NetnsDiscovery, AnExitAnnouncementDropsTheDeviceOnlyUnderItsOwnFingerprint) {
    Peer p1 = startPeer(1), p2 = startPeer(2), p3 = startPeer(3);
    ASSERT_FALSE(HasFailure());
    Instance& n1 = *p1.instance;
    const std::set<QString> both{peerIp(2), peerIp(3)};
    ASSERT_TRUE(n1.waitFor([&](const Event& e) { return holdsAll(e, both); }, findMs))
        << n1.story();
    // Marks the events known before the exits are sent, so the checks below cover what follows.
    const qsizetype before = n1.events().size();

    // Sent in this order, and heard in it: anybody may send an exit in the name of an address
    // or of a fingerprint, but only the device's own leaves the list.
    struct Exit {
        QString from;
        QString fingerprint;
    };
    const QString unknown(40, QLatin1Char('e'));
    // In the first three the fingerprint does not belong to the sending host: n3 names p2's, then
    // an unknown one, and n2 names p3's. In the fourth, n2 sends its own, and that one has to
    // remove it.
    for (const Exit& exit : {Exit{"n3", p2.fingerprint()}, Exit{"n3", unknown},
                             Exit{"n2", p3.fingerprint()}, Exit{"n2", p2.fingerprint()}}) {
        ASSERT_FALSE(sendFrom(exit.from, "F10|" + exit.fingerprint + "|exit"));
    }
    ASSERT_TRUE(
        n1.waitFor([&](const Event& e) { return isNearby(e) && !deviceIps(e).contains(peerIp(2)); },
                   findMs, before))
        << n1.story();
    // Up to the drop every exit was heard, and none of them took a device away.
    int exitsHeard = 0;
    // Replays the events up to the first list without peer 2. Each list before it must still hold
    // both devices, and the one that drops peer 2 must keep peer 3.
    for (qsizetype i = before; i < n1.events().size(); ++i) {
        const Event& e = n1.events()[i];
        if (e.name() == QLatin1String("log") &&
            e.body.value(QLatin1String("text")).toString().startsWith("[UDP] Exit announcement"))
            ++exitsHeard;
        if (!isNearby(e)) continue;
        if (!deviceIps(e).contains(peerIp(2))) {
            EXPECT_EQ(deviceIps(e), std::set<QString>{peerIp(3)}) << n1.story();
            break;
        }
        EXPECT_TRUE(holdsAll(e, both)) << n1.story();
    }
    // The count stops at the drop. Had the first exit removed the device, it would be 1; four
    // means that the three foreign ones were heard and ignored.
    EXPECT_EQ(exitsHeard, 4) << "the drop came with the last exit\n" << n1.story();
}

TEST_F(NetnsDiscovery, WithoutMulticastTheConfiguredRangeFindsThePeers) {
    const QStringList quiet{"--multicast", "off"};
    // Both are ready before peer 1 starts, because its scan at startup has to find them running.
    Peer p2 = startPeer(2, quiet), p3 = startPeer(3, quiet);
    Peer p1 = startPeer(1, quiet + QStringList{"--scan-range", "10.99.0.10-20"});
    ASSERT_FALSE(HasFailure());
    Instance& n1 = *p1.instance;
    const auto scanned = n1.waitFor([](const Event& e) { return isScanned(e, "start"); }, findMs);
    ASSERT_TRUE(scanned) << n1.story();
    const auto nearby = n1.lastNearby();
    ASSERT_TRUE(nearby);
    // The range 10 to 20 also covers peer 1's own .11, so the exact comparison shows too that it
    // does not list itself.
    EXPECT_EQ(deviceIps(*nearby), (std::set<QString>{peerIp(2), peerIp(3)})) << n1.story();
    // Asked with the announce flag, each asks back and so knows the asker.
    for (Peer* p : {&p2, &p3}) {
        EXPECT_TRUE(
            p->instance->waitFor([](const Event& e) { return holdsAll(e, {peerIp(1)}); }, findMs))
            << p->instance->story();
    }
    // Looks at the whole run, startup included: one log line with the multicast prefix is enough
    // to fail.
    for (const Event& e : n1.events()) {
        EXPECT_FALSE(e.name() == QLatin1String("log") &&
                     e.body.value(QLatin1String("text")).toString().startsWith("[UDP]"))
            << "multicast is off, yet: "
            << e.body.value(QLatin1String("text")).toString().toStdString();
    }
}

TEST_F(NetnsDiscovery, TheSubnetSweepFindsThePeersWithAtMostFiftyRequestsInFlight) {
    // A crowd host: a hundred addresses that accept and never answer, and every other address
    // of the /24 (but the peers') refusing at once, so the sweep costs the silent ones only.
    const QStringList silent = addressRange(100, 199);
    // 10 + 86 + 100 + 55 addresses make 251; with the peers' .11 to .13 that is all 254 hosts of
    // the /24, so no request of the sweep waits for an address that nobody holds.
    ASSERT_FALSE(topology(QStringList{"host", "crowd"} + addressRange(1, 10) +
                          addressRange(14, 99) + silent + addressRange(200, 254)));
    // Listens on the hundred addresses at the discovery port and reports its connection counts as
    // events.
    Instance listener(QStringLiteral("crowd"),
                      QStringList{"--silent-listener"} + addressRange(100, 199, true));
    listener.start();
    ASSERT_TRUE(listener.waitFor("listening", startMs)) << listener.story();

    const QStringList quiet{"--multicast", "off", "--full-net-scan", "on"};
    Peer p2 = startPeer(2, quiet), p3 = startPeer(3, quiet), p1 = startPeer(1, quiet);
    ASSERT_FALSE(HasFailure());
    Instance& n1 = *p1.instance;
    ASSERT_TRUE(n1.waitFor([](const Event& e) { return isScanned(e, "start"); }, findMs))
        << n1.story();
    // The one event is "listening". A connection would have added a "connections" event.
    EXPECT_EQ(listener.events().size(), 1) << "the first scan skips the subnets";

    // The command goes to n1 alone; the other two peers are there to be found.
    n1.send("scan");
    const auto swept = n1.waitFor([](const Event& e) { return isScanned(e, "scan"); }, 60000);
    ASSERT_TRUE(swept) << n1.story();
    const auto nearby = n1.lastNearby();
    ASSERT_TRUE(nearby);
    EXPECT_EQ(deviceIps(*nearby), (std::set<QString>{peerIp(2), peerIp(3)})) << n1.story();
    EXPECT_FALSE(nearby->body.value(QLatin1String("scanningNow")).toBool());

    const auto last = listener.events().last();
    ASSERT_EQ(last.name(), QLatin1String("connections")) << listener.story();
    std::printf("sweep: %lld ms, at most %d connections open at once\n",
                static_cast<long long>(swept->atMs), connectionsField(last, "max"));
    // The peak has to lie from 2 to 50: more would break the limit, and 1 would mean that the
    // addresses were asked one after another.
    EXPECT_LE(connectionsField(last, "max"), 50) << listener.story();
    EXPECT_GT(connectionsField(last, "max"), 1) << "the sweep asks side by side\n"
                                                << listener.story();
}

TEST_F(NetnsDiscovery, AnAddressAddedLaterRestartsDiscoveryAtTheNextRefresh) {
    Peer p2 = startPeer(2), p3 = startPeer(3);
    ASSERT_FALSE(HasFailure());
    // A host whose link has no address yet.
    ASSERT_FALSE(topology({"host", "late"}));
    Instance late(QStringLiteral("late"), {"--alias", "late"});
    late.start();
    ASSERT_TRUE(late.waitFor("ready", startMs)) << late.story();
    ASSERT_TRUE(late.waitFor(
        [](const Event& e) { return isLog(e, "[UDP] Starting multicast listener on 49284"); },
        startMs))
        << late.story();
    // Index and time are both taken before the address is added, so the restart and the peers
    // found below can only be later events.
    const qsizetype before = late.events().size();
    const qint64 added = late.nowMs();
    ASSERT_FALSE(topology({"addr", "late", "10.99.0.14"}));

    const auto restarted = late.waitFor(
        [](const Event& e) { return isLog(e, "[UDP] Restarting multicast listener on 49284"); },
        15000, before);
    ASSERT_TRUE(restarted) << late.story();
    const auto found = late.waitFor(
        [&](const Event& e) {
            return holdsAll(e, {peerIp(2), peerIp(3)});
        },
        findMs, before);
    ASSERT_TRUE(found) << late.story();
    std::printf("address added: listener restarted after %lld ms, peers found after %lld ms\n",
                static_cast<long long>(restarted->atMs - added),
                static_cast<long long>(found->atMs - added));
    // No waiting: the event must have come by the time the peers were found. The first one after
    // the mark has to name the new address and no other.
    const auto network = late.waitFor("network", 0, before);
    ASSERT_TRUE(network);
    EXPECT_EQ(network->body.value(QLatin1String("localIps")).toArray(),
              QJsonArray{QStringLiteral("10.99.0.14")});
    for (Peer* p : {&p2, &p3}) {
        EXPECT_TRUE(p->instance->waitFor(
            [](const Event& e) { return holdsAll(e, {QStringLiteral("10.99.0.14")}); }, findMs))
            << p->instance->story();
    }
}

TEST_F(NetnsDiscovery, ADeviceBehindAFullTunnelIsListedByItsLanPeer) {
    // A laptop: its LAN link, a container bridge beside it, and a VPN holding the default
    // route (a link into a host of its own, where whatever the routing table sends the VPN's
    // way ends). Nothing routes the group to the LAN.
    const auto ip = [](const QStringList& arguments) {
        // Empty on success, like runProgram, so ASSERT_FALSE means that the step worked.
        return runProgram(QStringLiteral("ip"), arguments);
    };
    ASSERT_FALSE(topology({"host", "laptop"}));
    ASSERT_FALSE(ip({"-n", "laptop", "addr", "add", "10.99.0.15/24", "dev", "laptop-lan"}));
    ASSERT_FALSE(ip({"netns", "add", "tunnel"}));
    // A veth pair across two namespaces: what the laptop sends into laptop-vpn comes out at
    // tunnel-end.
    ASSERT_FALSE(ip({"link", "add", "laptop-vpn", "netns", "laptop", "type", "veth", "peer", "name",
                     "tunnel-end", "netns", "tunnel"}));
    for (const QStringList& step : {
             QStringList{"-n", "tunnel", "addr", "add", "10.98.0.1/30", "dev", "tunnel-end"},
             QStringList{"-n", "tunnel", "link", "set", "tunnel-end", "up"},
             QStringList{"-n", "laptop", "addr", "add", "10.98.0.2/30", "dev", "laptop-vpn"},
             QStringList{"-n", "laptop", "link", "set", "laptop-vpn", "up"},
             QStringList{"-n", "laptop", "route", "add", "default", "via", "10.98.0.1"},
             QStringList{"-n", "laptop", "link", "add", "docker0", "type", "bridge"},
             QStringList{"-n", "laptop", "addr", "add", "172.17.0.1/16", "dev", "docker0"},
             QStringList{"-n", "laptop", "link", "set", "docker0", "up"},
         }) {
        ASSERT_FALSE(ip(step)) << step.join(' ').toStdString();
    }

    // The LAN peer runs first, so only the laptop's own announcement can tell it.
    Peer lanPeer = startPeer(2);
    ASSERT_FALSE(HasFailure());
    // "ready" tells of the server; this line tells that the peer has begun to listen to the group.
    // Without the wait, the laptop's announcement could come too early to be heard.
    ASSERT_TRUE(lanPeer.instance->waitFor(
        [](const Event& e) { return isLog(e, "[UDP] Starting multicast listener on 49284"); },
        startMs))
        << lanPeer.instance->story();
    Instance laptop(QStringLiteral("laptop"), {"--alias", "laptop"});
    laptop.start();
    const auto ready = laptop.waitFor("ready", startMs);
    ASSERT_TRUE(ready) << laptop.story();
    const QString laptopIp = QStringLiteral("10.99.0.15");
    const auto listed =
        lanPeer.instance->waitFor([&](const Event& e) { return holdsAll(e, {laptopIp}); }, findMs);
    ASSERT_TRUE(listed) << lanPeer.instance->story() << "\n--- laptop\n" << laptop.story();
    // Two instances are compared, so both times come from the shared clock.
    const qint64 sinceReady = listed->harnessAt - ready->harnessAt;
    // harnessAt less atMs is the laptop's start: ready at 5000 with atMs 900 gives 4100, and a
    // listing at 5300 is then printed as 300 ms after ready and 1200 ms after the start.
    std::printf(
        "the LAN peer listed the laptop %lld ms after the laptop was ready (%lld ms "
        "after its start)\n",
        static_cast<long long>(sinceReady),
        static_cast<long long>(listed->harnessAt - (ready->harnessAt - ready->atMs)));
    EXPECT_LE(sinceReady, 2000) << lanPeer.instance->story();
    // The other direction: the laptop has to list the peer as well, in spite of its default route.
    EXPECT_TRUE(laptop.waitFor([](const Event& e) { return holdsAll(e, {peerIp(2)}); }, findMs))
        << laptop.story();
}

TEST_F(NetnsDiscovery, ADeviceThatWasStoppedForSecondsAnnouncesItselfOnceMore) {
    Peer p1 = startPeer(1), p2 = startPeer(2);
    ASSERT_FALSE(HasFailure());
    Instance& n2 = *p2.instance;
    ASSERT_TRUE(n2.waitFor([](const Event& e) { return holdsAll(e, {peerIp(1)}); }, findMs))
        << n2.story();
    const QString heard =
        QStringLiteral("[UDP] Announcement from %1, port %2").arg(peerIp(1)).arg(port);
    // Quiet before: nothing announces on a timer.
    testing::spin(6000);
    // Taken after the quiet spell, so the announcements of the startup are not counted.
    const qsizetype before = n2.events().size();

    // Away for longer than its clock's tick and the lateness it tolerates together.
    const qint64 pid = p1.instance->processId();
    // A pid of 0 would make kill() signal the harness's own process group, so it is ruled out
    // before the signal is sent.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    // Keeps the event loop running instead of sleeping, so n2's output is still read while p1
    // stands still.
    testing::spin(10000);
    ASSERT_EQ(::kill(pid_t(pid), SIGCONT), 0);
    ASSERT_TRUE(n2.waitFor([&](const Event& e) { return isLog(e, heard); }, findMs, before))
        << n2.story() << "\n--- the stopped one\n"
        << p1.instance->story();
    int announcements = 0;
    for (qsizetype i = before; i < n2.events().size(); ++i)
        announcements += isLog(n2.events()[i], heard) ? 1 : 0;
    EXPECT_EQ(announcements, 1) << n2.story();
}

TEST_F(NetnsDiscovery, AHostThatNeverAnswersDoesNotKeepTheScanRunning) {
    // Three addresses, few enough to be asked at the same time, which the peak of 3 at the end
    // confirms.
    ASSERT_FALSE(topology(QStringList{"host", "crowd"} + addressRange(100, 102)));
    Instance listener(QStringLiteral("crowd"),
                      QStringList{"--silent-listener"} + addressRange(100, 102, true));
    listener.start();
    ASSERT_TRUE(listener.waitFor("listening", startMs)) << listener.story();
    Peer p1 = startPeer(1, {"--multicast", "off", "--scan-range", "10.99.0.100-102"});
    ASSERT_FALSE(HasFailure());
    Instance& n1 = *p1.instance;

    for (const char* by : {"start", "scan"}) {
        const bool command = QLatin1String(by) == QLatin1String("scan");
        // The scan at startup may be over already, so its events are sought from the beginning.
        // For the second scan the mark is set before the command is sent, so the first one's
        // events cannot pass for it.
        const qsizetype before = command ? n1.events().size() : 0;
        if (command) n1.send("scan");
        // The position is needed, not just the event, because the loop below walks through what
        // came before it.
        const auto scanned =
            n1.waitForIndex([by](const Event& e) { return isScanned(e, by); }, 30000, before);
        ASSERT_TRUE(scanned) << by << "\n" << n1.story();
        // The scan was seen running, and the last word before its end is that it stopped.
        bool sawRunning = false;
        std::optional<Event> lastNearby;
        for (qsizetype i = before; i < *scanned; ++i) {
            const Event& e = n1.events()[i];
            if (!isNearby(e)) continue;
            // Once true it stays true: a single list with the flag set is enough to show the scan
            // in progress.
            sawRunning |= e.body.value(QLatin1String("scanningNow")).toBool();
            lastNearby = e;
        }
        EXPECT_TRUE(sawRunning) << by << "\n" << n1.story();
        ASSERT_TRUE(lastNearby) << by << "\n" << n1.story();
        EXPECT_FALSE(lastNearby->body.value(QLatin1String("scanningNow")).toBool()) << n1.story();
        // Accepting a connection is not an answer, so the silent addresses must not appear as
        // devices.
        EXPECT_TRUE(deviceIps(*lastNearby).empty());
    }
    // The silent host was asked, and every connection to it was given up.
    const auto lastCount = listener.waitFor(
        [](const Event& e) {
            // An "open" count back at 0 means that no connection was left hanging.
            return e.name() == QLatin1String("connections") && connectionsField(e, "open") == 0;
        },
        findMs);
    ASSERT_TRUE(lastCount) << listener.story();
    EXPECT_EQ(connectionsField(listener.events().last(), "max"), 3) << listener.story();
}

}  // namespace
}  // namespace quendrel
