#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/platform/firewall_service.h"

namespace quendrel {

class ProcessRunner;

// One program and its arguments, each argument handed over as it stands.
using CommandArguments = QStringList;

// The inbound rules of the Windows firewall for this program: every rule of the product's name
// is removed, then one rule for the TCP port and one for the UDP port are added, both tied to
// the program's executable. The commands run in one PowerShell started with administrator
// rights; the person confirms the elevation and the window stays until they press Enter.
class FirewallRules : public FirewallService {
public:
    FirewallRules(ProcessRunner& processes, QString executablePath);

    QCoro::Task<> updateFirewallRules(QString portText, QString multicastText) override;
    // Runs the commands one after the other in one elevated shell. Never throws: a shell that
    // cannot be started is logged.
    QCoro::Task<> runElevatedCommands(QList<CommandArguments> commands);
    // Runs "powershell" with `arguments` and completes when it has exited.
    QCoro::Task<> runPowershell(QStringList arguments);

private:
    ProcessRunner& m_processes;
    QString m_executablePath;
};

// The TCP port of the port text (49284 when it is no port) and the UDP port of the multicast
// text (the port after its ":", else the TCP port).
int firewallTcpPort(const QString& portText);
int firewallUdpPort(const QString& multicastText, int tcpPort);

// The netsh commands, in the order they run.
QList<CommandArguments> firewallRuleCommands(int tcpPort, int udpPort,
                                             const QString& executablePath);

// `text` as a PowerShell literal that nothing inside it can end or expand.
QString powershellLiteral(const QString& text);
// A script that runs each command through PowerShell's call operator with literal arguments,
// prints an empty line and waits for Enter.
QString elevatedScript(const QList<CommandArguments>& commands);
// The form -EncodedCommand takes: the script's UTF-16LE bytes in Base64.
QString encodedPowershellCommand(const QString& script);

}  // namespace quendrel
