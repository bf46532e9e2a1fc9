/*
 * Checks the backends that make the program start at login, one for each desktop system, and the
 * factory that picks between them. All are driven through applyAutoStart, which answers whether
 * the wanted state was reached; a failure becomes a warning under AutoStartHelper and the answer
 * false, not an exception. The Linux backend works on real files in a temporary folder. The
 * Windows and macOS backends get fakes whose recorded state belongs to the test and is held by
 * reference, so that state has to outlive the backend and can be read after each call.
 */
#include <map>
#include <variant>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/platform/auto_start_factory.h"
#include "core/platform/desktop_entry_auto_start.h"
#include "core/platform/launch_at_login_auto_start.h"
#include "core/platform/run_key_auto_start.h"
#include "core/util/blocking_wait.h"
#include "support/case_name.h"
#include "support/log_capture.h"

namespace quendrel {
namespace {

using testing::LogCapture;

QByteArray readAll(const QString& path) {
    QFile file(path);
    // The marker keeps a missing file apart from an empty one, which is among the entries tested
    // below.
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    // WriteOnly truncates, so nothing of a longer former text remains. The folder must exist
    // already, as opening a file does not create it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// --- Linux: the autostart entry ---

class DesktopEntry : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: the folder and the path have to come
    // before the backend, which receives the path in its constructor.
    QTemporaryDir config;
    // The space in the path makes the quoting in the Exec line necessary.
    const QString exe = QStringLiteral("/opt/Quendrel App/bin/quendrel");
    DesktopEntryAutoStart autoStart{QStringLiteral("Quendrel"), exe,
                                    [this] { return config.path(); }};
    // The file name is in lower case although the backend is given the name Quendrel.
    QString entry() const { return config.filePath("autostart/quendrel.desktop"); }
};

TEST_F(DesktopEntry, EnablingWritesAnEntryThatStartsThisExecutableHidden) {
    // The autostart folder does not exist yet, so enabling has to create it as well as the entry.
    EXPECT_TRUE(blockingWait(autoStart.applyAutoStart(true)));
    EXPECT_EQ(autoStart.entryPath(), entry());
    EXPECT_EQ(readAll(entry()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Quendrel\n"
              "Exec=\"/opt/Quendrel App/bin/quendrel\" /startup\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
}

// An entry that starts this executable as the program writes it is kept with whatever else the
// user set in it; one that starts anything else (a moved or rebuilt program) is written anew.
TEST_F(DesktopEntry, APresentEntryIsRewrittenOnlyWhenItStartsSomethingElse) {
    struct Case {
        const char* name;
        QByteArray present;
        bool rewritten;
    };
    // The exact line the program writes. Only inside the [Desktop Entry] group does it count;
    // under [Desktop Action x] it is the command of an action and does not start anything at
    // login.
    const QByteArray own = "Exec=\"/opt/Quendrel App/bin/quendrel\" /startup\n";
    const std::vector<Case> cases{
        {"this executable, other keys of the user's",
         "[Desktop Entry]\nName=Mine\n" + own + "X-GNOME-Autostart-Delay=10\n", false},
        {"another executable", "[Desktop Entry]\nExec=/elsewhere/quendrel /startup\n", true},
        {"this executable without /startup",
         "[Desktop Entry]\nExec=\"/opt/Quendrel App/bin/quendrel\"\n", true},
        {"this executable with more arguments",
         "[Desktop Entry]\nExec=\"/opt/Quendrel App/bin/quendrel\" /startup --x\n", true},
        {"no Exec key", "[Desktop Entry]\nName=Quendrel\n", true},
        {"this Exec in another group only", "[Desktop Action x]\n" + own, true},
        {"an empty file", "", true},
    };
    // Creates the folder that writeText needs and gives the text that each rewritten entry is
    // compared with.
    ASSERT_TRUE(blockingWait(autoStart.applyAutoStart(true)));
    const QByteArray fresh = readAll(entry());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(entry(), c.present);
        EXPECT_TRUE(blockingWait(autoStart.applyAutoStart(true)));
        // A kept entry must match byte for byte, including the user's own name and delay. The
        // answer is true in either case, since the program starts at login both ways.
        EXPECT_EQ(readAll(entry()), c.rewritten ? fresh : c.present);
    }
}

// An entry that is a link is replaced by a file of its own: what it pointed at stays untouched,
// and a link to nothing counts as an entry to rewrite.
TEST_F(DesktopEntry, AStaleEntryThatIsALinkIsReplacedNotWrittenThrough) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("shared.desktop");
    writeText(target, "[Desktop Entry]\nExec=/elsewhere/quendrel /startup\n");
    // Nothing has been enabled yet in this test, so the folder for the link has to be made by
    // hand.
    ASSERT_TRUE(QDir().mkpath(config.filePath("autostart")));
    for (const QString& pointedAt : {target, elsewhere.filePath("gone.desktop")}) {
        SCOPED_TRACE(pointedAt.toStdString());
        // QFile::link does not replace an existing name. The first round has nothing to remove;
        // the second removes the regular file that the first one left.
        QFile::remove(entry());
        ASSERT_TRUE(QFile::link(pointedAt, entry()));
        EXPECT_TRUE(blockingWait(autoStart.applyAutoStart(true)));
        // Checked apart from the text, because reading through a link would show the right text
        // even if the target had been overwritten.
        EXPECT_FALSE(QFileInfo(entry()).isSymLink());
        EXPECT_EQ(readAll(entry()), autostartEntryText("Quendrel", exe).toUtf8());
    }
    EXPECT_EQ(readAll(target), "[Desktop Entry]\nExec=/elsewhere/quendrel /startup\n");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("gone.desktop")));
}

TEST_F(DesktopEntry, DisablingRemovesTheEntry) {
    ASSERT_TRUE(blockingWait(autoStart.applyAutoStart(true)));
    // The answer tells whether the wanted state was reached, so removing the entry gives true just
    // as writing it does.
    EXPECT_TRUE(blockingWait(autoStart.applyAutoStart(false)));
    EXPECT_FALSE(QFile::exists(entry()));
}

TEST_F(DesktopEntry, DisablingWithoutAnEntryChangesNothing) {
    EXPECT_TRUE(blockingWait(autoStart.applyAutoStart(false)));
    // Nothing to remove is a success, and the folder must not be created on the way.
    EXPECT_FALSE(QFileInfo::exists(config.filePath("autostart")));
}

TEST_F(DesktopEntry, AFolderThatCannotBeMadeIsAWarningAndFalse) {
    // A regular file in the place of the folder makes creating it fail for any user, which taking
    // away permissions would not do for root.
    writeText(config.filePath("autostart"), "a file where the folder belongs");
    // Set up before the call, so that the warning logged during it is captured.
    LogCapture log;
    EXPECT_FALSE(blockingWait(autoStart.applyAutoStart(true)));
    // Fatal because the next line takes the first element.
    ASSERT_EQ(log.of("AutoStartHelper", LogLevel::warning).size(), 1);
    EXPECT_TRUE(log.of("AutoStartHelper", LogLevel::warning)[0].startsWith(
        "Failed to save auto start entry"));
}

TEST(DesktopEntryPath, AnExecutableWithALineBreakIsNotWritten) {
    QTemporaryDir config;
    // The line break would end the Exec line after /tmp/a, and the rest of the path would be read
    // as a second Exec key. No quoting keeps a path on one line here, so the backend refuses to
    // write the entry.
    DesktopEntryAutoStart autoStart{QStringLiteral("Quendrel"), QStringLiteral("/tmp/a\nExec=evil"),
                                    [&config] { return config.path(); }};
    LogCapture log;
    EXPECT_FALSE(blockingWait(autoStart.applyAutoStart(true)));
    EXPECT_FALSE(QFile::exists(config.filePath("autostart/quendrel.desktop")));
    EXPECT_EQ(log.of("AutoStartHelper", LogLevel::warning).size(), 1);
}

struct ExecCase {
    // Becomes part of the test's name, where GoogleTest does not accept spaces or punctuation;
    // hence names such as doubleQuotes.
    const char* name;
    QString path;
    QString written;
};

class ExecQuoting : public ::testing::TestWithParam<ExecCase> {};

// What the file holds for each path: within the quotes ", `, $ and \ take a backslash, every
// backslash of that is doubled by the string rules, and % is doubled.
TEST_P(ExecQuoting, EveryCharacterOfThePathSurvives) {
    EXPECT_EQ(desktopExecArgument(GetParam().path), GetParam().written);
}

// The expected texts are raw strings, so each backslash shown is one in the file. For /opt/a\b the
// quoting turns the single backslash into two and the string rules double both, giving four. A
// dollar sign gets one backslash, which is doubled to two. A percent sign is doubled because a
// single one starts a field code in an Exec line.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExecQuoting,
    ::testing::Values(ExecCase{"plain", "/usr/bin/quendrel", R"("/usr/bin/quendrel")"},
                      ExecCase{"space", "/opt/My Apps/q", R"("/opt/My Apps/q")"},
                      ExecCase{"doubleQuotes", R"(/opt/"q"/x)", R"("/opt/\\"q\\"/x")"},
                      ExecCase{"dollar", "/opt/$HOME/x", R"("/opt/\\$HOME/x")"},
                      ExecCase{"backticks", "/opt/`id`/x", R"("/opt/\\`id\\`/x")"},
                      ExecCase{"backslash", R"(/opt/a\b)", R"("/opt/a\\\\b")"},
                      ExecCase{"percent", "/opt/100%/x", R"("/opt/100%%/x")"},
                      ExecCase{"otherPunctuation", "/opt/it's & <that>; (x) | *?#~/q",
                               R"("/opt/it's & <that>; (x) | *?#~/q")"}),
    testing::ByCaseName{});

TEST(UserConfigHome, FollowsAnAbsoluteXdgConfigHomeAndIgnoresARelativeOne) {
    // qgetenv gives an empty array both for an unset variable and for an empty one, so whether it
    // was set is kept separately.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(userConfigHome(), dir.path());
    // The XDG rules require an absolute path, so a relative one is treated as if the variable were
    // not set.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(userConfigHome(), QDir::home().filePath(".config"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(userConfigHome(), QDir::home().filePath(".config"));
    // If the variable was not set before, the qunsetenv above has already put things back. The
    // checks in between are non-fatal, so this line is reached even when one of them fails.
    if (wasSet) qputenv("XDG_CONFIG_HOME", saved);
}

// --- Windows: the Run key, over a registry of the test's ---

struct FakeRegistryState {
    // The int alternative stands for a registry value that is a number instead of text.
    std::map<QString, std::variant<QString, int>> values;
    int writes = 0;
    int deletes = 0;
    // Makes opening the key fail, so that no read or write is reached.
    bool failOpen = false;
};

// Holds only a reference to the state. Each opening of the key gives a new object, while values
// and counters carry on from one call to the next.
class FakeRunKey : public RunKey {
public:
    explicit FakeRunKey(FakeRegistryState& state) : m_state(state) {}
    std::optional<QString> stringValue(const QString& name) override {
        const auto it = m_state.values.find(name);
        if (it == m_state.values.end()) return std::nullopt;
        if (const auto* text = std::get_if<QString>(&it->second)) return *text;
        // A number answers like a missing value, so the backend cannot tell the two apart through
        // this call.
        return std::nullopt;
    }
    void setStringValue(const QString& name, const QString& text) override {
        ++m_state.writes;
        m_state.values[name] = text;
    }
    void deleteValue(const QString& name) override {
        // Counts the calls, even for a name that is not there, so a needless delete shows up in
        // the tests.
        ++m_state.deletes;
        m_state.values.erase(name);
    }

private:
    FakeRegistryState& m_state;
};

class FakeRegistry : public RunKeyRegistry {
public:
    explicit FakeRegistry(FakeRegistryState& state) : m_state(state) {}
    std::unique_ptr<RunKey> openRunKey() override {
        if (m_state.failOpen) throw RegistryError("access denied");
        return std::make_unique<FakeRunKey>(m_state);
    }

private:
    FakeRegistryState& m_state;
};

class RunKeyTest : public ::testing::Test {
protected:
    // Declared before the backend because the fakes inside it refer to this state: it is built
    // first and destroyed last.
    FakeRegistryState registry;
    RunKeyAutoStart autoStart{std::make_unique<FakeRegistry>(registry), QStringLiteral("Quendrel"),
                              QStringLiteral("C:\\Program Files\\Quendrel\\quendrel.exe")};
    // The quotes enclose the path alone, which contains a space; /startup stays outside as an
    // argument of its own.
    const QString expected =
        QStringLiteral("\"C:\\Program Files\\Quendrel\\quendrel.exe\" /startup");
};

TEST_F(RunKeyTest, EnablingTwiceWritesOnceAndAnswersTrueBothTimes) {
    EXPECT_TRUE(blockingWait(autoStart.applyAutoStart(true)));
    EXPECT_TRUE(blockingWait(autoStart.applyAutoStart(true)));
    // The second call reads the value back, finds the expected text and leaves it alone.
    EXPECT_EQ(registry.writes, 1);
    EXPECT_EQ(std::get<QString>(registry.values.at("Quendrel")), expected);
}

TEST_F(RunKeyTest, DisablingWithoutAValueChangesNothing) {
    EXPECT_TRUE(blockingWait(autoStart.applyAutoStart(false)));
    // Neither counter can be negative, so a sum of 0 means that both are 0.
    EXPECT_EQ(registry.writes + registry.deletes, 0);
}

TEST_F(RunKeyTest, DisablingDeletesThePresentValue) {
    // Another program's path on purpose: disabling removes whatever text is stored under the name,
    // without comparing it first.
    registry.values["Quendrel"] = QStringLiteral("\"D:\\old.exe\" /startup");
    EXPECT_TRUE(blockingWait(autoStart.applyAutoStart(false)));
    EXPECT_EQ(registry.deletes, 1);
    EXPECT_TRUE(registry.values.empty());
}

// A value that starts anything but this executable with "/startup" (a moved or rebuilt
// program) is written anew.
TEST_F(RunKeyTest, AValueNamingAnotherPathOrArgumentsIsRewritten) {
    // Covers another path, a missing argument, one argument too many and an empty text. Only the
    // complete expected command counts as up to date.
    for (const QString& stale :
         {QStringLiteral("\"D:\\old.exe\" /startup"),
          QStringLiteral("\"C:\\Program Files\\Quendrel\\quendrel.exe\""),
          QStringLiteral("\"C:\\Program Files\\Quendrel\\quendrel.exe\" /startup /x"), QString()}) {
        SCOPED_TRACE(stale.toStdString());
        registry.values["Quendrel"] = stale;
        // The counter runs on across rounds; resetting it lets each round expect exactly one
        // write.
        registry.writes = 0;
        EXPECT_TRUE(blockingWait(autoStart.applyAutoStart(true)));
        EXPECT_EQ(registry.writes, 1);
        EXPECT_EQ(std::get<QString>(registry.values.at("Quendrel")), expected);
    }
}

TEST_F(RunKeyTest, ANumberUnderTheNameCountsAsAbsent) {
    registry.values["Quendrel"] = 1;
    EXPECT_TRUE(blockingWait(autoStart.applyAutoStart(true)));
    EXPECT_EQ(std::get<QString>(registry.values.at("Quendrel")), expected);
    // Enabling has replaced the number with text, so it is put back for the second half.
    registry.values["Quendrel"] = 1;
    EXPECT_TRUE(blockingWait(autoStart.applyAutoStart(false)));
    // When disabling, a number counts as nothing to remove: it stays where it is and the answer is
    // still true.
    EXPECT_EQ(registry.deletes, 0);
}

TEST_F(RunKeyTest, ARegistryFailureIsAWarningAndFalse) {
    registry.failOpen = true;
    LogCapture log;
    EXPECT_FALSE(blockingWait(autoStart.applyAutoStart(true)));
    // Comparing the whole list also rules out a second warning for the same failure.
    EXPECT_EQ(log.of("AutoStartHelper", LogLevel::warning),
              QStringList{"Failed to save auto start in registry"});
}

// --- macOS: the native shell's channel, scripted ---

class FakeChannel : public NativeChannel {
public:
    struct Call {
        QString method;
        QVariantMap arguments;
    };
    // The vector belongs to the test, because the fake itself is moved into the backend and the
    // test keeps no pointer to it.
    std::vector<Call>& calls;
    // Left unset, this is an invalid QVariant, which stands for a shell that gives no answer.
    QVariant enabledAnswer;
    bool failing = false;

    explicit FakeChannel(std::vector<Call>& log) : calls(log) {}

    // A coroutine copies parameters taken by value into its own frame, so they stay valid if it is
    // suspended and the caller's arguments are gone.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariantMap arguments) override {
        // Recorded before the failure is raised, so a call that fails is in the list too.
        calls.push_back({method, arguments});
        // Inside a coroutine the exception is kept in the task and raised again where the task is
        // awaited.
        if (failing) throw NativeChannelError("channel closed");
        if (method == "launchAtLoginIsEnabled") co_return enabledAnswer;
        co_return QVariant{};
    }
};

// The shell's answer, the state asked for, and whether the backend is then expected to send a
// change.
struct ChannelCase {
    QVariant enabledAnswer;
    bool enable;
    bool changes;
};

class LaunchAtLogin : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(LaunchAtLogin, AsksAndChangesOnlyWhatDiffers) {
    std::vector<FakeChannel::Call> calls;
    auto channel = std::make_unique<FakeChannel>(calls);
    // Has to be set before the move below, after which this pointer is empty.
    channel->enabledAnswer = GetParam().enabledAnswer;
    LaunchAtLoginAutoStart autoStart(std::move(channel));
    EXPECT_TRUE(blockingWait(autoStart.applyAutoStart(GetParam().enable)));
    // The question is asked in each case; the second call follows only if the answer differs from
    // the wanted state. Fatal because the calls are indexed below.
    ASSERT_EQ(calls.size(), GetParam().changes ? 2u : 1u);
    EXPECT_EQ(calls[0].method, "launchAtLoginIsEnabled");
    EXPECT_TRUE(calls[0].arguments.isEmpty());
    if (GetParam().changes) {
        EXPECT_EQ(calls[1].method, "launchAtLoginEnable");
        EXPECT_EQ(calls[1].arguments, (QVariantMap{{"enable", GetParam().enable}}));
    }
}

// Pairs each of the three possible answers with turning on and turning off. For instance, enabled
// and turn off needs a change, while no answer and turn off needs none.
INSTANTIATE_TEST_SUITE_P(Answers, LaunchAtLogin,
                         ::testing::Values(ChannelCase{QVariant(false), true, true},
                                           ChannelCase{QVariant(true), true, false},
                                           ChannelCase{QVariant(true), false, true},
                                           ChannelCase{QVariant(false), false, false},
                                           // No answer counts as not enabled.
                                           ChannelCase{QVariant(), false, false},
                                           ChannelCase{QVariant(), true, true}),
                         [](const auto& info) {
                             const QVariant& answer = info.param.enabledAnswer;
                             // Validity is tested first because an invalid QVariant converts to
                             // false. It would otherwise be named disabled as well, and GoogleTest
                             // does not allow two cases with the same name.
                             const std::string was = !answer.isValid() ? "noAnswer"
                                                     : answer.toBool() ? "enabled"
                                                                       : "disabled";
                             return was + (info.param.enable ? "_turnOn" : "_turnOff");
                         });

TEST(LaunchAtLoginFailure, AFailingChannelIsAWarningAndFalse) {
    std::vector<FakeChannel::Call> calls;
    auto channel = std::make_unique<FakeChannel>(calls);
    // The very first question already fails, so the backend never learns the current state and has
    // to answer false.
    channel->failing = true;
    LaunchAtLoginAutoStart autoStart(std::move(channel));
    LogCapture log;
    EXPECT_FALSE(blockingWait(autoStart.applyAutoStart(true)));
    EXPECT_EQ(log.of("AutoStartHelper", LogLevel::warning),
              QStringList{"Could not init auto start"});
}

// --- the backend each system gets ---

TEST(MakeAutoStart, EachSystemGetsItsBackend) {
    // The backend returned is a temporary that lives until the end of the statement, so the raw
    // pointer is valid for the cast, which gives null for any other type.
    EXPECT_NE(dynamic_cast<DesktopEntryAutoStart*>(makeAutoStart(Platform::linux).get()), nullptr);
    EXPECT_NE(dynamic_cast<LaunchAtLoginAutoStart*>(makeAutoStart(Platform::macos).get()), nullptr);
    for (const Platform phone : {Platform::android, Platform::ios}) {
        // Phones get a backend object too, so callers need no null check; it simply answers that
        // start at login could not be turned on.
        EXPECT_FALSE(blockingWait(makeAutoStart(phone)->applyAutoStart(true)));
    }
}

// This build has no start-at-login side of the macOS shell: asking it is a failure like any
// other, reported and answered with false.
TEST(MakeAutoStart, TheMacBackendWithoutItsShellAnswersFalse) {
    LogCapture log;
    // The backend is the real one from the factory, with no fake channel, and must report the
    // failure in the same way as the scripted one above.
    EXPECT_FALSE(blockingWait(makeAutoStart(Platform::macos)->applyAutoStart(true)));
    EXPECT_EQ(log.of("AutoStartHelper", LogLevel::warning),
              QStringList{"Could not init auto start"});
}

}  // namespace
}  // namespace quendrel
