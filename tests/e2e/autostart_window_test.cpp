// Start with the system after the program's start-up: the entry in the autostart folder of the
// test's home follows the setting once the first scan is over.

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "core/platform/desktop_entry_auto_start.h"
#include "core/store/persistence_service.h"
#include "e2e/program_window.h"

Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

namespace quendrel {
namespace {

class AutoStartWindow : public ProgramWindow {
protected:
    QString entryPath() const {
        return QDir(root.filePath(".config")).filePath("autostart/quendrel.desktop");
    }
};

TEST_F(AutoStartWindow, StartUpWritesTheEntryWhenTheSettingIsOn) {
    ASSERT_FALSE(QFile::exists(entryPath()));
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(entryPath()); }, hangGuardMs));
    QFile entry(entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains(
        ("Exec=" + desktopExecArgument(QCoreApplication::applicationFilePath()) + " /startup\n")
            .toUtf8()));
}

// A program moved or rebuilt elsewhere left an entry that would start nothing, or the old one.
TEST_F(AutoStartWindow, StartUpRewritesAnEntryThatStartsAnotherExecutable) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entryPath()).absolutePath()));
    {
        QFile entry(entryPath());
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nExec=/elsewhere/quendrel /startup\n");
    }
    startProgram();
    const QByteArray wanted = autostartEntryText(QCoreApplication::applicationName(),
                                                 QCoreApplication::applicationFilePath())
                                  .toUtf8();
    EXPECT_TRUE(waitUntil(
        [&] {
            QFile entry(entryPath());
            return entry.open(QIODevice::ReadOnly) && entry.readAll() == wanted;
        },
        hangGuardMs));
}

TEST_F(AutoStartWindow, StartUpRemovesTheEntryWhenTheSettingIsOff) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entryPath()).absolutePath()));
    {
        QFile entry(entryPath());
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nExec=/elsewhere/quendrel /startup\n");
    }
    startProgram([](PersistenceService& p) { blockingWait(p.store(setting::autostart, false)); });
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(entryPath()); }, hangGuardMs));
}

}  // namespace
}  // namespace quendrel

int main(int argc, char** argv) {
    return quendrel::runProgramWindowTests(argc, argv);
}
