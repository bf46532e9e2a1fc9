// A whole device without a window: the program's own core and network, with
// every question answered from its command line, so tests can run two real
// processes against each other without anyone clicking.
//
//   quendrel-e2e-peer --home DIR [--port N] [--bind ADDR] [--alias NAME] [--windows] COMMAND
//     serve [--pairing approve|decline] [--pin PIN]   until killed
//     pair IP:PORT                                     exit 0 once approved
//     send [--pin PIN]... [--overwrite yes|no] IP:PORT FILE...
//                                                      exit 0 once every file finished
//
// Every in-app log line, question, toast and summary is printed on standard
// output as it happens; a line "cancel" on standard input stops the transfer
// under way (a sender then ends once its standard input closes). It never
// announces or scans. It listens on 127.0.0.1 unless --bind names another
// loopback address, so several peers can share one port.

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include "core/log/log_printer.h"
#include "core/platform/cross_file_converters.h"
#include "core/platform/dialog_service.h"
#include "core/records/cross_file.h"
#include "core/state/favorites_notifier.h"
#include "core/state/logs_notifier.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/send_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/state_container.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "net/server_wiring.h"
#include "net/transfer_network.h"
#include "support/base_overrides.h"
#include "support/send_presenter_over.h"

using namespace quendrel;

namespace {

// Out before the peer next waits, so a test waiting for a line sees it then.
void printLine(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    flushStandardOutputSoon();
}

int usage(const QString& problem) {
    std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
    std::fputs(
        "usage: quendrel-e2e-peer --home DIR [--port N] [--bind ADDR] [--alias NAME] [--windows]\n"
        "                         COMMAND\n"
        "  serve [--pairing approve|decline] [--pin PIN]\n"
        "  pair IP:PORT\n"
        "  send [--pin PIN]... [--overwrite yes|no] IP:PORT FILE...\n",
        stderr);
    return 64;
}

struct Options {
    QString home;
    int port = 0;
    QHostAddress bind = QHostAddress(QHostAddress::LocalHost);
    std::optional<QString> alias;
    // Says it is a Windows computer rather than this Linux one.
    bool windows = false;
    QString command;
    bool approvePairing = true;
    std::optional<QString> receivePin;
    std::deque<QString> pinsToType;
    bool overwrite = true;
    QString address;
    QStringList files;
};

// Fills `options` from the arguments; gives the problem when they do not fit.
std::optional<QString> parse(const QStringList& args, Options& options) {
    int i = 0;
    const auto next = [&](const QString& flag) -> std::optional<QString> {
        if (i + 1 >= args.size()) return std::nullopt;
        Q_UNUSED(flag);
        return args.at(++i);
    };
    for (; i < args.size() && options.command.isEmpty(); ++i) {
        const QString& arg = args.at(i);
        std::optional<QString> value;
        if (arg == u"--home" || arg == u"--port" || arg == u"--bind" || arg == u"--alias") {
            value = next(arg);
            if (!value) return arg + QStringLiteral(" needs a value");
        }
        if (arg == u"--home") {
            options.home = *value;
        } else if (arg == u"--port") {
            bool ok = false;
            options.port = value->toInt(&ok);
            if (!ok) return QStringLiteral("--port needs a number");
        } else if (arg == u"--bind") {
            options.bind = QHostAddress(*value);
            if (!options.bind.isLoopback())
                return QStringLiteral("--bind needs a loopback address");
        } else if (arg == u"--alias") {
            options.alias = *value;
        } else if (arg == u"--windows") {
            options.windows = true;
        } else if (arg == u"serve" || arg == u"pair" || arg == u"send") {
            options.command = arg;
        } else {
            return QStringLiteral("unknown argument ") + arg;
        }
    }
    if (options.home.isEmpty()) return QStringLiteral("--home is needed");
    if (options.command.isEmpty()) return QStringLiteral("a command is needed");

    QStringList rest;
    for (; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool takesValue = arg == u"--pairing" || arg == u"--pin" || arg == u"--overwrite";
        if (!takesValue) {
            rest << arg;
            continue;
        }
        const std::optional<QString> value = next(arg);
        if (!value) return arg + QStringLiteral(" needs a value");
        if (arg == u"--pairing" && options.command == u"serve") {
            if (*value != u"approve" && *value != u"decline")
                return QStringLiteral("--pairing is approve or decline");
            options.approvePairing = *value == u"approve";
        } else if (arg == u"--pin" && options.command == u"serve") {
            options.receivePin = *value;
        } else if (arg == u"--pin" && options.command == u"send") {
            options.pinsToType.push_back(*value);
        } else if (arg == u"--overwrite" && options.command == u"send") {
            if (*value != u"yes" && *value != u"no")
                return QStringLiteral("--overwrite is yes or no");
            options.overwrite = *value == u"yes";
        } else {
            return arg + QStringLiteral(" does not go with ") + options.command;
        }
    }
    if (options.command == u"serve") {
        if (!rest.isEmpty()) return QStringLiteral("serve takes no address");
        return std::nullopt;
    }
    if (rest.isEmpty()) return options.command + QStringLiteral(" needs IP:PORT");
    options.address = rest.takeFirst();
    if (options.command == u"pair" && !rest.isEmpty())
        return QStringLiteral("pair takes one address");
    if (options.command == u"send" && rest.isEmpty()) return QStringLiteral("send needs files");
    options.files = rest;
    return std::nullopt;
}

// The person in front of the screen, as the command line scripted them.
class ScriptedDialogService : public DialogService {
public:
    explicit ScriptedDialogService(Options& options) : m_options(options) {}

    void attach(StateContainer& container) { m_container = &container; }

    bool navigatorMounted() const override { return true; }

    QCoro::Task<std::optional<bool>> confirm(QString title, std::optional<QString> text) override {
        printLine(QStringLiteral("[dialog] confirm: ") + title + u' ' + text.value_or(QString()));
        co_return std::optional<bool>(true);
    }

    QCoro::Task<std::optional<bool>> overwriteFiles(std::optional<QString> names) override {
        const bool overwrite = m_options.overwrite;
        printLine(QStringLiteral("[dialog] overwrite: ") + names.value_or(QString()) +
                  (overwrite ? QStringLiteral(" -> yes") : QStringLiteral(" -> no")));
        co_return std::optional<bool>(overwrite);
    }

    QCoro::Task<std::optional<QString>> textInput(QString title, QString initialValue) override {
        printLine(QStringLiteral("[dialog] text: ") + title);
        co_return std::optional<QString>(initialValue);
    }

    QCoro::Task<std::optional<QString>> pin(QString hint, bool hintIsError,
                                            bool digitsOnly) override {
        std::optional<QString> typed;
        if (!m_options.pinsToType.empty()) {
            typed = m_options.pinsToType.front();
            m_options.pinsToType.pop_front();
        }
        printLine(QStringLiteral("[dialog] pin: ") + hint +
                  (hintIsError ? QStringLiteral(" (error)") : QString()) +
                  (digitsOnly ? QStringLiteral(" (digits)") : QString()) +
                  (typed ? QStringLiteral(" -> typed") : QStringLiteral(" -> dismissed")));
        co_return typed;
    }

    QCoro::Task<std::optional<bool>> singleActionSheet(QString title, QString text,
                                                       QString buttonLabel, bool) override {
        printLine(QStringLiteral("[dialog] sheet: ") + title + QStringLiteral(" | ") + text +
                  QStringLiteral(" -> ") + buttonLabel);
        co_return std::optional<bool>(true);
    }

    QCoro::Task<std::optional<bool>> uploadSummary(QString alias, int sent, int failed,
                                                   qint64 totalBytes, qint64 elapsedMs,
                                                   QString reason) override {
        printLine(QStringLiteral("[summary] %1 sent=%2 failed=%3 bytes=%4 ms=%5 reason=%6")
                      .arg(alias)
                      .arg(sent)
                      .arg(failed)
                      .arg(totalBytes)
                      .arg(elapsedMs)
                      .arg(reason));
        m_summary = std::pair{sent, failed};
        co_return std::optional<bool>(false);
    }

    // Sent and failed, as the last upload summary showed them.
    std::optional<std::pair<int, int>> lastSummary() const { return m_summary; }

    QCoro::Task<> pairingRequest(FavoriteDevice candidate) override {
        const bool approve = m_options.approvePairing;
        printLine(QStringLiteral("[dialog] pairing request from ") + candidate.alias +
                  QStringLiteral(" ") + candidate.fingerprint +
                  (approve ? QStringLiteral(" -> approve") : QStringLiteral(" -> decline")));
        const QPointer<StateContainer> container = m_container;
        if (!container) co_return;
        // Stored before the answer goes out, as the pairing page does: the sender's first offer
        // may follow at once.
        if (approve) {
            auto storing = container->favoritesProvider().dispatch(AddFavoriteAction{candidate});
            co_await std::move(storing);
            if (!container) co_return;
        }
        container->serverProvider().respondToPairRequest(approve);
    }

    void showInfoSnackBar(QString text, std::optional<SnackBarAction> action) override {
        printLine(QStringLiteral("[toast] ") + text +
                  (action ? QStringLiteral(" [") + action->label + u']' : QString()));
    }

    void showErrorSnackBar(QString text) override { printLine(QStringLiteral("[error] ") + text); }

private:
    Options& m_options;
    QPointer<StateContainer> m_container;
    std::optional<std::pair<int, int>> m_summary;
};

// Prints each in-app log line once, as it comes.
void echoLogs(LogsNotifier& logs) {
    auto printed = std::make_shared<qsizetype>(0);
    QObject::connect(&logs, &LogsNotifier::changed, &logs, [&logs, printed] {
        const QList<LogEntry>& entries = logs.value();
        // At the cap the oldest line goes as the newest comes.
        const qsizetype from = entries.size() > *printed ? *printed : entries.size() - 1;
        for (qsizetype i = std::max<qsizetype>(from, 0); i < entries.size(); ++i)
            printLine(QStringLiteral("[log] ") + entries.at(i).log);
        *printed = entries.size();
    });
}

struct StdinState {
    bool cancelled = false;
    bool closed = false;
};

// A line "cancel" on standard input stops the running transfer: the receiver's upload when
// serving, else this device's send session.
std::shared_ptr<StdinState> cancelOnRequest(StateContainer& container, bool serving) {
    auto state = std::make_shared<StdinState>();
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &container);
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, &container,
                     [&container, notifier, pending, serving, state] {
                         char chunk[256];
                         const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
                         if (got <= 0) {
                             notifier->setEnabled(false);
                             state->closed = true;
                             return;
                         }
                         pending->append(chunk, got);
                         qsizetype end;
                         while ((end = pending->indexOf('\n')) >= 0) {
                             const QByteArray line = pending->left(end).trimmed();
                             pending->remove(0, end + 1);
                             if (line != "cancel") continue;
                             printLine(QStringLiteral("[peer] cancelling"));
                             state->cancelled = true;
                             if (serving) {
                                 container.serverProvider().cancelReceiveSession();
                                 continue;
                             }
                             SendNotifier& sessions = container.sendSessionsProvider();
                             const QStringList ids = sessions.value().keys();
                             for (const QString& id : ids) sessions.cancelSendSession(id);
                         }
                     });
    return state;
}

std::optional<std::pair<QString, int>> splitAddress(const QString& address) {
    const qsizetype colon = address.lastIndexOf(u':');
    if (colon <= 0) return std::nullopt;
    bool ok = false;
    const int port = address.mid(colon + 1).toInt(&ok);
    if (!ok || QHostAddress(address.left(colon)).isNull()) return std::nullopt;
    return std::pair{address.left(colon), port};
}

std::optional<FavoriteDevice> favoriteWith(StateContainer& container, const QString& fingerprint) {
    for (const FavoriteDevice& f : container.favoritesProvider().value()) {
        if (f.fingerprint == fingerprint) return f;
    }
    return std::nullopt;
}

std::optional<FavoriteDevice> favoriteAt(StateContainer& container, const QString& ip, int port) {
    for (const FavoriteDevice& f : container.favoritesProvider().value()) {
        if (f.ip == ip && f.port == port && f.pairId) return f;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<Device>> findDevice(StateContainer& container, QString address) {
    const auto parts = splitAddress(address);
    if (!parts) co_return std::nullopt;
    auto asked =
        container.nearbyDevicesProvider().requestDevice(parts->first, parts->second, false);
    std::optional<Device> device = co_await std::move(asked);
    co_return device;
}

QCoro::Task<int> pair(StateContainer& container, QString address) {
    const std::optional<Device> device = co_await findDevice(container, address);
    if (!device) {
        printLine(QStringLiteral("[peer] no device answers at ") + address);
        co_return 2;
    }
    co_await container.sendSessionsProvider().sendPairRequest(*device, false);
    const std::optional<FavoriteDevice> paired = favoriteWith(container, device->fingerprint);
    const bool approved = paired && paired->pairId;
    printLine(approved ? QStringLiteral("[peer] paired with ") + device->fingerprint
                       : QStringLiteral("[peer] not paired"));
    co_return approved ? 0 : 1;
}

QCoro::Task<int> send(StateContainer& container, ScriptedDialogService& dialogs, QString address,
                      QStringList paths) {
    QList<CrossFile> files;
    for (const QString& path : paths) {
        try {
            CrossFile file = CrossFileConverters::convertFile(path);
            files << file;
        } catch (const std::exception& e) {
            printLine(QStringLiteral("[peer] cannot read ") + path + QStringLiteral(": ") +
                      QString::fromUtf8(e.what()));
            co_return 2;
        }
    }
    const std::optional<Device> device = co_await findDevice(container, address);
    if (!device) {
        printLine(QStringLiteral("[peer] no device answers at ") + address);
        co_return 2;
    }
    // The paired device stored for that address is the one meant, as its tile in the window is:
    // a listener there with another certificate is then refused by the send itself.
    std::optional<FavoriteDevice> favorite = favoriteAt(container, device->ip, device->port);
    Device target = *device;
    if (favorite && favorite->fingerprint != device->fingerprint) {
        printLine(QStringLiteral("[peer] the device at ") + address +
                  QStringLiteral(" presents another certificate than the paired one"));
        target.fingerprint = favorite->fingerprint;
    }
    if (!favorite) favorite = favoriteWith(container, device->fingerprint);
    // Without one the tap asks to pair instead, as it does in the window.
    if (!favorite) printLine(QStringLiteral("[peer] not paired with ") + device->fingerprint);

    // The summary the flow shows at the end says how many went; the session's records are
    // not copied here, so a session of many files costs this peer nothing per file.
    // The whole session, from the offer on, for benchmarks that compare it with another
    // client's whole upload (the summary's time starts at the first upload).
    QElapsedTimer session;
    session.start();
    auto sending = container.sendSessionsProvider().startSendSession(favorite, files, target);
    co_await std::move(sending);
    printLine(QStringLiteral("[session] ms=%1").arg(session.elapsed()));
    const std::optional<std::pair<int, int>> summary = dialogs.lastSummary();
    const int finished = summary ? summary->first : 0;
    const bool allFinished =
        favorite && summary && summary->second == 0 && finished == files.size();
    printLine(QStringLiteral("[peer] %1 of %2 files finished").arg(finished).arg(files.size()));
    co_return allFinished ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quendrel"));

    Options options;
    if (const auto problem = parse(QCoreApplication::arguments().mid(1), options))
        return usage(*problem);

    std::unique_ptr<PersistenceService> persistence;
    try {
        PersistenceOptions store;
        store.directory = options.home;
        store.computerName = [] { return QStringLiteral("Headless"); };
        persistence = blockingWait(PersistenceService::initialize(store));
    } catch (const std::exception& e) {
        printLine(QStringLiteral("[peer] cannot open the store: ") + QString::fromUtf8(e.what()));
        return 3;
    }

    ScriptedDialogService dialogs(options);
    ContainerOverrides overrides =
        quendrel::testing::baseOverrides(*persistence, QStringLiteral("Headless"),
                                         options.windows ? DeviceType::windows : DeviceType::linux);
    overrides.dialogs = &dialogs;
    installTransferNetwork(overrides, {.bindAddress = options.bind,
                                       .multicast = {},
                                       .sendPresentation = quendrel::testing::sendPresenterOver});
    StateContainer container(overrides);
    attachServerPeers(container);
    dialogs.attach(container);
    echoLogs(container.logsProvider());

    SettingsNotifier& settings = container.settingsProvider();
    try {
        blockingWait(settings.set(setting::multicastScan, false));
        if (options.alias) blockingWait(settings.set(setting::alias, *options.alias));
        if (options.command == u"serve") blockingWait(settings.setPassword(options.receivePin));
        // The summary tells the send command how the session ended.
        if (options.command == u"send") blockingWait(settings.set(setting::uploadInfo, true));
        const QString alias = settings.value().deviceName;
        const auto running =
            blockingWait(container.serverProvider().startServer(alias, options.port));
        if (!running) throw std::runtime_error("the server did not start");
        printLine(QStringLiteral("[peer] listening on %1:%2 as %3 fingerprint %4")
                      .arg(options.bind.toString())
                      .arg(running->port)
                      .arg(alias, container.securityProvider().value().certificateHash));
    } catch (const std::exception& e) {
        printLine(QStringLiteral("[peer] cannot start: ") + QString::fromUtf8(e.what()));
        return 3;
    }

    std::shared_ptr<StdinState> input;
    if (options.command != u"pair") input = cancelOnRequest(container, options.command == u"serve");
    if (options.command == u"serve") return app.exec();

    int code = 0;
    try {
        code = options.command == u"pair"
                   ? blockingWait(pair(container, options.address))
                   : blockingWait(send(container, dialogs, options.address, options.files));
    } catch (const std::exception& e) {
        printLine(QStringLiteral("[peer] failed: ") + QString::fromUtf8(e.what()));
        code = 4;
    }
    // The program goes on running after a cancel, and so does its notice to the other side:
    // after one, this stays until its standard input closes.
    while (input && input->cancelled && !input->closed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return code;
}
