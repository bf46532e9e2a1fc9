// A second start of the whole program against a first one that runs here.
// ctest runs this in a network namespace of its own.

#include <csignal>
#include <cstring>
#include <memory>
#include <string>

#include <sys/types.h>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/platform/window_control.h"
#include "core/security/security_context.h"
#include "core/state/state_container.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "net/server_wiring.h"
#include "support/base_overrides.h"
#include "support/event_loop.h"
#include "support/raw_https_server.h"

namespace quendrel {
namespace {

struct CountingWindow : WindowControl {
    int shows = 0;
    void showWindow() override { ++shows; }
};

// A home folder of its own: the program started from here finds its store
// (and this device's identity) where the test put them.
struct ProgramHome {
    QTemporaryDir home;
    QString storeFolder = home.filePath(".local/share/Quendrel");

    std::unique_ptr<PersistenceService> openStore() {
        PersistenceOptions options;
        options.directory = storeFolder;
        return blockingWait(PersistenceService::initialize(options));
    }

    // Starts the program and waits for it to end or for `until` to hold.
    std::unique_ptr<QProcess> start() {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program->setProcessEnvironment(env);
        program->setProcessChannelMode(QProcess::MergedChannels);
        program->start(QStringLiteral(QUENDREL_PROGRAM), {});
        return program;
    }
};

TEST(SingleInstance, ASecondStartShowsTheRunningProgramAndEndsWithZero) {
    ProgramHome h;
    auto store = h.openStore();
    CountingWindow window;
    ContainerOverrides overrides = testing::baseOverrides(*store, QStringLiteral("Test"));
    overrides.window = &window;
    overrides.makeServer = [](StateContainer& c) {
        HttpsServerOptions options;
        options.bindAddress = QHostAddress::LocalHost;
        return makeHttpsServer(c, options);
    };
    StateContainer container(overrides);
    attachServerPeers(container);
    // Port 0: the system picks a free one, which the second start reads from the store.
    const auto running = blockingWait(container.serverProvider().startServer("Desk", 0));
    ASSERT_TRUE(running);
    blockingWait(store->store(setting::port, running->port));

    auto second = h.start();
    ASSERT_TRUE(testing::waitUntil([&] { return second->state() == QProcess::NotRunning; }, 30000))
        << second->readAll().toStdString();
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << second->readAll().toStdString();
    EXPECT_EQ(window.shows, 1);
}

// Another program on the port, with a certificate that is not this device's,
// neither makes the second start give up nor learns the token.
TEST(SingleInstance, AListenerWithAnotherCertificateDoesNotStopTheStart) {
    ProgramHome h;
    testing::RawHttpsServer stranger(createSecurityContext());
    ASSERT_TRUE(stranger.isListening());
    {
        auto store = h.openStore();
        blockingWait(store->store(setting::port, stranger.port()));
    }

    auto program = h.start();
    QByteArray output;
    const bool started = testing::waitUntil(
        [&] {
            output += program->readAll();
            return output.contains("Starting server...") ||
                   program->state() == QProcess::NotRunning;
        },
        30000);
    EXPECT_TRUE(started) << output.toStdString();
    EXPECT_EQ(program->state(), QProcess::Running) << output.toStdString();
    EXPECT_EQ(stranger.receivedBytes(), 0);
    program->kill();
    program->waitForFinished(5000);
}

// What a session logout or `kill` sends ends the program as its tray's quit entry does: the
// other devices are told, the server stops, and the exit code is 0.
class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, EndsTheProgramAsAQuit) {
    ProgramHome h;
    auto program = h.start();
    QByteArray output;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            output += program->readAll();
            return output.contains("Server started.") || program->state() == QProcess::NotRunning;
        },
        30000))
        << output.toStdString();
    ASSERT_EQ(program->state(), QProcess::Running) << output.toStdString();
    ::kill(pid_t(program->processId()), GetParam());
    ASSERT_TRUE(program->waitForFinished(20000)) << output.toStdString();
    output += program->readAll();
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program->exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Quitting on signal " + QByteArray::number(GetParam())))
        << output.toStdString();
    EXPECT_TRUE(output.contains("Server stopped.")) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                             return std::string("SIG") + sigabbrev_np(info.param);
                         });

}  // namespace
}  // namespace quendrel
