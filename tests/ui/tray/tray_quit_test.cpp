#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/event_loop.h"

namespace quendrel {
namespace {

// Ends a helper process however the test ends.
struct Child {
    QProcess process;
    ~Child() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(3000)) process.kill();
        process.waitForFinished(3000);
    }
};

// A display of its own with a tray host on it (Xvfb and trayer, which `make deps` installs), and
// a home of its own, so nothing of the person running the tests is touched.
TEST(TrayQuit, TheTrayMenusQuitEntryEndsTheProgramWithExitCodeZero) {
    for (const char* tool : {"Xvfb", "trayer"}) {
        ASSERT_FALSE(QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            << tool << " is missing; `make deps` installs it";
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());

    // Xvfb picks a free display number and prints it once it accepts clients.
    Child xvfb;
    xvfb.process.start(
        QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
         QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
         QStringLiteral("tcp")});
    QByteArray display;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            display += xvfb.process.readAllStandardOutput();
            return display.contains('\n') || xvfb.process.state() == QProcess::NotRunning;
        },
        20000));
    display = display.trimmed();
    ASSERT_FALSE(display.isEmpty()) << xvfb.process.readAllStandardError().toStdString();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    // The tray must be the X11 one the host embeds, not a session bus's.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    Child trayer;
    trayer.process.setProcessEnvironment(env);
    trayer.process.start(
        QStringLiteral("trayer"),
        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
         QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
         QStringLiteral("--width"), QStringLiteral("96"), QStringLiteral("--height"),
         QStringLiteral("32")});
    ASSERT_TRUE(trayer.process.waitForStarted(10000));

    // Freed memory is overwritten at once, so that using it fails loudly.
    QProcessEnvironment probeEnv = env;
    probeEnv.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
    probeEnv.insert(QStringLiteral("MALLOC_CHECK_"), QStringLiteral("3"));
    Child probe;
    probe.process.setProcessEnvironment(probeEnv);
    probe.process.setProcessChannelMode(QProcess::MergedChannels);
    probe.process.start(QStringLiteral(TRAY_QUIT_PROBE));
    ASSERT_TRUE(probe.process.waitForFinished(90000));
    const std::string output = probe.process.readAll().toStdString();
    EXPECT_EQ(probe.process.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(probe.process.exitCode(), 0) << output;
}

}  // namespace
}  // namespace quendrel
