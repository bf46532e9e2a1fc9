/*
 * Checks how a firewall update turns two typed texts and an executable path into one elevated
 * PowerShell start. Most tests hand the rules a fake runner that records the program and its
 * arguments instead of starting anything. They then undo the wrapping in two steps, first the
 * Base64 of the encoded command, then the quoting of each script line, and compare plain words, so
 * a wrong escape shows up as a wrong or missing word. The last two tests use the real runner and
 * depend on the system they run on.
 */
#include <vector>

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/platform/firewall_rules.h"
#include "core/platform/qprocess_runner.h"
#include "core/util/blocking_wait.h"
#include "support/case_name.h"
#include "support/log_capture.h"

namespace quendrel {
namespace {

using testing::LogCapture;

// Records every program run; fails each run when asked to.
class FakeProcessRunner : public ProcessRunner {
public:
    struct Run {
        QString program;
        QStringList arguments;
    };
    std::vector<Run> runs;
    bool failing = false;

    // The run is recorded before the throw, so a failing run is counted as well. The co_return
    // makes this a coroutine, so the error is kept in the task and reaches whoever awaits it, not
    // the plain caller.
    QCoro::Task<> run(QString program, QStringList arguments) override {
        runs.push_back({program, arguments});
        if (failing) throw ProcessError("powershell: not found");
        co_return;
    }
};

// The script PowerShell would run from the recorded Start-Process line.
QString decodedScript(const FakeProcessRunner::Run& run) {
    static const QRegularExpression encoded(
        QStringLiteral("'-EncodedCommand','([A-Za-z0-9+/=]+)'"));
    // value(2) gives an empty string when there are fewer than three arguments, so a malformed run
    // ends in the one-line marker below instead of an index out of range.
    const QRegularExpressionMatch match = encoded.match(run.arguments.value(2));
    if (!match.hasMatch()) return QStringLiteral("<no encoded command>");
    const QByteArray bytes = QByteArray::fromBase64(match.captured(1).toLatin1());
    QString script;
    // The decoded bytes are UTF-16 with the low byte first: 0x19 0x20 becomes U+2019. Without the
    // quint8 casts a byte from 0x80 up could be sign-extended and spoil the high half. An odd last
    // byte is dropped.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        script += QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8)));
    }
    return script;
}

// PowerShell takes the typographic single quotes for quotes as well.
bool isQuote(QChar c) {
    return c == QLatin1Char('\'') || c == QChar(0x2018) || c == QChar(0x2019) ||
           c == QChar(0x201A) || c == QChar(0x201B);
}

// A line of the script read back as PowerShell reads it: "&", then single-quoted words in which
// a doubled quote is one quote. None when the line holds anything else.
std::optional<QStringList> literalWords(const QString& line) {
    if (!line.startsWith(QLatin1String("& "))) return std::nullopt;
    QStringList words;
    qsizetype i = 2;
    while (i < line.size()) {
        if (line[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        // Between the literals nothing but spaces may stand. A bare word or a ";" that got out of
        // its quotes makes the whole line unreadable, and the comparison with the expected words
        // fails.
        if (!isQuote(line[i])) return std::nullopt;
        QString word;
        ++i;
        for (;;) {
            if (i >= line.size()) return std::nullopt;
            if (isQuote(line[i])) {
                // Two quotes in a row are text, and the first of them is kept: 'a''b' reads as the
                // single word a'b. A lone quote ends the word.
                if (i + 1 < line.size() && isQuote(line[i + 1])) {
                    word += line[i];
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            word += line[i++];
        }
        words << word;
    }
    return words;
}

// The comparison goes word by word, so the order counts. The program path must come back as a
// single word whatever characters it holds.
QStringList addRule(const QString& protocol, int port, const QString& exe) {
    return {"netsh",
            "advfirewall",
            "firewall",
            "add",
            "rule",
            "name=Quendrel",
            "program=" + exe,
            "dir=IN",
            "action=ALLOW",
            "enable=YES",
            "protocol=" + protocol,
            "localport=" + QString::number(port)};
}

struct PortCase {
    const char* name;
    const char* portText;
    const char* multicastText;
    int tcp;
    int udp;
};

class FirewallPorts : public ::testing::TestWithParam<PortCase> {};

// The first rule opens the TCP port and the second the UDP port. The ASSERT on the number of runs
// must precede runs[0], which would be out of range if nothing had been started.
TEST_P(FirewallPorts, RulesForThePortsTyped) {
    const PortCase& c = GetParam();
    FakeProcessRunner runner;
    FirewallRules rules(runner, QStringLiteral("C:\\Apps\\quendrel.exe"));
    blockingWait(rules.updateFirewallRules(QString::fromUtf8(c.portText),
                                           QString::fromUtf8(c.multicastText)));
    ASSERT_EQ(runner.runs.size(), 1u);
    const QStringList lines = decodedScript(runner.runs[0]).split('\n');
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_EQ(literalWords(lines[1]), addRule("TCP", c.tcp, "C:\\Apps\\quendrel.exe"));
    EXPECT_EQ(literalWords(lines[2]), addRule("UDP", c.udp, "C:\\Apps\\quendrel.exe"));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FirewallPorts,
    ::testing::Values(
        PortCase{"onePort", "53317", "224.0.0.192", 53317, 53317},
        PortCase{"spacedPortAndGroupPort", " 53317 ", "224.0.0.192:50000", 53317, 50000},
        PortCase{"wordPort", "abc", "224.0.0.192", 49284, 49284},
        PortCase{"portOver65535AndWordGroupPort", "70000", "224.0.0.192:abc", 49284, 49284},
        PortCase{"noPortAndGroupPortOver65535", "", "224.0.0.192:70000", 49284, 49284},
        PortCase{"portZeroAndNoGroup", "0", ":5000", 0, 5000},
        PortCase{"negativePortAndTwoGroupPorts", "-1", "224.0.0.192:1:2", 49284, 1}),
    testing::ByCaseName{});

// The delete names the rule and nothing else, so it would also remove the two new rules if it ran
// after them.
TEST(FirewallRules, EveryRuleOfTheNameGoesBeforeTheTwoAreAdded) {
    FakeProcessRunner runner;
    FirewallRules rules(runner, QStringLiteral("C:\\q.exe"));
    blockingWait(
        rules.updateFirewallRules(QStringLiteral("1000"), QStringLiteral("224.0.0.1:2000")));
    ASSERT_EQ(runner.runs.size(), 1u);
    const QString script = decodedScript(runner.runs[0]);
    const QStringList lines = script.split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(literalWords(lines[0]),
              (QStringList{"netsh", "advfirewall", "firewall", "delete", "rule", "name=Quendrel"}));
    // The machine's default policy is never changed.
    EXPECT_FALSE(script.contains("firewallpolicy", Qt::CaseInsensitive));
    EXPECT_FALSE(script.contains("allprofiles", Qt::CaseInsensitive));
    // The window stays until the person has read it.
    EXPECT_EQ(lines[3], "Write-Host ''");
    // Read-Host blocks until Enter is pressed, and [void] drops what was typed so that it is not
    // printed.
    EXPECT_EQ(lines[4], "[void](Read-Host)");
}

// All the netsh lines travel in one script, so a single elevation request covers them. Just the
// fixed start of the third argument is compared here, since the Base64 after it depends on the
// ports and the path.
TEST(FirewallRules, StartsOneElevatedPowershellWithTheScriptEncoded) {
    FakeProcessRunner runner;
    FirewallRules rules(runner, QStringLiteral("C:\\q.exe"));
    blockingWait(rules.updateFirewallRules(QStringLiteral("1000"), QString()));
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].program, "powershell");
    ASSERT_EQ(runner.runs[0].arguments.size(), 3);
    EXPECT_EQ(runner.runs[0].arguments[0], "-NoProfile");
    EXPECT_EQ(runner.runs[0].arguments[1], "-Command");
    EXPECT_TRUE(runner.runs[0].arguments[2].startsWith(
        "Start-Process -Verb RunAs -FilePath 'powershell' -ArgumentList "
        "'-NoProfile','-EncodedCommand','"));
}

// Quotes, "&", "%" and "$" in the executable's path stay inside its one argument: nothing in
// it can end the literal or start another command.
TEST(FirewallRules, AnExecutablePathWithShellCharactersStaysOneArgument) {
    // Left unescaped, the second path would end its literal after C:\x and start a command of its
    // own. The fake runner only records, so none of this is executed.
    const QStringList paths{
        QStringLiteral("C:\\Users\\O'Brien & Co\\\"quoted\" %TEMP% $env:PATH\\q.exe"),
        QStringLiteral("C:\\x' ; Remove-Item -Recurse C:\\ ; '\\q.exe"),
        QStringLiteral("C:\\typographic \u2019quote\u2018\\q.exe"),
    };
    for (const QString& exe : paths) {
        FakeProcessRunner runner;
        FirewallRules rules(runner, exe);
        // The group "g" is no address, yet its port counts. Different numbers, 1000 and 2000, make
        // swapped rules show up.
        blockingWait(rules.updateFirewallRules(QStringLiteral("1000"), QStringLiteral("g:2000")));
        ASSERT_EQ(runner.runs.size(), 1u);
        const QStringList lines = decodedScript(runner.runs[0]).split('\n');
        ASSERT_EQ(lines.size(), 5) << exe.toStdString();
        EXPECT_EQ(literalWords(lines[1]), addRule("TCP", 1000, exe)) << exe.toStdString();
        EXPECT_EQ(literalWords(lines[2]), addRule("UDP", 2000, exe)) << exe.toStdString();
        // The outer command line carries only Base64 besides its fixed words.
        EXPECT_FALSE(runner.runs[0].arguments[2].contains("Brien"));
    }
}

TEST(FirewallRules, TypographicQuotesAreDoubledToo) {
    // Each quote is doubled with its own character, not turned into the ASCII one, so the path
    // keeps its exact spelling when read back.
    EXPECT_EQ(powershellLiteral(QStringLiteral("a'b\u2019c")),
              QStringLiteral("'a''b\u2019\u2019c'"));
}

// The error thrown by the runner has to be caught inside the update. Comparing the whole list also
// demands that exactly one such warning is logged.
TEST(FirewallRules, APowershellThatCannotStartIsLoggedNotThrown) {
    LogCapture log;
    FakeProcessRunner runner;
    runner.failing = true;
    FirewallRules rules(runner, QStringLiteral("C:\\q.exe"));
    EXPECT_NO_THROW(blockingWait(rules.updateFirewallRules(QStringLiteral("1"), QString())));
    EXPECT_EQ(log.of("CmdHelper", LogLevel::warning),
              QStringList{"Could not run command as admin"});
}

TEST(FirewallRules, WithoutPowershellOnThisSystemTheRealRunnerLogs) {
    // Where powershell exists, the real runner would start it and ask for elevation, so the test
    // is skipped there.
    if (!QStandardPaths::findExecutable(QStringLiteral("powershell")).isEmpty()) {
        GTEST_SKIP() << "this system has a program named powershell";
    }
    LogCapture log;
    QProcessRunner runner;
    FirewallRules rules(runner, QStringLiteral("/usr/bin/quendrel"));
    EXPECT_NO_THROW(blockingWait(rules.updateFirewallRules(QStringLiteral("1"), QString())));
    EXPECT_EQ(log.of("CmdHelper", LogLevel::warning),
              QStringList{"Could not run command as admin"});
}

// A start that fails must surface as ProcessError, the type the fake runner throws too, so that
// the fake stands for real behaviour.
TEST(QProcessRunner, ThrowsForAProgramThatDoesNotExistAndWaitsForOneThatDoes) {
    QProcessRunner runner;
    EXPECT_THROW(blockingWait(runner.run(QStringLiteral("/nonexistent/quendrel-no-such-program"),
                                         QStringList{})),
                 ProcessError);
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
    ASSERT_FALSE(shell.isEmpty());
    QTemporaryDir dir;
    // The path is handed over as $1, with "sh" as $0, so the script needs no quoting of it. The
    // sleep of 0.2 seconds makes a run() that returns right after the start find no marker.
    const QString marker = dir.filePath("done");
    // The marker exists once run() completes: it waited for the program's end.
    blockingWait(runner.run(shell, {"-c", "sleep 0.2; : > \"$1\"", "sh", marker}));
    EXPECT_TRUE(QFile::exists(marker));
}

}  // namespace
}  // namespace quendrel
