/*
 * Checks the whole way of a log record, from the Logger through the root level to the listener,
 * and the text the printer makes of it. Level, listener, Qt message handler and time zone belong
 * to the process, so a shared fixture saves them and puts them back around each test. Formatting
 * tests build records with a fixed time, while logger tests collect what reaches the listener in
 * records_.
 */
#include "core/log/logger.h"

#include <chrono>
#include <ctime>
#include <vector>

#include <QByteArray>

#include <gtest/gtest.h>

#include "core/log/log_printer.h"

namespace quendrel {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// 2026-12-16 06:07:20 UTC.
constexpr sys_seconds fixedTime = sys_days{year{2026} / 12 / 16} + 6h + 7min + 20s;

// Puts the process in a known time zone and restores the previous one.
class TimeZoneGuard {
public:
    // Remembers separately whether TZ was set, so that the destructor can remove a variable that
    // wasn't there instead of leaving it empty.
    TimeZoneGuard() : wasSet_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ")) {}
    ~TimeZoneGuard() {
        if (wasSet_) {
            qputenv("TZ", previous_);
        } else {
            qunsetenv("TZ");
        }
        // The C library keeps the zone it read earlier; tzset makes it read TZ again.
        tzset();
    }
    void set(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }

private:
    bool wasSet_;
    QByteArray previous_;
};

// Captures records and puts the process-wide log state back afterwards.
class LogStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedLevel_ = rootLogLevel();
        // Setting a listener returns the one before it, which TearDown moves back.
        savedListener_ = setLogListener([this](const LogRecord& r) { records_.push_back(r); });
        // Qt offers no way just to read the current handler, so it is swapped out to get hold of
        // it and put straight back.
        savedQtHandler_ = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(savedQtHandler_);
        timeZone_.set("UTC");
    }
    // The time zone needs no step here: timeZone_ restores it when the fixture is destroyed, which
    // comes after TearDown.
    void TearDown() override {
        qInstallMessageHandler(savedQtHandler_);
        setLogListener(std::move(savedListener_));
        setRootLogLevel(savedLevel_);
    }
    // Needed again after configureLogging, which puts its own listener in place of the one from
    // SetUp.
    void capture() {
        setLogListener([this](const LogRecord& r) { records_.push_back(r); });
    }

    std::vector<LogRecord> records_;
    TimeZoneGuard timeZone_;

private:
    LogLevel savedLevel_ = LogLevel::info;
    LogListener savedListener_;
    QtMessageHandler savedQtHandler_ = nullptr;
};

// The message has a slash, brackets and an address in it, so the tests also show that ordinary
// text passes through unchanged.
LogRecord recordAt(system_clock::time_point time, LogLevel level = LogLevel::info) {
    return LogRecord{level,
                     QStringLiteral("[TCP] Received /INFO from 192.168.1.5"),
                     QStringLiteral("Network"),
                     time,
                     std::nullopt,
                     std::nullopt};
}

// --- formatting ------------------------------------------------------------

using LogPrinterTest = LogStateTest;

// The width counts the brackets and the padding goes in front: [INFO] has six characters and gets
// three spaces, while [WARNING] fills all nine. One more space always separates the field from the
// time.
TEST_F(LogPrinterTest, PadsTheLevelFieldToNineCharacters) {
    struct Case {
        LogLevel level;
        const char* line;
    };
    const Case cases[] = {
        {LogLevel::all,
         "2026-12-16 06:07:20.123     [ALL] [Network] [TCP] Received /INFO from 192.168.1.5"},
        {LogLevel::fine,
         "2026-12-16 06:07:20.123    [FINE] [Network] [TCP] Received /INFO from 192.168.1.5"},
        {LogLevel::info,
         "2026-12-16 06:07:20.123    [INFO] [Network] [TCP] Received /INFO from 192.168.1.5"},
        {LogLevel::warning,
         "2026-12-16 06:07:20.123 [WARNING] [Network] [TCP] Received /INFO from 192.168.1.5"},
        {LogLevel::severe,
         "2026-12-16 06:07:20.123  [SEVERE] [Network] [TCP] Received /INFO from 192.168.1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(logLevelName(c.level));
        EXPECT_EQ(formatLogRecord(recordAt(fixedTime + 123ms, c.level)),
                  QStringList{QString::fromUtf8(c.line)});
        EXPECT_EQ(formatLogLevel(c.level).size(), 9);
    }
}

TEST_F(LogPrinterTest, ShowsMicrosecondsOnlyWhenNotZero) {
    struct Case {
        system_clock::duration offset;
        const char* time;
    };
    // The first three digits are always there, and three more follow only if the microseconds
    // below the millisecond aren't zero. So 123 ms ends in .123, while 456 us ends in .000456.
    const Case cases[] = {
        {0us, "2026-12-16 06:07:20.000"},
        {123ms, "2026-12-16 06:07:20.123"},
        {123456us, "2026-12-16 06:07:20.123456"},
        {456us, "2026-12-16 06:07:20.000456"},
        {1us, "2026-12-16 06:07:20.000001"},
        {999999us, "2026-12-16 06:07:20.999999"},
        // Below a microsecond nothing shows.
        {duration_cast<system_clock::duration>(123456789ns), "2026-12-16 06:07:20.123456"},
        {duration_cast<system_clock::duration>(123000999ns), "2026-12-16 06:07:20.123"},
    };
    // The clock's own duration may be coarser than a nanosecond, which is why the last two cases
    // need a cast.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(formatLogTime(fixedTime + c.offset), QString::fromUtf8(c.time));
    }
}

TEST_F(LogPrinterTest, PrintsLocalTime) {
    struct Case {
        const char* zone;
        sys_seconds time;
        const char* text;
    };
    // In these zone strings a plus means west of UTC. The last case crosses a year: 03:00 on 1
    // January less five hours is 22:00 on 31 December, so the date has to be converted along with
    // the time.
    const Case cases[] = {
        {"UTC", fixedTime, "2026-12-16 06:07:20.000"},
        {"QRT-2", fixedTime, "2026-12-16 08:07:20.000"},  // two hours east of UTC
        {"QRT+5", fixedTime, "2026-12-16 01:07:20.000"},
        {"QRT+5", sys_days{year{2026} / 1 / 1} + 3h, "2025-12-31 22:00:00.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // Each case replaces the zone of the one before; the guard still holds the value found at
        // the start.
        timeZone_.set(c.zone);
        EXPECT_EQ(formatLogTime(c.time), QString::fromUtf8(c.text));
    }
}

TEST_F(LogPrinterTest, PutsErrorAndStackTraceOnLinesOfTheirOwn) {
    const QString line =
        QStringLiteral("2026-12-16 06:07:20.123 [WARNING] [Server] Could not start the server");
    const QString error = QStringLiteral("Address already in use");
    const QString stack = QStringLiteral("#0 Server::start()\n#1 main()");
    struct Case {
        std::optional<QString> error;
        std::optional<QString> stack;
        QStringList lines;
    };
    // Error and stack trace are independent of each other, so all four combinations are tried. The
    // stack trace stays one list entry even though it has a line break inside.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {line}},
        {error, std::nullopt, {line, error}},
        {std::nullopt, stack, {line, stack}},
        {error, stack, {line, error, stack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(u'|').toStdString());
        const LogRecord record{LogLevel::warning,
                               QStringLiteral("Could not start the server"),
                               QStringLiteral("Server"),
                               fixedTime + 123ms,
                               c.error,
                               c.stack};
        EXPECT_EQ(formatLogRecord(record), c.lines);
    }
}

TEST_F(LogPrinterTest, WritesControlCharactersOfTheMessageAndTheErrorOut) {
    const LogRecord record{LogLevel::warning,
                           QStringLiteral("Could not list a\nfake line"),
                           QStringLiteral("Server"),
                           fixedTime + 123ms,
                           QStringLiteral("bad \x1b]0;title\x07 name"),
                           QStringLiteral("#0 a()\n#1 b()")};
    EXPECT_EQ(formatLogRecord(record),
              (QStringList{QStringLiteral("2026-12-16 06:07:20.123 [WARNING] [Server] Could not "
                                          "list a\\nfake line"),
                           QStringLiteral("bad \\u{1b}]0;title\\u{7} name"),
                           QStringLiteral("#0 a()\n#1 b()")}));
}

TEST_F(LogPrinterTest, PrintsEachLineToStandardOutput) {
    const LogRecord record{
        LogLevel::warning, QStringLiteral("Lookup failed"), QStringLiteral("NetworkInfo"),
        fixedTime + 5ms,   QStringLiteral("timeout"),       QStringLiteral("#0 lookup()\n")};
    ::testing::internal::CaptureStdout();
    printLogRecord(record);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The stack trace already ends in a line break, and no second one is added, so no empty line
    // follows it.
    EXPECT_EQ(out,
              "2026-12-16 06:07:20.005 [WARNING] [NetworkInfo] Lookup failed\n"
              "timeout\n"
              "#0 lookup()\n");
}

// --- loggers, root level and listener ---------------------------------------

using LoggerTest = LogStateTest;

TEST_F(LoggerTest, RootLevelDecidesWhichRecordsPass) {
    struct Case {
        LogLevel root;
        LogLevel record;
        bool passes;
    };
    // The root level itself still passes, as the pairs of equal levels show, and anything below it
    // is dropped.
    const Case cases[] = {
        {LogLevel::info, LogLevel::fine, false},     {LogLevel::info, LogLevel::info, true},
        {LogLevel::info, LogLevel::warning, true},   {LogLevel::all, LogLevel::all, true},
        {LogLevel::all, LogLevel::fine, true},       {LogLevel::warning, LogLevel::info, false},
        {LogLevel::warning, LogLevel::severe, true}, {LogLevel::severe, LogLevel::warning, false},
    };
    // One logger serves all cases, which shows that the root level is looked up at each call and
    // not kept from construction.
    const Logger logger{QStringLiteral("Multicast")};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(logLevelName(c.root)) + " / " + logLevelName(c.record));
        records_.clear();
        setRootLogLevel(c.root);
        logger.log(c.record, QStringLiteral("hello"));
        EXPECT_EQ(records_.size(), c.passes ? 1u : 0u);
        // isLoggable has to agree with what log really lets through, so that callers can rely on
        // it to skip costly messages.
        EXPECT_EQ(logger.isLoggable(c.record), c.passes);
    }
}

TEST_F(LoggerTest, ListenerReceivesTheRecordsFields) {
    // At the default level the fine record would be dropped and the count below wouldn't match.
    setRootLogLevel(LogLevel::all);
    const Logger logger{QStringLiteral("FileSaver")};
    // The times taken before and after enclose those of the records, whose exact values can't be
    // known.
    const auto before = system_clock::now();
    logger.fine(QStringLiteral("a"));
    logger.info(QStringLiteral("b"));
    logger.warning(QStringLiteral("c"));
    logger.warning(QStringLiteral("d"), QStringLiteral("disk full"));
    logger.severe(QStringLiteral("e"), QStringLiteral("io"), QStringLiteral("#0 save()"));
    const auto after = system_clock::now();

    struct Expected {
        LogLevel level;
        const char* message;
        std::optional<QString> error;
        std::optional<QString> stack;
    };
    const Expected expected[] = {
        {LogLevel::fine, "a", std::nullopt, std::nullopt},
        {LogLevel::info, "b", std::nullopt, std::nullopt},
        {LogLevel::warning, "c", std::nullopt, std::nullopt},
        {LogLevel::warning, "d", QStringLiteral("disk full"), std::nullopt},
        {LogLevel::severe, "e", QStringLiteral("io"), QStringLiteral("#0 save()")},
    };
    // An ASSERT, because the loop runs over records_ and would read past the end of expected if
    // there were more records.
    ASSERT_EQ(records_.size(), std::size(expected));
    for (std::size_t i = 0; i < records_.size(); ++i) {
        SCOPED_TRACE(expected[i].message);
        const LogRecord& r = records_[i];
        EXPECT_EQ(r.level, expected[i].level);
        EXPECT_EQ(r.message, QString::fromUtf8(expected[i].message));
        EXPECT_EQ(r.loggerName, QStringLiteral("FileSaver"));
        EXPECT_EQ(r.error, expected[i].error);
        EXPECT_EQ(r.stackTrace, expected[i].stack);
        EXPECT_LE(before, r.time);
        EXPECT_LE(r.time, after);
    }
}

TEST_F(LoggerTest, SetLogListenerHandsBackThePreviousOne) {
    std::vector<QString> other;
    // This listener refers to the local vector `other`, so it must be replaced before the test
    // returns.
    LogListener mine = setLogListener([&](const LogRecord& r) { other.push_back(r.message); });
    Logger{QStringLiteral("Init")}.info(QStringLiteral("to other"));
    // Puts back the fixture's listener, so the second message lands in records_.
    setLogListener(std::move(mine));
    Logger{QStringLiteral("Init")}.info(QStringLiteral("to mine"));
    // Without a listener a record goes nowhere; logging is still allowed and simply has no effect.
    setLogListener(nullptr);
    Logger{QStringLiteral("Init")}.info(QStringLiteral("dropped"));

    EXPECT_EQ(other, std::vector<QString>{QStringLiteral("to other")});
    ASSERT_EQ(records_.size(), 1u);
    EXPECT_EQ(records_[0].message, QStringLiteral("to mine"));
}

TEST_F(LoggerTest, VerboseArgumentLetsFineRecordsPass) {
    struct Case {
        QStringList arguments;
        LogLevel root;
    };
    // Only the exact arguments -v and --verbose count, wherever they stand in the list. Similar
    // forms such as -vv or --v leave the level at info.
    const Case cases[] = {
        {{"quendrel"}, LogLevel::info},
        {{"quendrel", "-v"}, LogLevel::all},
        {{"quendrel", "--verbose"}, LogLevel::all},
        {{"quendrel", "--port", "53317", "-v"}, LogLevel::all},
        {{"quendrel", "-verbose", "--v", "-vv"}, LogLevel::info},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        configureLogging(c.arguments);
        capture();  // configureLogging attached the printer
        // Drops the previous case's records, so that only the two messages below are compared.
        records_.clear();
        EXPECT_EQ(rootLogLevel(), c.root);
        // The fine message shows the difference between the levels, while the info message passes
        // at both and proves that the listener is attached.
        Logger{QStringLiteral("CmdHelper")}.fine(QStringLiteral("details"));
        Logger{QStringLiteral("CmdHelper")}.info(QStringLiteral("summary"));
        std::vector<QString> messages;
        for (const LogRecord& r : records_) messages.push_back(r.message);
        if (c.root == LogLevel::all) {
            EXPECT_EQ(messages, (std::vector<QString>{"details", "summary"}));
        } else {
            EXPECT_EQ(messages, std::vector<QString>{"summary"});
        }
    }
}

// configureLogging also sends Qt's own messages to a logger named Qt; TearDown puts the earlier
// handler back. The verbose argument is needed because qDebug arrives as a fine record, which the
// info level would drop. qFatal is not among the cases, as it ends the process.
TEST_F(LoggerTest, QtMessagesGoThroughTheQtLogger) {
    configureLogging({QStringLiteral("quendrel"), QStringLiteral("--verbose")});
    capture();
    qDebug("debug %d", 1);
    qInfo("info %d", 2);
    qWarning("warning %d", 3);
    qCritical("critical %d", 4);

    struct Expected {
        LogLevel level;
        const char* message;
    };
    const Expected expected[] = {
        {LogLevel::fine, "debug 1"},
        {LogLevel::info, "info 2"},
        {LogLevel::warning, "warning 3"},
        {LogLevel::severe, "critical 4"},
    };
    // Stops here on a wrong count, before the loop uses the same index for both lists.
    ASSERT_EQ(records_.size(), std::size(expected));
    for (std::size_t i = 0; i < records_.size(); ++i) {
        EXPECT_EQ(records_[i].loggerName, QStringLiteral("Qt"));
        EXPECT_EQ(records_[i].level, expected[i].level);
        EXPECT_EQ(records_[i].message, QString::fromUtf8(expected[i].message));
    }
}

}  // namespace
}  // namespace quendrel
