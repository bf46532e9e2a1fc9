/*
 * Checks what starting the persistence service does when the mode or the owner of a store file
 * stands in its way. The parent creates a store through the fixture, passes ownership to an
 * unprivileged account, sets a mode, and then forks a child that opens the store under that
 * account. The child's exit code and a text report come back to the parent, which inspects the
 * files and reads the stored value itself. Ownership and modes have to be in place before the
 * fork, as the child no longer has the rights to arrange them.
 */
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include "core/store/persistence_service.h"
#include "core/store/preferences_store.h"
#include "support/store_fixture.h"

namespace quendrel {
namespace {

using testing::StoreFixture;

// Suffixes added to the store path. SQLite keeps its write-ahead log in the -wal file and its
// shared-memory index in the -shm file.
const char* const storeFiles[] = {"", "-wal", "-shm"};

unsigned modeOf(const QString& path) {
    struct stat info {};
    // 01000 lies outside the 0777 mask, so a file that cannot be examined never compares equal to
    // a real mode.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 01000;
    return info.st_mode & 0777;
}

// Runs code in a child process as an account that owns nothing here. The
// tests run as root, whom file modes do not stop, so only an unprivileged
// child meets a store as its owner would.
class UnprivilegedChild {
public:
    UnprivilegedChild() {
        // Without root there is no account to change to, so the child keeps the current one and
        // m_drops stays false.
        if (::geteuid() != 0) {
            m_uid = ::getuid();
            m_gid = ::getgid();
            return;
        }
        if (const passwd* nobody = ::getpwnam("nobody")) {
            m_uid = nobody->pw_uid;
            m_gid = nobody->pw_gid;
            m_drops = true;
        }
    }

    // Whether the child runs as another account than this process.
    bool dropsPrivileges() const { return m_drops; }

    // Gives the folder, and every file in it, to the child's account.
    void handOver(const QString& folder, bool withFiles = true) const {
        if (!m_drops) return;
        ::chown(QFile::encodeName(folder).constData(), m_uid, m_gid);
        // Without the files, the child may add or rename entries in the folder but does not own
        // what is already there.
        if (!withFiles) return;
        QDirIterator files(folder, QDir::Files | QDir::Hidden);
        while (files.hasNext()) ::chown(QFile::encodeName(files.next()).constData(), m_uid, m_gid);
    }

    struct Outcome {
        // Stays -1 if the pipe cannot be made or the child dies from a signal, so neither passes
        // for a result of the body.
        int exitCode = -1;
        std::string report;
    };

    // `body` gives the child's exit code and may fill in a report; a
    // StoreError it throws ends the child with code 3 and its message.
    Outcome run(const std::function<int(std::string& report)>& body) const {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return {-1, "no pipe"};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            std::string report;
            // Code 2 remains only if the account change fails; otherwise the body or a handler
            // replaces it.
            int code = 2;
            // The groups go first: once setuid has given up root, the process may no longer change
            // them.
            if (m_drops &&
                (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0)) {
                report = "cannot change to the unprivileged account";
            } else {
                try {
                    code = body(report);
                } catch (const StoreError& e) {
                    code = 3;
                    report = e.what();
                } catch (const std::exception& e) {
                    code = 4;
                    report = e.what();
                }
            }
            (void)!::write(pipeFds[1], report.data(), report.size());
            ::_exit(code);
        }
        ::close(pipeFds[1]);
        Outcome outcome;
        char buffer[512];
        ssize_t n;
        // Reading ends when the child's end of the pipe closes. Waiting for the child before
        // reading could hang both sides if a report filled the pipe.
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            outcome.report.append(buffer, n);
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
        return outcome;
    }

private:
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_drops = false;
};

TEST(StoreFileMode, AStoreItsOwnerCannotWriteIsGivenBackBeforeOpening) {
    UnprivilegedChild child;
    for (const char* file : storeFiles) {
        // Each mode lacks owner read, owner write or both, so the 0600 expected below can only
        // come from the child's start-up.
        for (const unsigned mode : {0400u, 0000u, 0200u}) {
            SCOPED_TRACE(::testing::Message()
                         << "preferences.sqlite3" << file << " at mode 0" << std::oct << mode);
            StoreFixture fx;
            // Holding it open keeps the journal files there for the child.
            auto holder = fx.open();
            ASSERT_TRUE(QFile::exists(fx.storePath() + "-wal"));
            child.handOver(fx.dir.path());
            ASSERT_EQ(::chmod(QFile::encodeName(fx.storePath() + file).constData(), mode), 0);

            const auto outcome = child.run([&](std::string&) {
                auto service = blockingWait(PersistenceService::initialize(fx.options()));
                blockingWait(
                    service->store(setting::alias, QStringLiteral("written by its owner")));
                return 0;
            });
            ASSERT_EQ(outcome.exitCode, 0) << outcome.report;
            for (const char* each : storeFiles) {
                EXPECT_EQ(modeOf(fx.storePath() + each), 0600u) << each;
            }

            // Drops the connection held since before the child ran, so the value is read through a
            // new one.
            holder.reset();
            EXPECT_EQ(fx.open()->get(setting::alias), "written by its owner");
        }
    }
}

TEST(StoreFileMode, AStoreThatStaysReadOnlyStopsStartUpNamingItsFile) {
    UnprivilegedChild child;
    // If the child ran as this process's account, it would own the file and could change its mode.
    if (!child.dropsPrivileges()) GTEST_SKIP() << "needs root to make a file its user cannot own";
    for (const Platform platform : {Platform::linux, Platform::windows}) {
        SCOPED_TRACE(platform == Platform::linux ? "linux" : "windows");
        StoreFixture fx;
        fx.open();
        // The folder is the child's, the file another account's: no mode
        // change can make it writable.
        child.handOver(fx.dir.path(), false);
        // The child can read the file through the bits for others, but cannot write it.
        ASSERT_EQ(::chmod(QFile::encodeName(fx.storePath()).constData(), 0644), 0);

        const auto outcome = child.run([&](std::string& report) {
            std::unique_ptr<PersistenceService> service;
            try {
                service = blockingWait(PersistenceService::initialize(fx.options(platform)));
            } catch (const StoreError& e) {
                report = e.what();
                // Code 5 marks a refusal by initialize; a StoreError from the later store call
                // would reach run and give 3.
                return 5;
            }
            blockingWait(service->store(setting::alias, QStringLiteral("written anew")));
            return 0;
        });

        if (platform == Platform::linux) {
            ASSERT_EQ(outcome.exitCode, 5) << outcome.report;
            const QString message = QString::fromStdString(outcome.report);
            EXPECT_TRUE(message.contains(fx.storePath())) << outcome.report;
            EXPECT_TRUE(message.contains("could not be initialised")) << outcome.report;
        } else {
            ASSERT_EQ(outcome.exitCode, 0) << outcome.report;
            // With the windows option, start-up succeeds: exactly one file carries the unreadable
            // name, and the new value is found at the usual path.
            EXPECT_EQ(QDir(fx.dir.path()).entryList({"preferences.sqlite3.unreadable-*"}).size(),
                      1);
            EXPECT_EQ(fx.open()->get(setting::alias), "written anew");
        }
    }
}

}  // namespace
}  // namespace quendrel
