/*
 * Adds lines to a LogsNotifier and checks the three places each one reaches: the notifier's own
 * list, its changed signal and the record given to the shared log listener. The fixture installs
 * its own listener and the info level before each test and puts the old ones back afterwards. The
 * cases cover a plain line, the cap on entries, the escaping and cutting of text, and clearing.
 */
#include "core/state/logs_notifier.h"

#include <vector>

#include <QDateTime>

#include <gtest/gtest.h>

namespace quendrel {
namespace {

class LogsNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedLevel_ = rootLogLevel();
        setRootLogLevel(LogLevel::info);
        // The call that installs this listener also returns the one it replaces, which TearDown
        // needs.
        savedListener_ = setLogListener([this](const LogRecord& r) { records_.push_back(r); });
        QObject::connect(&notifier_, &LogsNotifier::changed, [this] { ++changes_; });
    }
    void TearDown() override {
        // The installed listener captures this, so it has to be replaced before the fixture is
        // destroyed.
        setLogListener(std::move(savedListener_));
        setRootLogLevel(savedLevel_);
    }

    LogsNotifier notifier_;
    std::vector<LogRecord> records_;
    int changes_ = 0;

private:
    LogLevel savedLevel_ = LogLevel::info;
    LogListener savedListener_;
};

TEST_F(LogsNotifierTest, AddLogAppendsAnEntryAndLogsItOnNetwork) {
    const QString text = QStringLiteral("[UDP] Announcement from 192.168.1.5");
    // Two readings of the clock around the call bracket the entry's timestamp.
    const QDateTime before = QDateTime::currentDateTime();
    notifier_.addLog(text);
    const QDateTime after = QDateTime::currentDateTime();

    ASSERT_EQ(notifier_.value().size(), 1);
    const LogEntry& entry = notifier_.value().front();
    EXPECT_EQ(entry.log, text);
    // Local: the wall-clock time here, at this zone's offset.
    EXPECT_EQ(entry.timestamp.offsetFromUtc(), before.offsetFromUtc());
    // Converting to local time leaves the hour alone only if the entry already holds local time.
    EXPECT_EQ(entry.timestamp.toLocalTime().time().hour(), entry.timestamp.time().hour());
    EXPECT_LE(before, entry.timestamp);
    EXPECT_LE(entry.timestamp, after);
    EXPECT_EQ(changes_, 1);

    ASSERT_EQ(records_.size(), 1u);
    EXPECT_EQ(records_[0].level, LogLevel::info);
    EXPECT_EQ(records_[0].loggerName, QStringLiteral("Network"));
    EXPECT_EQ(records_[0].message, text);
}

TEST_F(LogsNotifierTest, KeepsTheNewestEntriesOldestFirst) {
    const int total = LogsNotifier::maxEntries + 1;
    for (int i = 1; i <= total; ++i) notifier_.addLog(QStringLiteral("line %1").arg(i));

    const QList<LogEntry>& entries = notifier_.value();
    ASSERT_EQ(entries.size(), 300);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(entries[i].log, QStringLiteral("line %1").arg(i + 2));
    }
    // Dropping the oldest entry sends no signal of its own, and the listener still gets every
    // line.
    EXPECT_EQ(changes_, total);
    EXPECT_EQ(records_.size(), static_cast<std::size_t>(total));
}

// Peers put their aliases and file names into lines.
TEST_F(LogsNotifierTest, APeersTextCanNeitherForgeLinesNorGrowThem) {
    const struct {
        const char* name;
        QString text;
        QString entry;
    } cases[] = {
        {"a line break",
         QStringLiteral("[TCP] Received /HELLO from a\n2026 [INFO] forged, 1.2.3.4"),
         QStringLiteral("[TCP] Received /HELLO from a\\n2026 [INFO] forged, 1.2.3.4")},
        {"a terminal escape", QStringLiteral("alias \x1b[2Jgone\r"),
         QStringLiteral("alias \\u{1b}[2Jgone\\r")},
        {"a direction override", QStringLiteral("photo\u202egpj.exe"),
         QStringLiteral("photo\\u{202e}gpj.exe")},
        {"an alias of 4 MiB", QStringLiteral("x").repeated(4 * 1024 * 1024),
         QStringLiteral("x").repeated(LogsNotifier::maxEntryLength - 1) + QChar(0x2026)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The notifier keeps its entries from case to case, hence back() below, but the records
        // must start empty for the count of one.
        records_.clear();
        notifier_.addLog(c.text);
        EXPECT_EQ(notifier_.value().back().log, c.entry);
        ASSERT_EQ(records_.size(), 1u);
        EXPECT_EQ(records_[0].message, c.entry);
    }
}

TEST_F(LogsNotifierTest, ClearLogsEmptiesTheListAndNotifiesOnlyOnChange) {
    notifier_.clearLogs();
    EXPECT_EQ(changes_, 0);

    notifier_.addLog(QStringLiteral("first"));
    notifier_.addLog(QStringLiteral("second"));
    notifier_.clearLogs();
    EXPECT_TRUE(notifier_.value().isEmpty());
    // Two adds and one clear; clearing the empty list above sent nothing.
    EXPECT_EQ(changes_, 3);

    notifier_.clearLogs();
    EXPECT_EQ(changes_, 3);

    notifier_.addLog(QStringLiteral("third"));
    ASSERT_EQ(notifier_.value().size(), 1);
    EXPECT_EQ(notifier_.value().front().log, QStringLiteral("third"));
    EXPECT_EQ(changes_, 4);
}

}  // namespace
}  // namespace quendrel
