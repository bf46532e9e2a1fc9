// The Inbox in the program's window: a peer's upload as it arrives and as the person stops it,
// and the received files opened, selected, saved to a folder and deleted with the mouse.

#include <csignal>

#include <sys/types.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/state/receive_history_notifier.h"
#include "core/store/persistence_service.h"
#include "e2e/program_window.h"
#include "ui/inbox/inbox_entries_model.h"
#include "ui/inbox/inbox_tab_view_model.h"

Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

namespace quendrel {
namespace {

constexpr int inboxTab = 0;
// Holds a press well past the press-and-hold threshold.
constexpr int longPressMs = 1200;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class InboxWindow : public ProgramWindow {
protected:
    // The files a tap opened, in order, instead of the applications that would show them.
    QStringList opened;
    // What the scripted folder picker answers; none is a cancelled picker.
    std::optional<QString> pickedFolder;

    // The list rather than the grid, as the person chose earlier; the program's own file opener
    // and folder picker give way to the test's.
    void startInbox() {
        ASSERT_NO_FATAL_FAILURE(startProgram([](PersistenceService& store) {
            blockingWait(store.store(setting::gridView, false));
        }));
        InboxActionContext hooks = program->inboxHooks();
        hooks.openPath = [this](QString path) { opened << path; };
        hooks.pickFolder = [this](QString) -> QCoro::Task<std::optional<QString>> {
            return [](std::optional<QString> answer) -> QCoro::Task<std::optional<QString>> {
                co_return answer;
            }(pickedFolder);
        };
        program->inbox().setActionHooks(std::move(hooks));
    }

    QString receiveFolder() { return container().settingsProvider().value().uploadPath; }
    QStringList receivedFiles() {
        return QDir(receiveFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QList<QQuickItem*> rows() const { return shownItems("inboxListRow"); }
    QQuickItem* rowOf(const QString& fileName) const {
        for (QQuickItem* row : rows()) {
            if (row->property("fileName").toString() == fileName) return row;
        }
        return nullptr;
    }
    QStringList shownNames() const {
        QStringList names;
        for (QQuickItem* row : rows()) names << row->property("fileName").toString();
        names.sort();
        return names;
    }
    QString subtitleOf(const QString& fileName) const {
        QQuickItem* row = rowOf(fileName);
        QQuickItem* subtitle =
            row ? testing::namedItems(window(), "rowSubtitle", row).value(0) : nullptr;
        return subtitle ? subtitle->property("text").toString() : QString();
    }
    // Whether the row's dot marks it unread; none while the row is not on screen.
    std::optional<bool> unreadMarkOf(const QString& fileName) const {
        QQuickItem* row = rowOf(fileName);
        QQuickItem* dot = row ? testing::namedItems(window(), "unreadDot", row).value(0) : nullptr;
        if (!dot) return std::nullopt;
        return dot->property("unread").toBool();
    }
    QStringList chipLabels() const {
        QStringList labels;
        for (QQuickItem* label : shownItems("chipLabel"))
            labels << label->property("text").toString();
        return labels;
    }
    QString selectionTitle() const {
        QQuickItem* title = shown("selectionTitle");
        return title ? title->property("text").toString().trimmed() : QString();
    }

    // Pressed and held, then let go, as a finger or a mouse does to begin a selection.
    void longPress(const QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPoint at = centreOf(item);
        QTest::mouseMove(window(), at);
        QTest::mousePress(window(), Qt::LeftButton, {}, at);
        testing::spin(longPressMs);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
    }

    // The peer sends `files` (names under a folder of its own) and the program takes them all.
    void sendFrom(const QString& alias, const QString& address, const QStringList& paths) {
        auto peer = peerRunning(alias, address,
                                QStringList{QStringLiteral("send"), programAddress()} + paths);
        ASSERT_TRUE(succeeded(*peer, hangGuardMs * 2)) << peer->log().toStdString();
    }
};

// An upload cut short by a crash or a kill leaves its temporary file in the hidden folder of
// temporary files; the next start removes it, and nothing else there: not a received file
// whose name has the form temporary files once had.
TEST_F(InboxWindow, StartUpRemovesWhatAnUploadCutShortLeftInTheReceiveFolder) {
    QString folder;
    const QStringList kept{"a.txt", ".hidden-notes", "sub/.b.jpg.part-notrandom!", ".x.part-abc",
                           ".a.txt.part-1a2b3c"};
    const QStringList leftovers{".quendrel-partial/1a2b3c.part",
                                "sub/.quendrel-partial/3w5e11264sgsf.part"};
    ASSERT_NO_FATAL_FAILURE(startProgram([&](PersistenceService& store) {
        folder = store.getUploadPath();
        for (const QString& name : kept + leftovers) {
            const QString path = QDir(folder).filePath(name);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("partial");
        }
    }));
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const QString& name : leftovers)
                if (QFileInfo::exists(QDir(folder).filePath(name))) return false;
            return true;
        },
        hangGuardMs));
    for (const QString& name : kept) {
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(name))) << name.toStdString();
    }
}

// The program reads its history after the window shows: the Inbox and the unread badge then
// show all of it, and a file that arrives afterwards goes first, before the stored ones.
TEST_F(InboxWindow, AStoredHistoryIsShownWholeAfterTheWindowCameUp) {
    constexpr int stored = 500;
    ASSERT_NO_FATAL_FAILURE(startProgram([&](PersistenceService& store) {
        HistoryList history;
        for (int i = 0; i < stored; ++i) {
            history.append(HistoryEntry{
                .id = QStringLiteral("stored-%1").arg(i),
                .fileName = QStringLiteral("old%1.txt").arg(i, 3, 10, QChar(u'0')),
                .fileType = FileType::text,
                .fileSize = 10,
                .timestamp = QDateTime::currentDateTimeUtc().addSecs(-i),
                .unread = i % 2 == 0,
            });
        }
        blockingWait(store.setReceiveHistory(history));
    }));
    stopProgram();

    ASSERT_NO_FATAL_FAILURE(startInbox());
    ASSERT_NO_FATAL_FAILURE(pairFrom(QStringLiteral("Peer"), QStringLiteral("127.0.0.2")));
    openTab(inboxTab);
    ASSERT_TRUE(
        waitUntil([&] { return program->inbox().entries()->count() == stored; }, hangGuardMs));
    EXPECT_EQ(container().receiveHistoryProvider().value().size(), stored);
    ASSERT_TRUE(
        waitUntil([&] { return rowOf(QStringLiteral("old000.txt")) != nullptr; }, hangGuardMs));
    EXPECT_EQ(shown("inboxEmptyState"), nullptr);

    ASSERT_TRUE(writeFile(root.filePath("fresh.txt"), "fresh"));
    sendFrom(QStringLiteral("Peer"), QStringLiteral("127.0.0.2"), {root.filePath("fresh.txt")});
    ASSERT_TRUE(
        waitUntil([&] { return program->inbox().entries()->count() == stored + 1; }, hangGuardMs));
    EXPECT_EQ(container().receiveHistoryProvider().value().first()->fileName, "fresh.txt");
    EXPECT_EQ(persistence->getReceiveHistory().size(), stored + 1);
}

TEST_F(InboxWindow, APeersUploadShowsItsProgressAndStopsAtTheCancelButton) {
    ASSERT_NO_FATAL_FAILURE(startInbox());
    ASSERT_NO_FATAL_FAILURE(pairFrom(QStringLiteral("Peer"), QStringLiteral("127.0.0.2")));
    openTab(inboxTab);
    ASSERT_NE(waitFor("inboxEmptyState"), nullptr);

    const QString large = writeLargeFile(root.filePath("large.bin"), 768);
    ASSERT_FALSE(large.isEmpty());
    auto sending = peerRunning(QStringLiteral("Peer"), QStringLiteral("127.0.0.2"),
                               {QStringLiteral("send"), programAddress(), large});

    // The bar is seen part way, then further on: it moves while the file comes in.
    double firstSeen = -1;
    double laterSeen = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            sending->log();
            QQuickItem* bar = shown("receiveProgress");
            const double value = bar ? bar->property("value").toDouble() : -1;
            if (value > 0 && value < 1) {
                if (firstSeen < 0) {
                    firstSeen = value;
                } else if (value > firstSeen) {
                    laterSeen = value;
                }
            }
            return laterSeen > 0 || sending->process.state() == QProcess::NotRunning;
        },
        hangGuardMs * 4))
        << sending->log().toStdString();
    ASSERT_GT(laterSeen, firstSeen) << "the bar did not move " << sending->log().toStdString();
    // The sender is held where it is, so that its upload cannot end before the cancel however
    // fast the machine moves the bytes; it goes on once the cancel was clicked.
    const pid_t sender = pid_t(sending->process.processId());
    ASSERT_EQ(::kill(sender, SIGSTOP), 0);
    ASSERT_EQ(sending->process.state(), QProcess::Running) << "the upload ended before the cancel";
    ASSERT_NE(shownWithText("cardSender", QStringLiteral("Peer")), nullptr);
    EXPECT_TRUE(shown("cardPercent")->property("text").toString().endsWith(u'%'));

    click(shown("cancelReceiveButton"));
    EXPECT_TRUE(waitUntil([&] { return !shown("cardSender"); }, hangGuardMs))
        << "the card stayed after the cancel";
    ASSERT_EQ(::kill(sender, SIGCONT), 0);
    sending->process.closeWriteChannel();
    ASSERT_TRUE(ended(*sending)) << sending->log().toStdString();
    EXPECT_NE(sending->process.exitCode(), 0) << sending->log().toStdString();
    EXPECT_FALSE(sending->log().contains(QStringLiteral("1 of 1 files finished")));

    EXPECT_TRUE(waitUntil([&] { return !shown("cardSender"); }, hangGuardMs))
        << "the card stayed after the cancel";
    EXPECT_TRUE(waitUntil([&] { return receivedFiles().isEmpty(); }, hangGuardMs))
        << receivedFiles().join(u' ').toStdString();
    EXPECT_TRUE(rows().isEmpty()) << shownNames().join(u' ').toStdString();
    EXPECT_NE(shown("inboxEmptyState"), nullptr);
}

TEST_F(InboxWindow, ReceivedFilesAreOpenedSelectedSavedAndDeletedWithTheMouse) {
    ASSERT_NO_FATAL_FAILURE(startInbox());
    ASSERT_NO_FATAL_FAILURE(pairFrom(QStringLiteral("Other"), QStringLiteral("127.0.0.3")));
    ASSERT_NO_FATAL_FAILURE(pairFrom(QStringLiteral("Peer"), QStringLiteral("127.0.0.2")));

    const QString otherFile = root.filePath("sources/other/other.txt");
    ASSERT_TRUE(writeFile(otherFile, "from the other device"));
    ASSERT_NO_FATAL_FAILURE(
        sendFrom(QStringLiteral("Other"), QStringLiteral("127.0.0.3"), {otherFile}));
    const QList<std::pair<QString, QByteArray>> sent{
        {QStringLiteral("notes.txt"), QByteArray("some notes\n")},
        {QStringLiteral("photo.jpg"), QByteArray(70000, 'p')},
        {QStringLiteral("song.mp3"), QByteArray(123457, 's')},
    };
    QStringList paths;
    for (const auto& [name, bytes] : sent) {
        paths << root.filePath(QStringLiteral("sources/peer/") + name);
        ASSERT_TRUE(writeFile(paths.last(), bytes));
    }
    ASSERT_NO_FATAL_FAILURE(sendFrom(QStringLiteral("Peer"), QStringLiteral("127.0.0.2"), paths));

    // Two senders: every file shows, each naming its sender, all of them unread.
    openTab(inboxTab);
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 4; }, hangGuardMs))
        << shownNames().join(u' ').toStdString();
    for (const auto& [name, bytes] : sent) {
        EXPECT_TRUE(subtitleOf(name).startsWith(QStringLiteral("Peer • ")))
            << name.toStdString() << " " << subtitleOf(name).toStdString();
        EXPECT_EQ(unreadMarkOf(name), true) << name.toStdString();
    }
    EXPECT_TRUE(subtitleOf(QStringLiteral("other.txt")).startsWith(QStringLiteral("Other • ")));

    // The other device's file goes through its own menu, without a question.
    QQuickItem* otherRow = rowOf(QStringLiteral("other.txt"));
    ASSERT_NE(otherRow, nullptr);
    click(testing::namedItems(window(), "historyMenuButton", otherRow).value(0));
    clickWhenShown("menuDelete");
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 3; }, hangGuardMs));
    EXPECT_FALSE(QFileInfo::exists(QDir(receiveFolder()).filePath("other.txt")));

    // One sender left: its chip alone, chosen, and the rows no longer name it.
    ASSERT_TRUE(waitUntil([&] { return chipLabels() == QStringList{QStringLiteral("Peer")}; }))
        << chipLabels().join(u' ').toStdString();
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("notes.txt"), QStringLiteral("photo.jpg"),
                                         QStringLiteral("song.mp3")}));
    for (const auto& [name, bytes] : sent) {
        EXPECT_FALSE(subtitleOf(name).startsWith(QStringLiteral("Peer"))) << name.toStdString();
    }

    // A tap opens the received file itself and clears only its mark.
    waitForToasts();
    settle();
    click(rowOf(QStringLiteral("photo.jpg")));
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, hangGuardMs));
    EXPECT_EQ(opened, QStringList{QDir(receiveFolder()).filePath("photo.jpg")});
    EXPECT_EQ(readFile(opened.value(0)), sent.at(1).second);
    ASSERT_TRUE(waitUntil([&] { return unreadMarkOf(QStringLiteral("photo.jpg")) == false; }));
    EXPECT_EQ(unreadMarkOf(QStringLiteral("notes.txt")), true);
    EXPECT_EQ(unreadMarkOf(QStringLiteral("song.mp3")), true);

    // A long press begins a selection of that file; the sheet's link takes them all.
    longPress(rowOf(QStringLiteral("notes.txt")));
    ASSERT_NE(waitFor("selectionSheet"), nullptr) << "the long press began no selection";
    EXPECT_EQ(selectionTitle(), QStringLiteral("1 of 3 selected"));
    EXPECT_TRUE(opened.size() == 1) << "the long press also opened the file";
    settle();
    click(shown("selectAllLink"));
    ASSERT_TRUE(waitUntil([&] { return selectionTitle() == QStringLiteral("3 of 3 selected"); }))
        << selectionTitle().toStdString();

    // Saved into a folder that holds one of the names already: the question lists it, and
    // keeping both gives the new copy a free name beside the old file.
    const QString saveFolder = root.filePath("saved");
    ASSERT_TRUE(writeFile(QDir(saveFolder).filePath("notes.txt"), "kept as it was"));
    pickedFolder = saveFolder;
    click(shown("saveSelectionButton"));
    QQuickItem* names = waitFor("dialogText");
    ASSERT_NE(names, nullptr) << "no overwrite question";
    EXPECT_EQ(names->property("text").toString(), QStringLiteral("notes.txt"));
    clickWhenShown("noButton");
    ASSERT_TRUE(waitUntil([&] { return !shown("selectionSheet"); }, hangGuardMs))
        << "the save did not end the selection";
    const QDir saved(saveFolder);
    EXPECT_EQ(saved.entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("notes-2.txt"), QStringLiteral("notes.txt"),
                           QStringLiteral("photo.jpg"), QStringLiteral("song.mp3")}));
    EXPECT_EQ(readFile(saved.filePath("notes.txt")), QByteArray("kept as it was"));
    EXPECT_EQ(readFile(saved.filePath("notes-2.txt")), sent.at(0).second);
    EXPECT_EQ(readFile(saved.filePath("photo.jpg")), sent.at(1).second);
    EXPECT_EQ(readFile(saved.filePath("song.mp3")), sent.at(2).second);
    EXPECT_EQ(rows().size(), 3) << "saving removed files from the Inbox";

    // All of them deleted after the confirmation: the empty Inbox, and nothing left received.
    waitForToasts();
    settle();
    longPress(rowOf(QStringLiteral("song.mp3")));
    ASSERT_NE(waitFor("selectionSheet"), nullptr);
    settle();
    click(shown("selectAllLink"));
    ASSERT_TRUE(waitUntil([&] { return selectionTitle() == QStringLiteral("3 of 3 selected"); }));
    click(shown("deleteSelectionButton"));
    ASSERT_NE(waitFor("okButton"), nullptr) << "deleting asked nothing";
    EXPECT_EQ(receivedFiles().size(), 3) << "deleted before the answer";
    clickWhenShown("okButton");
    ASSERT_NE(waitFor("inboxEmptyState"), nullptr);
    EXPECT_TRUE(waitUntil([&] { return rows().isEmpty(); }, hangGuardMs))
        << shownNames().join(u' ').toStdString();
    EXPECT_EQ(shown("selectionSheet"), nullptr);
    EXPECT_TRUE(waitUntil([&] { return receivedFiles().isEmpty(); }, hangGuardMs))
        << receivedFiles().join(u' ').toStdString();
    EXPECT_EQ(saved.entryList(QDir::Files).size(), 4) << "the saved copies went too";
}

}  // namespace
}  // namespace quendrel

int main(int argc, char** argv) {
    return quendrel::runProgramWindowTests(argc, argv);
}
