/*
 * Tests the logind inhibitor over real D-Bus, with a private dbus-daemon in place of the system
 * bus and a fake logind answering on it. The fake and the inhibitor use separate named connections
 * but share the test's thread, so replies arrive while the event loop runs. The lock is one end of
 * a pipe, and the fake watches the other end to learn when it has been given up. A second test
 * points the inhibitor at a bus that doesn't exist.
 */
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "core/log/logger.h"
#include "support/event_loop.h"
#include "ui/app/logind_inhibitor.h"

namespace quendrel {
namespace {

// Answers Inhibit as logind does: with one end of a pipe, whose other end tells when every
// copy of the lock is closed.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogind() override {
        if (m_watched >= 0) ::close(m_watched);
    }
    QList<QStringList> calls;
    // Asks without blocking, as the timeout is 0. The read end reports POLLHUP once no write end
    // is open any more; before a lock has been handed out the answer is false.
    bool lockClosed() const {
        pollfd p{m_watched, POLLIN, 0};
        return m_watched >= 0 && ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
    }

public slots:
    // Exported over D-Bus under its own name, so the name and the argument types have to match the
    // call the inhibitor makes.
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        calls << QStringList{what, who, why, mode};
        int ends[2];
        if (::pipe(ends) != 0) return {};
        // Just the newest lock is watched, so after a second call lockClosed() no longer speaks of
        // the first.
        if (m_watched >= 0) ::close(m_watched);
        m_watched = ends[0];
        // The original write end is closed right after this, since a copy left open here would
        // keep the pipe from ever hanging up.
        QDBusUnixFileDescriptor lock(ends[1]);  // keeps a duplicate
        ::close(ends[1]);
        return lock;
    }

private:
    int m_watched = -1;
};

// A bus of the test's own, from dbus-daemon, standing in for the system bus.
struct PrivateBus {
    QProcess daemon;
    QString address;

    PrivateBus() {
        // With --nofork the daemon stays this QProcess's own child, so that terminate() in the
        // destructor reaches it.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
        QByteArray out;
        // The address may arrive in pieces, so output is gathered up to the line's end. A daemon
        // that stops early ends the wait too, and the test then fails on the empty address.
        testing::waitUntil([&] {
            out += daemon.readAllStandardOutput();
            return out.contains('\n') || daemon.state() == QProcess::NotRunning;
        });
        address = QString::fromUtf8(out.trimmed());
    }
    ~PrivateBus() {
        // Qt keeps named connections until they are disconnected by name, so they are dropped
        // here, before their bus goes away.
        for (const char* name : {"logind", "app"}) {
            QDBusConnection::disconnectFromBus(QLatin1String(name));
        }
        daemon.terminate();
        daemon.waitForFinished(3000);
    }
};

TEST(LogindInhibitor, HoldsTheDelayLockUntilReleased) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        << "dbus-daemon is missing; `make deps` installs it";
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    QDBusConnection logindSide =
        QDBusConnection::connectToBus(bus.address, QStringLiteral("logind"));
    ASSERT_TRUE(logindSide.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing);
    FakeLogind logind;
    ASSERT_TRUE(logindSide.registerService(QStringLiteral("org.freedesktop.login1")));
    ASSERT_TRUE(logindSide.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                          QDBusConnection::ExportAllSlots));

    LogindInhibitor inhibitor(QStringLiteral("Saying goodbye"),
                              QDBusConnection::connectToBus(bus.address, QStringLiteral("app")));
    inhibitor.take();
    // take() doesn't hold anything yet when it returns: the fake can answer the request once the
    // event loop runs.
    ASSERT_TRUE(testing::waitUntil([&] { return inhibitor.held(); }));
    ASSERT_EQ(logind.calls.size(), 1);
    EXPECT_EQ(logind.calls[0],
              QStringList({"shutdown:sleep", "Quendrel", "Saying goodbye", "delay"}));
    inhibitor.take();  // held already: logind is not asked again
    // Leaves time for an unwanted second request to reach the fake.
    testing::spin(50);
    EXPECT_EQ(logind.calls.size(), 1);
    EXPECT_FALSE(logind.lockClosed());

    inhibitor.release();
    EXPECT_FALSE(inhibitor.held());
    EXPECT_TRUE(testing::waitUntil([&] { return logind.lockClosed(); }));

    // Released before logind answered: the lock is closed as it arrives.
    inhibitor.take();
    // The event loop has not run since take(), so no reply can have come in yet.
    inhibitor.release();
    // The count is needed beside lockClosed(), which is still true from the first lock until the
    // second call arrives.
    EXPECT_TRUE(
        testing::waitUntil([&] { return logind.calls.size() == 2 && logind.lockClosed(); }));
    EXPECT_FALSE(inhibitor.held());
}

TEST(LogindInhibitor, WithoutABusHoldsNothingSilently) {
    QStringList logged;
    const LogListener previous =
        setLogListener([&logged](const LogRecord& record) { logged << record.message; });
    LogindInhibitor inhibitor(
        QStringLiteral("Saying goodbye"),
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                      QStringLiteral("none")));
    inhibitor.take();
    testing::spin(20);
    inhibitor.release();
    // The listener refers to a local list, so the previous one is put back before the test ends.
    setLogListener(previous);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    EXPECT_FALSE(inhibitor.held());
    EXPECT_TRUE(logged.isEmpty()) << logged.join(", ").toStdString();
}

}  // namespace
}  // namespace quendrel

#include "logind_inhibitor_test.moc"
