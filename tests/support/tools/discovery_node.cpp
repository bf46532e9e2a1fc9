// One program instance without an interface, for the network-namespace
// harness: the program's own start-up (store, server, discovery, the first
// scan), events as JSON lines on standard output, commands on standard input.
//
//   discovery_node [--alias A] [--port N] [--multicast on|off] [--multicast-port N]
//                  [--full-net-scan on|off] [--scan-range TEXT]
//       events: ready, nearby, log, network, scanned, done
//       commands: scan, scan-skip, announce, exit-announce, quit
//   discovery_node --silent-listener IP:PORT [IP:PORT...]
//       accepts every connection and never answers or closes it;
//       events: listening, connections (open now, most open at once)
//   discovery_node --send-datagram GROUP:PORT TEXT
//       sends TEXT as one UDP datagram to the group and ends
//
// The log of the program goes to standard error, so standard output holds
// only the events.

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <unistd.h>

#include "core/log/log_printer.h"
#include "core/log/logger.h"
#include "core/records/nearby_devices_state.h"
#include "core/records/network_state.h"
#include "core/state/logs_notifier.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/network_state_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/state_container.h"
#include "core/state/transfer_hooks.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "core/util/detached.h"
#include "net/server_wiring.h"
#include "net/transfer_network.h"
#include "support/base_overrides.h"
#include "support/own_network.h"

using namespace quendrel;

namespace {

// Compact JSON holds no raw line breaks, so one event is exactly one line for a harness that reads
// line by line. The flush is needed because stdout into a pipe is block buffered, and a waiting
// reader would otherwise see nothing until the buffer filled.
void printEvent(const QJsonObject& event) {
    QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact);
    line.append('\n');
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

// Adds the name under "event" and passes the object on. The insert replaces an "event" field the
// caller may have set, so that key is reserved for the name.
void printEvent(const char* name, QJsonObject fields = {}) {
    fields.insert(QStringLiteral("event"), QString::fromLatin1(name));
    printEvent(fields);
}

// Prints the problem and returns exit code 2 for the caller to hand on, which keeps it apart from
// the 1 used when the store, a listener or a datagram fails.
int usage(const char* problem) {
    std::fprintf(stderr, "discovery_node: %s\n", problem);
    return 2;
}

// Splits at the last colon, so an IPv6 address keeps its own: "::1:5000" gives ::1 and 5000. The
// address must be a literal, since QHostAddress looks up no host names. A missing colon, an empty
// or non-numeric port, or one such as 70000 gives nullopt; port 0 passes.
std::optional<std::pair<QHostAddress, quint16>> parseEndpoint(const QString& text) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return std::nullopt;
    const QHostAddress address(text.left(colon));
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (address.isNull() || !ok || port > 65535) return std::nullopt;
    return std::pair{address, static_cast<quint16>(port)};
}

// Reads standard input a line at a time, without blocking the event loop;
// the end of input counts as "quit", so a harness that dies takes its
// instances with it.
class CommandReader : public QObject {
    Q_OBJECT
public:
    explicit CommandReader(QObject* parent = nullptr)
        : QObject(parent), m_notifier(STDIN_FILENO, QSocketNotifier::Read) {
        // Activations are delivered by the event loop, so no command is seen before exec() runs.
        connect(&m_notifier, &QSocketNotifier::activated, this, &CommandReader::readAvailable);
    }

signals:
    // Carries one trimmed, non-empty line, or the "quit" made up at the end of input.
    void command(const QString& line);

private:
    // Does one read per activation, which cannot block because the descriptor was reported
    // readable. Whatever exceeds the chunk stays readable and activates the notifier again. Input
    // may be cut anywhere: "sc" followed by "an\nquit\n" still gives "scan" and then "quit".
    void readAvailable() {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            // A descriptor at its end stays readable, so without this the notifier would keep
            // firing and repeat "quit". A read error is treated the same way, and an unfinished
            // line in m_pending is dropped.
            m_notifier.setEnabled(false);
            emit command(QStringLiteral("quit"));
            return;
        }
        m_pending.append(chunk, n);
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            // Decoding waits until the whole line is there, so a UTF-8 character split between two
            // reads is not damaged.
            const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
            m_pending.remove(0, end + 1);
            if (!line.isEmpty()) emit command(line);
        }
    }

    QSocketNotifier m_notifier;
    // Bytes read after the last line break, kept until the rest of their line arrives.
    QByteArray m_pending;
};

// ---- the program instance ----

struct NodeSettings {
    // An empty optional means the option was not given; applySettings then leaves the stored value
    // as it is.
    std::optional<QString> alias;
    std::optional<int> port;
    std::optional<bool> multicast;
    std::optional<int> multicastPort;
    std::optional<bool> fullNetScan;
    std::optional<QString> scanRange;
};

// Gives nullopt for anything but the exact lower-case words, which runNode turns into a usage
// error.
std::optional<bool> onOff(const QString& text) {
    if (text == QLatin1String("on")) return true;
    if (text == QLatin1String("off")) return false;
    return std::nullopt;
}

// Builds the fields of a "nearby" event as a full snapshot, not a difference from the one before.
// With no devices the array is present but empty.
QJsonObject nearbyEvent(const NearbyDevicesState& state) {
    QJsonArray devices;
    for (const auto& [ip, device] : state.devices) {
        devices.append(QJsonObject{{QStringLiteral("ip"), ip},
                                   {QStringLiteral("fingerprint"), device.fingerprint},
                                   {QStringLiteral("alias"), device.alias},
                                   {QStringLiteral("port"), device.port}});
    }
    return QJsonObject{{QStringLiteral("scanningNow"), state.scanningNow},
                       {QStringLiteral("devices"), devices}};
}

// Takes the wanted values by copy, so they live in the coroutine's own frame while it is
// suspended; the settings are a reference and must outlive it. Each write is awaited before the
// next one starts.
QCoro::Task<> applySettings(SettingsNotifier& settings, NodeSettings wanted) {
    if (wanted.alias) co_await settings.set(setting::alias, *wanted.alias);
    if (wanted.port) co_await settings.set(setting::port, *wanted.port);
    if (wanted.multicast) co_await settings.set(setting::multicastScan, *wanted.multicast);
    if (wanted.multicastPort) co_await settings.set(setting::multicastPort, *wanted.multicastPort);
    if (wanted.fullNetScan) co_await settings.set(setting::fullNetScan, *wanted.fullNetScan);
    if (wanted.scanRange) co_await settings.set(setting::scanIpRange, *wanted.scanRange);
}

// The program's start-up after its window is up, less the window.
QCoro::Task<> startUp(StateContainer& container, NodeSettings wanted) {
    // The settings go in before the server starts, since that call takes its values from them and
    // not from arguments.
    co_await applySettings(container.settingsProvider(), wanted);
    container.networkStateProvider().refresh();
    const auto server = co_await container.serverProvider().startServerFromSettings();
    // Printed before the first scan, so a harness can act as soon as the start of the server is
    // decided. Port 0 in this event means that no server was started.
    printEvent("ready", {{QStringLiteral("fingerprint"),
                          container.securityProvider().value().certificateHash},
                         {QStringLiteral("port"), server ? server->port : 0}});
    co_await container.transferHooks().scanNetwork(true);
    printEvent("scanned", {{QStringLiteral("by"), QStringLiteral("start")}});
}

// A full scan empties the device list first, so what is listed afterwards does not include
// leftovers from before; "scan-skip" keeps the list. The event comes after the await, so a scan
// that throws prints no "scanned".
QCoro::Task<> scanCommand(StateContainer& container, bool skipSubnetScan) {
    if (!skipSubnetScan) container.nearbyDevicesProvider().clearNearbyDevices();
    co_await container.transferHooks().scanNetwork(skipSubnetScan);
    printEvent("scanned", {{QStringLiteral("by"), skipSubnetScan ? QStringLiteral("scan-skip")
                                                                 : QStringLiteral("scan")}});
}

// Prints "done" once the awaited announcement has finished, naming the command so that a harness
// can match the two. An exception from the announcement leaves the event out.
QCoro::Task<> announceCommand(StateContainer& container, bool exit) {
    if (exit) {
        co_await container.nearbyDevicesProvider().announceExit();
    } else {
        co_await container.transferHooks().refreshAndAnnounce();
    }
    printEvent("done", {{QStringLiteral("command"),
                         exit ? QStringLiteral("exit-announce") : QStringLiteral("announce")}});
}

// Checks all arguments before it touches the store, then builds the container, connects the event
// printers, and only then launches the start-up, so that changes made during start-up are printed
// too.
int runNode(const QStringList& arguments) {
    NodeSettings wanted;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& flag = arguments[i];
        // Checked before the name is looked at, so a lone unknown flag is reported as lacking a
        // value.
        if (i + 1 >= arguments.size()) return usage("every option takes a value");
        // Steps onto the value here, and the loop's own increment then moves on to the next flag.
        const QString value = arguments[++i];
        bool ok = true;
        if (flag == QLatin1String("--alias")) {
            wanted.alias = value;
        } else if (flag == QLatin1String("--port")) {
            // Text such as "80a" stores 0 and clears ok; the check at the end of the loop body
            // returns before that 0 can be used.
            wanted.port = value.toInt(&ok);
        } else if (flag == QLatin1String("--multicast-port")) {
            wanted.multicastPort = value.toInt(&ok);
        } else if (flag == QLatin1String("--multicast")) {
            wanted.multicast = onOff(value);
            ok = wanted.multicast.has_value();
        } else if (flag == QLatin1String("--full-net-scan")) {
            wanted.fullNetScan = onOff(value);
            ok = wanted.fullNetScan.has_value();
        } else if (flag == QLatin1String("--scan-range")) {
            wanted.scanRange = value;
        } else {
            return usage("unknown option");
        }
        if (!ok) return usage("an option has a value it cannot take");
    }

    // Declared ahead of the container so that it is destroyed after it, as the overrides are built
    // on a reference to this store.
    std::unique_ptr<PersistenceService> persistence;
    try {
        // The event loop is not running yet, so the result is waited for here instead of with
        // co_await.
        persistence = blockingWait(PersistenceService::initialize());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "discovery_node: %s\n", e.what());
        return 1;
    }
    ContainerOverrides overrides =
        quendrel::testing::baseOverrides(*persistence, QStringLiteral("Harness"));
    // Has to come before the container is constructed, because the container is built from these
    // overrides.
    installTransferNetwork(overrides);
    StateContainer container(overrides);
    attachServerPeers(container);

    NearbyDevicesNotifier& nearby = container.nearbyDevicesProvider();
    // The container is the context object, so the connection ends with it and the captured
    // reference is not used afterwards.
    QObject::connect(&nearby, &HolderBase::changed, &container,
                     [&nearby] { printEvent("nearby", nearbyEvent(nearby.value())); });
    LogsNotifier& logs = container.logsProvider();
    // One line is added per change; a change that leaves the log empty cleared it.
    QObject::connect(&logs, &LogsNotifier::changed, &container, [&logs] {
        if (!logs.value().isEmpty())
            printEvent("log", {{QStringLiteral("text"), logs.value().last().log}});
    });
    NetworkStateNotifier& network = container.networkStateProvider();
    QObject::connect(&network, &HolderBase::changed, &container, [&network] {
        printEvent("network", {{QStringLiteral("localIps"),
                                QJsonArray::fromStringList(network.value().localIps)}});
    });
    NetworkStateWatcher watcher(network, nearby);

    // Declared after the container, so it is destroyed first and can send no command to a
    // container that is gone.
    CommandReader commands;
    QObject::connect(
        &commands, &CommandReader::command, &container, [&container](const QString& line) {
            const QString log = QStringLiteral("DiscoveryNode");
            if (line == QLatin1String("scan")) {
                // A slot cannot await, so the coroutine is handed over and the handler returns.
                // The end of a command is therefore told by the event its coroutine prints, not by
                // the next command being accepted.
                startDetached(&container, scanCommand(container, false), log, line);
            } else if (line == QLatin1String("scan-skip")) {
                startDetached(&container, scanCommand(container, true), log, line);
            } else if (line == QLatin1String("announce")) {
                startDetached(&container, announceCommand(container, false), log, line);
            } else if (line == QLatin1String("exit-announce")) {
                startDetached(&container, announceCommand(container, true), log, line);
            } else if (line == QLatin1String("quit")) {
                QCoreApplication::quit();
            } else {
                // A mistyped command is answered with an event, so the harness sees it on the
                // stream it already reads, and the instance keeps running.
                printEvent("unknown", {{QStringLiteral("command"), line}});
            }
        });

    startDetached(&container, startUp(container, wanted), QStringLiteral("DiscoveryNode"),
                  QStringLiteral("Starting"));
    const int code = QCoreApplication::exec();
    // Runs after the loop has ended but while the container still exists, so the server is stopped
    // before its owner is destroyed.
    blockingWait(container.serverProvider().stopServer());
    return code;
}

// ---- the host that never answers ----

// True when the peer has closed (or reset) the connection; reads nothing.
bool closedByPeer(QTcpSocket* socket) {
    char byte;
    const ssize_t n =
        ::recv(static_cast<int>(socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // A result of 0 is an orderly close, and EAGAIN or EWOULDBLOCK means open but quiet. Other
    // errors, such as a reset, count as closed. A result of 1 means unread data, which MSG_PEEK
    // leaves in place, and the connection counts as open.
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Keeps accepted sockets without reading from them or writing to them, and reports how many are
// open whenever that number may have changed. A socket leaves the count either through its
// disconnected signal or through the sweep in accept, whichever comes first.
class SilentListener : public QObject {
    Q_OBJECT
public:
    bool listen(const QList<std::pair<QHostAddress, quint16>>& endpoints) {
        for (const auto& [address, port] : endpoints) {
            // The parent keeps the server alive after this loop and deletes it with the listener,
            // also when a later endpoint fails.
            auto* server = new QTcpServer(this);
            if (!server->listen(address, port)) {
                std::fprintf(stderr, "discovery_node: cannot listen on %s:%u: %s\n",
                             qPrintable(address.toString()), port,
                             qPrintable(server->errorString()));
                return false;
            }
            connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
        }
        // Printed only when every endpoint is bound, so a harness may connect to any of them after
        // this event.
        printEvent("listening");
        return true;
    }

private:
    // Example: two connections are open, and the client closes one and opens another. The sweep
    // brings the set to 1, the new socket makes it 2, and m_max stays 2; without the sweep it
    // would become 3.
    void accept(QTcpServer* server) {
        // A client that gave up on one connection and opened the next may be
        // seen here before its close is: count the closes first, so the most
        // open at once is the client's, not this loop's order of events.
        for (auto it = m_open.begin(); it != m_open.end();) {
            if (closedByPeer(*it)) {
                (*it)->deleteLater();
                // Taking the entry out here also tells the disconnected handler that this socket
                // has been dealt with.
                it = m_open.erase(it);
            } else {
                ++it;
            }
        }
        // Several connections may be waiting behind one signal, so the queue is emptied.
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            m_open.insert(socket);
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Erasing nothing means the sweep already removed the socket, and its close is not
                // reported a second time.
                if (m_open.erase(socket) == 0) return;
                socket->deleteLater();
                report();
            });
        }
        m_max = std::max(m_max, static_cast<int>(m_open.size()));
        report();
    }

    void report() {
        printEvent("connections", {{QStringLiteral("open"), static_cast<int>(m_open.size())},
                                   {QStringLiteral("max"), m_max}});
    }

    // Connections counted as open. The sockets belong to their QTcpServer; this set only points to
    // them, so an entry must be erased before its socket is deleted.
    std::set<QTcpSocket*> m_open;
    // Highest count seen so far over all endpoints together; it is raised in accept and does not
    // fall when connections close.
    int m_max = 0;
};

// Parses every endpoint before opening one, so a bad argument leaves no port bound. Afterwards
// "quit" or the end of input stops it, and other lines are ignored without an event.
int runSilentListener(const QStringList& arguments) {
    QList<std::pair<QHostAddress, quint16>> endpoints;
    for (const QString& text : arguments) {
        const auto endpoint = parseEndpoint(text);
        if (!endpoint) return usage("an address to listen on is no IP:PORT");
        endpoints << *endpoint;
    }
    if (endpoints.isEmpty()) return usage("--silent-listener needs at least one IP:PORT");
    SilentListener listener;
    if (!listener.listen(endpoints)) return 1;
    CommandReader commands;
    QObject::connect(&commands, &CommandReader::command, &listener, [](const QString& line) {
        if (line == QLatin1String("quit")) QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

// ---- a forged datagram ----

int sendDatagram(const QStringList& arguments) {
    if (arguments.size() != 2) return usage("--send-datagram takes GROUP:PORT and the text");
    const auto endpoint = parseEndpoint(arguments[0]);
    if (!endpoint) return usage("the group is no IP:PORT");
    QUdpSocket socket;
    // Port 0 lets the system choose the sender's port. Binding comes before the options because
    // the socket has no descriptor to set them on until then.
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0)) return usage("cannot bind");
    // A time to live of 1 keeps the datagram on the local network, as routers do not forward it.
    socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    // Only the other hosts hear it, as from a device of their own.
    socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
    const QByteArray payload = arguments[1].toUtf8();
    const qint64 sent = socket.writeDatagram(payload, endpoint->first, endpoint->second);
    // A failed write returns -1 and so fails this test too. The size is in UTF-8 bytes, not
    // characters: "é" counts as 2. An empty text is sent as an empty datagram and reports 0.
    if (sent != payload.size()) {
        std::fprintf(stderr, "discovery_node: %s\n", qPrintable(socket.errorString()));
        return 1;
    }
    printEvent("sent", {{QStringLiteral("bytes"), static_cast<int>(sent)}});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The program's own store folder, not one named after this tool.
    QCoreApplication::setApplicationName(QStringLiteral("Quendrel"));
    // Installed before Qt's messages are routed into the log, so those have a listener from the
    // start. One record may format to several lines.
    setLogListener([](const LogRecord& record) {
        for (const QString& line : formatLogRecord(record))
            std::fprintf(stderr, "%s\n", qPrintable(line));
    });
    routeQtMessagesToLog();
    // Every command of this tool announces, scans or sends to a group.
    if (!quendrel::testing::inOwnNetworkNamespace()) {
        std::fprintf(stderr,
                     "discovery_node: run this in a network namespace of its own "
                     "(tests/support/in_netns.sh)\n");
        // Decided before the arguments are read, so outside such a namespace even a malformed
        // command line ends with this code and not with 2.
        return 64;
    }

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // The two special modes are recognised only as the first argument; further back they reach
    // runNode, which rejects them as unknown options.
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--silent-listener"))
        return runSilentListener(arguments.mid(1));
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--send-datagram"))
        return sendDatagram(arguments.mid(1));
    // With no arguments at all this starts an instance on the stored settings.
    return runNode(arguments);
}

#include "discovery_node.moc"
