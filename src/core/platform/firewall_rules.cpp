/*
 * Turns the typed port settings into netsh commands and runs them with administrator rights. The
 * texts become two port numbers, these become a list of commands, and the list becomes one
 * PowerShell script that is Base64-encoded and handed to a first, ordinary shell, which starts the
 * elevated one. The steps up to the encoded script are free functions without side effects; the
 * class adds only the executable's path and the process runner, which it holds by reference and
 * which must outlive it.
 */
#include "core/platform/firewall_rules.h"

#include <QByteArray>

#include "core/log/logger.h"
#include "core/platform/process_runner.h"
#include "core/util/port_text.h"

namespace quendrel {

namespace {

// Shared by the delete and add commands, which must agree: rules added under another name would
// not be found by the next delete.
const QString ruleName = QStringLiteral("Quendrel");
constexpr int defaultTcpPort = 49284;

const Logger& log() {
    static const Logger logger{QStringLiteral("CmdHelper")};
    return logger;
}

// Each name=value pair is one argument, so a path with spaces needs no quoting here. TCP port
// 49284 ends the list with "protocol=TCP" and "localport=49284".
CommandArguments addRule(const QString& protocol, int port, const QString& executablePath) {
    return {QStringLiteral("netsh"),
            QStringLiteral("advfirewall"),
            QStringLiteral("firewall"),
            QStringLiteral("add"),
            QStringLiteral("rule"),
            QStringLiteral("name=") + ruleName,
            QStringLiteral("program=") + executablePath,
            QStringLiteral("dir=IN"),
            QStringLiteral("action=ALLOW"),
            QStringLiteral("enable=YES"),
            QStringLiteral("protocol=") + protocol,
            QStringLiteral("localport=") + QString::number(port)};
}

}  // namespace

FirewallRules::FirewallRules(ProcessRunner& processes, QString executablePath)
    : m_processes(processes), m_executablePath(std::move(executablePath)) {}

int firewallTcpPort(const QString& portText) {
    return portNumberOf(portText).value_or(defaultTcpPort);
}

int firewallUdpPort(const QString& multicastText, int tcpPort) {
    const QStringList pieces = multicastText.trimmed().split(QLatin1Char(':'));
    if (pieces.size() < 2) return tcpPort;
    return portNumberOf(pieces.at(1)).value_or(tcpPort);
}

// The delete has to come first: it goes by name alone, so after the adds it would remove the new
// rules too.
QList<CommandArguments> firewallRuleCommands(int tcpPort, int udpPort,
                                             const QString& executablePath) {
    // The firewall's default policy is the machine owner's: only this program's own rules
    // are touched.
    return {
        {QStringLiteral("netsh"), QStringLiteral("advfirewall"), QStringLiteral("firewall"),
         QStringLiteral("delete"), QStringLiteral("rule"), QStringLiteral("name=") + ruleName},
        addRule(QStringLiteral("TCP"), tcpPort, executablePath),
        addRule(QStringLiteral("UDP"), udpPort, executablePath),
    };
}

QString powershellLiteral(const QString& text) {
    // Inside single quotes PowerShell expands nothing; a quote is written twice. The typographic
    // single quotes count as quotes too.
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        escaped += c;
        if (c == QLatin1Char('\'') || c == QChar(0x2018) || c == QChar(0x2019) ||
            c == QChar(0x201A) || c == QChar(0x201B)) {
            // The second copy of the quote: it's becomes 'it''s'.
            escaped += c;
        }
    }
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString elevatedScript(const QList<CommandArguments>& commands) {
    QStringList lines;
    for (const CommandArguments& command : commands) {
        // An empty command would leave a lone "&", a syntax error that keeps the whole script from
        // running.
        if (command.isEmpty()) continue;
        QStringList words{QStringLiteral("&")};
        for (const QString& argument : command) words << powershellLiteral(argument);
        lines << words.join(QLatin1Char(' '));
    }
    // Read-Host keeps the window open so that netsh's output can be read; [void] drops the line
    // typed.
    lines << QStringLiteral("Write-Host ''") << QStringLiteral("[void](Read-Host)");
    return lines.join(QLatin1Char('\n'));
}

QString encodedPowershellCommand(const QString& script) {
    QByteArray bytes;
    bytes.reserve(script.size() * 2);
    for (const QChar c : script) {
        // Low byte first, whatever the machine's own byte order: "A" (U+0041) becomes 0x41 0x00.
        bytes += char(c.unicode() & 0xff);
        bytes += char(c.unicode() >> 8);
    }
    // Base64 holds no quotes or spaces, so the text fits unescaped between the single quotes of
    // the Start-Process command.
    return QString::fromLatin1(bytes.toBase64());
}

QCoro::Task<> FirewallRules::updateFirewallRules(QString portText, QString multicastText) {
    const int tcpPort = firewallTcpPort(portText);
    const int udpPort = firewallUdpPort(multicastText, tcpPort);
    QList<CommandArguments> commands = firewallRuleCommands(tcpPort, udpPort, m_executablePath);
    auto running = runElevatedCommands(std::move(commands));
    co_await std::move(running);
}

QCoro::Task<> FirewallRules::runElevatedCommands(QList<CommandArguments> commands) {
    // The commands travel as an encoded script, never as a command line that a shell would
    // read: a path holding quotes, "&" or "%" stays one argument.
    const QString encoded = encodedPowershellCommand(elevatedScript(commands));
    // Start-Process is given no -Wait, so the first shell can exit while the elevated one is still
    // working; completion here does not mean that the rules are in place.
    QStringList arguments{
        QStringLiteral("-NoProfile"),
        QStringLiteral("-Command"),
        QStringLiteral("Start-Process -Verb RunAs -FilePath 'powershell' -ArgumentList "
                       "'-NoProfile','-EncodedCommand','%1'")
            .arg(encoded),
    };
    // Errors from the process runner pass through runPowershell and stop here, which is what lets
    // updateFirewallRules promise not to throw.
    try {
        auto running = runPowershell(std::move(arguments));
        co_await std::move(running);
    } catch (const std::exception& e) {
        log().warning(QStringLiteral("Could not run command as admin"),
                      QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> FirewallRules::runPowershell(QStringList arguments) {
    auto running = m_processes.run(QStringLiteral("powershell"), std::move(arguments));
    co_await std::move(running);
}

}  // namespace quendrel
