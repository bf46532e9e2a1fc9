/*
 * Runs the Inbox actions for saving, sharing and deleting received files against a real state
 * container and real files. The fixture's receive() puts a file and its history entry in place,
 * context() hands the action scripted answers for each dialog, and the test then compares files,
 * history, messages and the number of times selection mode was left. Answers have to be queued
 * before the action starts. The fixture runs as a desktop, where a path or folder is picked; the
 * phone fixture derived from it goes through the save-to sheet and the gallery.
 */
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/platform/platform.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/state_container.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "dialog_test_support.h"
#include "support/fake_dialog_service.h"
#include "support/fake_gallery.h"
#include "support/fake_share_sheet.h"
#include "support/state_fixture.h"
#include "ui/inbox/received_file_actions.h"

namespace quendrel {
namespace {

using Kind = FakeDialogService::Kind;

// Wraps a ready value in a task that has already finished when the caller gets it, so a scripted
// dialog answers without an event loop. The value is taken by copy and lives in the coroutine, not
// in the caller.
template <class T>
QCoro::Task<T> answered(T value) {
    co_return value;
}

// Takes the oldest queued answer. An empty queue gives T{}, which for the optional answers used
// here is nullopt, the same as a cancelled dialog. A test that queues too few answers therefore
// sees a cancellation.
template <class T>
T next(std::deque<T>& answers) {
    if (answers.empty()) return T{};
    T value = answers.front();
    answers.pop_front();
    return value;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // The marker keeps a file that is missing or cannot be read apart from an empty one.
    if (!file.open(QIODevice::ReadOnly)) return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& content) {
    // Resolves ".." in the text of the path first, so a received name such as "../secret.txt"
    // lands next to the receive folder and the right parent folder is created.
    const QString clean = QDir::cleanPath(path);
    QDir().mkpath(QFileInfo(clean).absolutePath());
    QFile file(clean);
    // A failed ASSERT leaves only this helper; the test that called it is marked as failed but
    // carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// Every file below `folder` (hidden ones too), by relative path, with its content.
std::map<QString, QByteArray> filesIn(const QString& folder) {
    std::map<QString, QByteArray> files;
    const QDir root(folder);
    // A std::function, because the walk has to call itself for each subfolder and a plain lambda
    // has no name to do that with.
    std::function<void(const QString&)> walk = [&](const QString& dir) {
        for (const QFileInfo& info :
             QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            // Folders are entered but not recorded, so an empty folder leaves no trace in the
            // result.
            if (info.isDir()) {
                walk(info.filePath());
            } else {
                // Keys are relative to the starting folder, for example "photos/y.jpg", so that
                // tests can compare without knowing the temporary path.
                files[root.relativeFilePath(info.filePath())] = readFile(info.filePath());
            }
        }
    };
    walk(folder);
    return files;
}

// The actions over a real container and real files: the received files lie in the container's
// receive folder, the destinations in a folder of their own. The platform's dialogs, sheets and
// file opener are scripted.
class InboxActionsTest : public ::testing::Test {
protected:
    // Selects the desktop branch of the actions. The container is a member and so is built before
    // SetUp runs, which means its construction does not see this override.
    void SetUp() override { overridePlatform(Platform::linux); }
    // Takes the override back, so that it does not carry over into tests that run afterwards.
    void TearDown() override { overridePlatform(std::nullopt); }

    ReceiveHistoryNotifier& history() { return container->receiveHistoryProvider(); }
    QString inbox() { return container->settingsProvider().value().uploadPath; }

    // A received file and its history entry.
    HistoryEntry receive(const QString& name, FileType type = FileType::text,
                         std::optional<QByteArray> content = {}) {
        // Without explicit content the file holds its own name, so "a.txt" contains the text
        // a.txt. Several tests rely on this to tell which file was copied.
        const QByteArray bytes = content.value_or(name.toUtf8());
        writeFile(QDir(inbox()).filePath(name), bytes);
        blockingWait(
            history().addEntry(QStringLiteral("Phone"), name, bytes.size(), type, std::nullopt));
        // Gives the entry as the history stored it, with whatever addEntry filled in, and not one
        // put together here.
        return *entryNamed(name);
    }

    // Gives the first entry with this name, so a test that needs a certain entry has to use
    // different names.
    std::optional<HistoryEntry> entryNamed(const QString& name) {
        for (const auto& e : history().value()) {
            if (e->fileName == name) return *e;
        }
        return std::nullopt;
    }

    QStringList entryNames() {
        QStringList names;
        for (const auto& e : history().value()) names << e->fileName;
        // Sorted, so that comparisons do not depend on the order in which the history keeps its
        // entries.
        names.sort();
        return names;
    }

    void setDeleteSaved(bool on) {
        blockingWait(container->settingsProvider().set(setting::deleteSaved, on));
    }

    // A destination folder named `name`.
    QString folder(const QString& name) {
        const QString path = QDir(elsewhere.path()).filePath(name);
        // Making a folder that already exists succeeds, so a test may call this again with the
        // same name just to get the path.
        QDir().mkpath(path);
        return path;
    }

    // Builds a context whose dialogs are scripted. Each of the three questions records that it was
    // asked, then calls asked(), then hands out the next answer, so the tab is already hidden when
    // the action goes on. The functions refer to the fixture and must not outlive it.
    InboxActionContext context() {
        InboxActionContext c;
        c.settings = &container->settingsProvider();
        c.history = &container->receiveHistoryProvider();
        c.gallery = &container->gallery();
        c.dialogs = &dialogs;
        c.shareSheet = &shareSheet;
        // A function and not a value, so the action sees whether the tab is shown at the moment it
        // asks, also after a dialog.
        c.tabShown = [this] { return shown; };
        c.pickSaveLocation = [this](QString suggested) {
            suggestedNames << suggested;
            asked();
            return answered(next(saveLocations));
        };
        c.pickFolder = [this](QString confirmText) {
            confirmTexts << confirmText;
            asked();
            return answered(next(folders));
        };
        c.saveToSheet = [this] {
            ++sheetsShown;
            asked();
            return answered(next(sheetAnswers));
        };
        // Opening is only recorded here, so no file manager or other program starts during a test.
        c.openPath = [this](QString path) { opened << path; };
        c.openGalleryApp = [this] { ++galleryAppOpenings; };
        return c;
    }

    // Counts the calls, which lets tests tell a selection that was kept (0) from one that was
    // ended once (1).
    std::function<void()> exitSelectionMode() {
        return [this] { ++exits; };
    }

    // Gives copies of the recorded calls, with their button callbacks, so pressing a button from
    // this list still runs the action's own function.
    std::vector<FakeDialogService::Call> infos() const {
        return dialogs.callsOf(Kind::infoSnackBar);
    }
    QStringList texts(Kind kind) const {
        QStringList found;
        for (const auto& call : dialogs.callsOf(kind)) found << call.title;
        return found;
    }

    // Run by each scripted question, this plays the part of a user who switches tabs while a
    // dialog is open.
    void asked() {
        if (hideTabWhileAsked) shown = false;
    }

    // Must stay above `fx`, which receives its address: members are built in this order and
    // destroyed in reverse, so the gallery exists for as long as the container does.
    testing::FakeGallery gallery;
    FakeDialogService dialogs;
    testing::FakeShareSheet shareSheet;
    testing::ContainerFixture fx{&gallery};
    // A plain pointer into `fx`, which owns the container; it has to be declared after it.
    StateContainer* container = fx.container.get();
    QTemporaryDir elsewhere;

    // One queued answer is used up per question, the first one first; nullopt stands for a
    // cancelled dialog.
    std::deque<std::optional<QString>> saveLocations;
    std::deque<std::optional<QString>> folders;
    std::deque<std::optional<SaveToResult>> sheetAnswers;
    QStringList suggestedNames;
    QStringList confirmTexts;
    int sheetsShown = 0;
    bool shown = true;
    // The person leaves the Inbox tab while a dialog or sheet is open.
    bool hideTabWhileAsked = false;
    QStringList opened;
    int galleryAppOpenings = 0;
    int exits = 0;
};

// --- one file, on a desktop ---

TEST_F(InboxActionsTest, cancellingTheSaveAsDialogDoesNothing) {
    const HistoryEntry a = receive("a.txt");
    // Turned on so that the test would notice if a cancelled save still removed the entry.
    setDeleteSaved(true);
    saveLocations = {std::nullopt};
    blockingWait(saveHistoryEntry(context(), a));
    EXPECT_EQ(suggestedNames, QStringList{"a.txt"});
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(entryNames(), QStringList{"a.txt"});
    EXPECT_TRUE(filesIn(elsewhere.path()).empty());
}

TEST_F(InboxActionsTest, savingReplacesTheChosenFileAndOffersToOpenItsFolder) {
    const HistoryEntry a = receive("a.txt", FileType::text, "received");
    const QString downloads = folder("Downloads");
    // A file already at the chosen path is replaced without a question from the action, as no
    // overwrite dialog is among the calls checked below.
    writeFile(downloads + "/a.txt", "older");
    saveLocations = {downloads + "/a.txt"};
    blockingWait(saveHistoryEntry(context(), a));

    EXPECT_EQ(filesIn(downloads), (std::map<QString, QByteArray>{{"a.txt", "received"}}));
    ASSERT_EQ(infos().size(), 1u);
    EXPECT_EQ(infos()[0].title, "Saved to Downloads");
    EXPECT_EQ(infos()[0].buttonLabel, "Open");
    EXPECT_TRUE(opened.isEmpty());
    // Pressing the button leads to openPath, and the scripted one adds the path to `opened`.
    infos()[0].onActionPressed();
    // The folder itself, not a path with a trailing backslash.
    EXPECT_EQ(opened, QStringList{downloads});
    EXPECT_EQ(entryNames(), QStringList{"a.txt"});
    EXPECT_TRUE(QFile::exists(inbox() + "/a.txt"));
}

// One combination of the delete setting and a tab left during the dialog, with the message and
// removal expected from it.
struct AfterSaveCase {
    const char* name;
    bool deleteSaved;
    bool hideTab;
    bool snackBar;
    bool removed;
};

void PrintTo(const AfterSaveCase& c, std::ostream* os) {
    *os << c.name;
}

class AfterSaveTest : public InboxActionsTest,
                      public ::testing::WithParamInterface<AfterSaveCase> {};

TEST_P(AfterSaveTest, removesTheEntryAndFileOnlyWithDeleteSaved) {
    const AfterSaveCase& c = GetParam();
    const HistoryEntry a = receive("a.txt");
    // A second entry that is not saved, to show that removal touches nothing but the saved one.
    receive("b.txt");
    setDeleteSaved(c.deleteSaved);
    hideTabWhileAsked = c.hideTab;
    // The target has another name than the received file, so the copy is seen to follow the
    // dialog's answer and not the entry's name.
    saveLocations = {folder("Target") + "/saved.txt"};
    blockingWait(saveHistoryEntry(context(), a));

    EXPECT_EQ(readFile(folder("Target") + "/saved.txt"), "a.txt");
    EXPECT_EQ(infos().size(), c.snackBar ? 1u : 0u);
    EXPECT_EQ(entryNames(), c.removed ? QStringList{"b.txt"} : QStringList({"a.txt", "b.txt"}));
    EXPECT_EQ(QFile::exists(inbox() + "/a.txt"), !c.removed);
    EXPECT_TRUE(QFile::exists(inbox() + "/b.txt"));
}

// The last case shows that leaving the tab silences the message only: the file is still saved, and
// the received one is still removed.
INSTANTIATE_TEST_SUITE_P(Cases, AfterSaveTest,
                         ::testing::Values(AfterSaveCase{"kept", false, false, true, false},
                                           AfterSaveCase{"removed", true, false, true, true},
                                           AfterSaveCase{"tabLeftWhileAsked", true, true, false,
                                                         true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A way for a save to fail, and a piece of text that the error message must contain.
struct SaveFailureCase {
    const char* name;
    const char* receivedName;
    // Makes the failure in the receive folder or the target folder; gives the destination.
    std::function<QString(const QString& inbox, const QString& target)> prepare;
    const char* errorMentions;
};

void PrintTo(const SaveFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveFailureTest : public InboxActionsTest,
                        public ::testing::WithParamInterface<SaveFailureCase> {};

TEST_P(SaveFailureTest, isReportedKeepsTheDestinationAndRemovesNothing) {
    const SaveFailureCase& c = GetParam();
    const HistoryEntry entry = receive(c.receivedName);
    setDeleteSaved(true);
    const QString target = folder("Target");
    // In three of the four causes this is also the chosen destination, so a save that emptied it
    // before failing would be caught.
    writeFile(target + "/kept.txt", "keep me");
    // Must run before the snapshot below, since it may itself change the target folder.
    const QString destination = c.prepare(inbox(), target);
    const auto before = filesIn(target);
    saveLocations = {destination};
    blockingWait(saveHistoryEntry(context(), entry));

    const QStringList errors = texts(Kind::errorSnackBar);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(c.errorMentions)) << errors[0].toStdString();
    EXPECT_TRUE(infos().empty());
    EXPECT_EQ(filesIn(target), before);
    // The delete setting is on, yet the entry has to stay, because nothing was saved.
    EXPECT_EQ(entryNames(), QStringList{c.receivedName});
}

// Two causes spoil the received file, one the destination, and one uses a name that leads out of
// the receive folder. In that last case the file does exist, as receive() wrote it beside the
// folder, so it is the name that makes the save fail.
INSTANTIATE_TEST_SUITE_P(
    Causes, SaveFailureTest,
    ::testing::Values(SaveFailureCase{"receivedFileGone", "a.txt",
                                      [](const QString& inbox, const QString& target) {
                                          QFile::remove(inbox + "/a.txt");
                                          return target + "/kept.txt";
                                      },
                                      "a.txt"},
                      // As root no permission stops a read; a folder in the file's place does.
                      SaveFailureCase{"receivedFileUnreadable", "a.txt",
                                      [](const QString& inbox, const QString& target) {
                                          QFile::remove(inbox + "/a.txt");
                                          QDir().mkpath(inbox + "/a.txt");
                                          return target + "/kept.txt";
                                      },
                                      "a.txt"},
                      SaveFailureCase{"destinationIsAFolder", "a.txt",
                                      [](const QString&, const QString& target) {
                                          // The new folder is empty and so does not appear in the
                                          // snapshot of files; the comparison still covers
                                          // kept.txt.
                                          QDir().mkpath(target + "/sub");
                                          return target + "/sub";
                                      },
                                      "sub"},
                      SaveFailureCase{"nameLeavesTheReceiveFolder", "../outside.txt",
                                      [](const QString&, const QString& target) {
                                          return target + "/kept.txt";
                                      },
                                      "outside.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InboxActionsTest, savingTheReceivedFileOntoItselfKeepsIt) {
    const HistoryEntry a = receive("a.txt", FileType::text, "only copy");
    // With this on, treating the save as done would delete the received file, which here is also
    // the destination and the only copy.
    setDeleteSaved(true);
    saveLocations = {inbox() + "/a.txt"};
    blockingWait(saveHistoryEntry(context(), a));
    EXPECT_EQ(readFile(inbox() + "/a.txt"), "only copy");
    EXPECT_EQ(entryNames(), QStringList{"a.txt"});
    EXPECT_TRUE(texts(Kind::errorSnackBar).isEmpty());
}

// --- a selection, on a desktop ---

TEST_F(InboxActionsTest, cancellingTheFolderPickerKeepsTheSelection) {
    // A braced list is evaluated from left to right, so a.txt is received before b.txt.
    const QList<HistoryEntry> entries{receive("a.txt"), receive("b.txt")};
    folders = {std::nullopt};
    blockingWait(saveSelectedEntries(context(), entries, exitSelectionMode()));
    EXPECT_EQ(confirmTexts, QStringList{"Save"});
    EXPECT_TRUE(dialogs.calls().empty());
    // Selection mode goes on after a cancelled picker, so the user can try again with the same
    // files.
    EXPECT_EQ(exits, 0);
}

// An answer to the overwrite question and the complete content of the target folder afterwards.
// The answer is true to replace, false to keep both, and nullopt for a cancelled question.
struct OverwriteCase {
    const char* name;
    std::optional<bool> answer;
    std::map<QString, QByteArray> files;
    std::optional<QString> snackBar;
    int exits;
};

void PrintTo(const OverwriteCase& c, std::ostream* os) {
    *os << c.name;
}

class OverwriteAnswerTest : public InboxActionsTest,
                            public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteAnswerTest, asksOnceWithTheExistingNamesAndWritesAsAnswered) {
    const OverwriteCase& c = GetParam();
    // Selected in the order b, c, a, which is not alphabetical, so the order of names in the
    // question can be checked against the selection.
    const QList<HistoryEntry> entries{receive("b.txt", FileType::text, "new b"),
                                      receive("c.txt", FileType::text, "new c"),
                                      receive("a.txt", FileType::text, "new a")};
    const QString target = folder("Target");
    // Only a.txt and b.txt exist in the target, so c.txt must not be named in the question and
    // needs no new name.
    writeFile(target + "/a.txt", "old a");
    writeFile(target + "/b.txt", "old b");
    folders = {target};
    dialogs.answerOverwrite(c.answer);
    blockingWait(saveSelectedEntries(context(), entries, exitSelectionMode()));

    const auto questions = dialogs.callsOf(Kind::overwriteFiles);
    ASSERT_EQ(questions.size(), 1u);
    // In the order of the selection, one name per line.
    EXPECT_EQ(questions[0].text, QStringLiteral("b.txt\na.txt"));
    EXPECT_EQ(filesIn(target), c.files);
    EXPECT_EQ(texts(Kind::infoSnackBar), c.snackBar ? QStringList{*c.snackBar} : QStringList());
    EXPECT_EQ(exits, c.exits);
}

// With "keep" the taken names get a number: a.txt stays old and the new one becomes a-2.txt, while
// c.txt was free and keeps its name. Cancelling writes nothing at all, not even c.txt, and leaves
// selection mode on.
INSTANTIATE_TEST_SUITE_P(
    Answers, OverwriteAnswerTest,
    ::testing::Values(
        OverwriteCase{"keepThem",
                      false,
                      {{"a.txt", "old a"},
                       {"a-2.txt", "new a"},
                       {"b.txt", "old b"},
                       {"b-2.txt", "new b"},
                       {"c.txt", "new c"}},
                      QStringLiteral("(3) Saved to Target"),
                      1},
        OverwriteCase{"overwrite",
                      true,
                      {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}},
                      QStringLiteral("(3) Saved to Target"),
                      1},
        OverwriteCase{
            "cancel", std::nullopt, {{"a.txt", "old a"}, {"b.txt", "old b"}}, std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InboxActionsTest, aFolderHoldingNoneOfTheNamesIsWrittenWithoutAQuestion) {
    struct Case {
        QStringList names;
        QString snackBar;
    };
    // One file gives a message without a count, three give "(3)". The name with a subfolder shows
    // that the subfolder is made again below the target.
    const Case cases[] = {
        {{"one.txt"}, "Saved to Target1"},
        {{"x.txt", "photos/y.jpg", "z.txt"}, "(3) Saved to Target2"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snackBar.toStdString());
        QList<HistoryEntry> entries;
        for (const QString& name : c.names) entries << receive(name);
        const QString target = folder("Target" + QString::number(++round));
        folders = {target};
        // The rounds share one fixture, so exits and dialog calls keep adding up and are compared
        // with their values before the action.
        const int before = exits;
        const auto callsBefore = dialogs.calls().size();
        blockingWait(saveSelectedEntries(context(), entries, exitSelectionMode()));

        std::map<QString, QByteArray> expected;
        for (const QString& name : c.names) expected[name] = name.toUtf8();
        EXPECT_EQ(filesIn(target), expected);
        ASSERT_EQ(dialogs.calls().size(), callsBefore + 1);
        EXPECT_EQ(dialogs.calls().back().kind, Kind::infoSnackBar);
        EXPECT_EQ(dialogs.calls().back().title, c.snackBar);
        dialogs.calls().back().onActionPressed();
        EXPECT_EQ(opened.last(), target);
        EXPECT_EQ(exits, before + 1);
    }
    EXPECT_EQ(dialogs.count(Kind::overwriteFiles), 0);
}

// The failure is in the middle of the selection: c.txt comes after the broken b.txt and must still
// be saved. Removal is decided for each file, so a.txt and c.txt go and b.txt keeps its entry.
TEST_F(InboxActionsTest, withDeleteSavedOnlyTheSavedFilesGoAfterAFailure) {
    const QList<HistoryEntry> entries{receive("a.txt"), receive("b.txt"), receive("c.txt")};
    QFile::remove(inbox() + "/b.txt");
    setDeleteSaved(true);
    const QString target = folder("Target");
    folders = {target};
    blockingWait(saveSelectedEntries(context(), entries, exitSelectionMode()));

    const QStringList errors = texts(Kind::errorSnackBar);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("b.txt")) << errors[0].toStdString();
    // No success message once a file failed.
    EXPECT_TRUE(infos().empty());
    EXPECT_EQ(filesIn(target),
              (std::map<QString, QByteArray>{{"a.txt", "a.txt"}, {"c.txt", "c.txt"}}));
    EXPECT_EQ(entryNames(), QStringList{"b.txt"});
    EXPECT_FALSE(QFile::exists(inbox() + "/a.txt"));
    EXPECT_FALSE(QFile::exists(inbox() + "/c.txt"));
    // A failed file does not keep selection mode on, unlike a cancelled picker.
    EXPECT_EQ(exits, 1);
}

TEST_F(InboxActionsTest, aTabLeftDuringTheFolderPickerIsNotAskedAndKeepsTheFilesThere) {
    const QList<HistoryEntry> entries{receive("a.txt", FileType::text, "new a")};
    const QString target = folder("Target");
    writeFile(target + "/a.txt", "old a");
    // The tab is hidden as soon as the folder picker is asked, so it is no longer shown when the
    // action finds that a.txt exists. It then takes the answer that loses nothing and writes
    // a-2.txt, without a question or a message.
    hideTabWhileAsked = true;
    folders = {target};
    blockingWait(saveSelectedEntries(context(), entries, exitSelectionMode()));
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(filesIn(target),
              (std::map<QString, QByteArray>{{"a.txt", "old a"}, {"a-2.txt", "new a"}}));
    EXPECT_EQ(exits, 1);
}

// --- on a phone ---

class PhoneActionsTest : public InboxActionsTest {
protected:
    // Replaces the desktop override and does not add to it; the inherited TearDown clears this one
    // as well.
    void SetUp() override { overridePlatform(Platform::android); }
};

TEST_F(PhoneActionsTest, aDismissedSaveToSheetDoesNothing) {
    const HistoryEntry photo = receive("p.jpg", FileType::image);
    const QList<HistoryEntry> selection{photo};
    setDeleteSaved(true);
    // One answer for the single save and one for the selection.
    sheetAnswers = {std::nullopt, std::nullopt};
    blockingWait(saveHistoryEntry(context(), photo));
    blockingWait(saveSelectedEntries(context(), selection, exitSelectionMode()));
    EXPECT_EQ(sheetsShown, 2);
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_TRUE(gallery.images.isEmpty());
    EXPECT_EQ(entryNames(), QStringList{"p.jpg"});
    EXPECT_EQ(exits, 0);
}

// The type is checked before the gallery is used: the gallery receives nothing, and the PDF stays
// although the delete setting is on.
TEST_F(PhoneActionsTest, aPdfIsNotForTheGalleryAndStays) {
    const HistoryEntry pdf = receive("doc.pdf", FileType::pdf);
    setDeleteSaved(true);
    sheetAnswers = {SaveToResult::gallery};
    blockingWait(saveHistoryEntry(context(), pdf));
    EXPECT_EQ(texts(Kind::errorSnackBar), QStringList{"Unsupported file type"});
    EXPECT_TRUE(gallery.images.isEmpty());
    EXPECT_EQ(entryNames(), QStringList{"doc.pdf"});
    EXPECT_TRUE(QFile::exists(inbox() + "/doc.pdf"));
}

TEST_F(PhoneActionsTest, imagesAndVideosGoToTheGalleryAndAreRemovedWithDeleteSaved) {
    const HistoryEntry photo = receive("p.jpg", FileType::image);
    const HistoryEntry clip = receive("c.mp4", FileType::video);
    setDeleteSaved(true);
    sheetAnswers = {SaveToResult::gallery, SaveToResult::gallery};
    blockingWait(saveHistoryEntry(context(), photo));
    blockingWait(saveHistoryEntry(context(), clip));
    // Images and videos go to separate lists in the fake, so this also shows that each type took
    // its own route.
    EXPECT_EQ(gallery.images, QStringList{inbox() + "/p.jpg"});
    EXPECT_EQ(gallery.videos, QStringList{inbox() + "/c.mp4"});
    ASSERT_EQ(infos().size(), 2u);
    EXPECT_EQ(infos()[0].title, "Saved to Gallery");
    EXPECT_EQ(infos()[0].buttonLabel, "Open");
    infos()[0].onActionPressed();
    EXPECT_EQ(galleryAppOpenings, 1);
    EXPECT_TRUE(entryNames().isEmpty());
    EXPECT_FALSE(QFile::exists(inbox() + "/p.jpg"));
}

TEST_F(PhoneActionsTest, theOpenActionFallsBackToTheContainersGallery) {
    const HistoryEntry photo = receive("p.jpg", FileType::image);
    sheetAnswers = {SaveToResult::gallery};
    InboxActionContext c = context();
    // Without this function in the context, pressing Open has to reach the gallery object itself,
    // whose own counter is checked below.
    c.openGalleryApp = nullptr;
    blockingWait(saveHistoryEntry(c, photo));
    ASSERT_EQ(infos().size(), 1u);
    infos()[0].onActionPressed();
    EXPECT_EQ(gallery.appOpenings, 1);
}

// Uses the real sheet in a window, since the setting changes while the save is waiting for an
// answer. The action must therefore read the setting after the sheet has closed; a value read at
// the start would still be off and the file would stay.
TEST_F(PhoneActionsTest, theSheetsSwitchTurnedOnJustBeforeChoosingGalleryRemovesTheSavedFile) {
    DialogWindow w(400, 700);
    ASSERT_TRUE(w.ok());
    const HistoryEntry photo = receive("p.jpg", FileType::image);
    InboxActionContext c = context();
    c.saveToSheet = [&w, this] { return w.service().saveToSheet(container->settingsProvider()); };
    // Not waited for yet: the task runs until the sheet is open and then hangs until a tile is
    // pressed, which the test itself has to do below.
    auto saving = saveHistoryEntry(c, photo);
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    pressItem(w.window(), child(view, "deleteSavedSwitch"));
    // Storing the setting takes a moment, so the tile is pressed only after the switch has taken
    // effect.
    ASSERT_TRUE(
        DialogWindow::waitFor([&] { return container->settingsProvider().value().deleteSaved; }));
    pressItem(w.window(), child(view, "galleryTile"));
    ASSERT_TRUE(waitClosed(view));
    ASSERT_TRUE(DialogWindow::waitFor([&] { return saving.isReady(); }));
    // The task is ready by now; waiting on it passes on an exception it may have ended with, which
    // would otherwise go unnoticed.
    blockingWait(std::move(saving));
    EXPECT_EQ(gallery.images, QStringList{inbox() + "/p.jpg"});
    EXPECT_TRUE(entryNames().isEmpty());
    EXPECT_FALSE(QFile::exists(inbox() + "/p.jpg"));
}

// A kind of gallery error and the exact message the user must see for it.
struct GalleryFailureCase {
    const char* name;
    std::optional<GalleryErrorKind> kind;  // none: this system's stand-in
    const char* text;
};

void PrintTo(const GalleryFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class GalleryFailureTest : public PhoneActionsTest,
                           public ::testing::WithParamInterface<GalleryFailureCase> {};

TEST_P(GalleryFailureTest, showsTheFixedTextOfItsKindAndKeepsTheEntry) {
    const GalleryFailureCase& c = GetParam();
    const HistoryEntry photo = receive("p.jpg", FileType::image);
    // A given kind makes the fake refuse this one file. Without a kind the fake's `standIn` flag
    // is set, and the same text as for an unexpected error is expected.
    if (c.kind) {
        gallery.failures["p.jpg"] = *c.kind;
    } else {
        gallery.standIn = true;
    }
    setDeleteSaved(true);
    sheetAnswers = {SaveToResult::gallery};
    blockingWait(saveHistoryEntry(context(), photo));
    EXPECT_EQ(texts(Kind::errorSnackBar), QStringList{c.text});
    EXPECT_TRUE(infos().empty());
    EXPECT_EQ(entryNames(), QStringList{"p.jpg"});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GalleryFailureTest,
    ::testing::Values(GalleryFailureCase{"accessDenied", GalleryErrorKind::accessDenied,
                                         "Permission to access the gallery is denied."},
                      GalleryFailureCase{"notEnoughSpace", GalleryErrorKind::notEnoughSpace,
                                         "Not enough space for storage."},
                      GalleryFailureCase{"unsupportedFormat", GalleryErrorKind::unsupportedFormat,
                                         "Unsupported file formats."},
                      GalleryFailureCase{"unexpected", GalleryErrorKind::unexpected,
                                         "An unexpected error has occurred."},
                      GalleryFailureCase{"noGalleryOnThisSystem", std::nullopt,
                                         "An unexpected error has occurred."}),
    [](const auto& info) { return std::string(info.param.name); });

// A selection of files, the names the gallery refuses, and the messages and entries expected
// afterwards.
struct GallerySelectionCase {
    const char* name;
    std::vector<std::pair<const char*, FileType>> files;
    std::vector<const char*> refused;
    QStringList infos;
    QStringList errors;
    QStringList remaining;
};

void PrintTo(const GallerySelectionCase& c, std::ostream* os) {
    *os << c.name;
}

class GallerySelectionTest : public PhoneActionsTest,
                             public ::testing::WithParamInterface<GallerySelectionCase> {};

TEST_P(GallerySelectionTest, savesWhatTheGalleryTakesAndRemovesOnlyThose) {
    const GallerySelectionCase& c = GetParam();
    QList<HistoryEntry> entries;
    for (const auto& [name, type] : c.files) entries << receive(name, type);
    // Set for the names in question before the save starts, so the other files of the selection
    // still go through.
    for (const char* name : c.refused) gallery.failures[name] = GalleryErrorKind::unexpected;
    setDeleteSaved(true);
    sheetAnswers = {SaveToResult::gallery};
    blockingWait(saveSelectedEntries(context(), entries, exitSelectionMode()));
    EXPECT_EQ(texts(Kind::infoSnackBar), c.infos);
    EXPECT_EQ(texts(Kind::errorSnackBar), c.errors);
    EXPECT_EQ(entryNames(), c.remaining);
    EXPECT_EQ(exits, 1);
}

// The count covers what the gallery took: three files with one refused give "(2)". Files of an
// unsuitable type are passed over without an error as long as something else was saved; an error
// appears when none was suitable. Entries that were not saved remain.
INSTANTIATE_TEST_SUITE_P(
    Selections, GallerySelectionTest,
    ::testing::Values(GallerySelectionCase{"imageAndPdf",
                                           {{"p.jpg", FileType::image}, {"doc.pdf", FileType::pdf}},
                                           {},
                                           {"Saved to Gallery"},
                                           {},
                                           {"doc.pdf"}},
                      GallerySelectionCase{"oneOfThreeRefusedSilently",
                                           {{"a.jpg", FileType::image},
                                            {"b.jpg", FileType::image},
                                            {"c.mp4", FileType::video}},
                                           {"b.jpg"},
                                           {"(2) Saved to Gallery"},
                                           {},
                                           {"b.jpg"}},
                      GallerySelectionCase{"nothingForTheGallery",
                                           {{"doc.pdf", FileType::pdf}, {"t.txt", FileType::text}},
                                           {},
                                           {},
                                           {"Unsupported file type"},
                                           {"doc.pdf", "t.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- sharing ---

TEST_F(InboxActionsTest, sharingOneFileHandsItsPathAndAnchor) {
    const HistoryEntry a = receive("a.txt");
    // The anchor is arbitrary but not empty, so that passing on a default rectangle would fail the
    // test.
    const QRectF anchor(10, 20, 300, 56);
    blockingWait(shareHistoryEntry(context(), a, anchor));
    ASSERT_EQ(shareSheet.shares.size(), 1u);
    EXPECT_EQ(shareSheet.shares[0].paths, QStringList{inbox() + "/a.txt"});
    EXPECT_EQ(shareSheet.shares[0].anchor, anchor);
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(InboxActionsTest, aFailedShareOfOneFileIsReportedWhileTheTabIsShown) {
    const HistoryEntry a = receive("a.txt");
    shareSheet.error = "no share target";
    // The same failure twice, first with the tab shown and then hidden. Only the first may add a
    // message, which is why one error is expected after both rounds.
    for (const bool tabShown : {true, false}) {
        shown = tabShown;
        const auto before = dialogs.calls().size();
        blockingWait(shareHistoryEntry(context(), a, {}));
        EXPECT_EQ(dialogs.calls().size(), before + (tabShown ? 1 : 0));
    }
    EXPECT_EQ(texts(Kind::errorSnackBar), QStringList{"no share target"});
}

// What the share sheet reports and what must follow. With `shared` false and no error, the user
// has closed the sheet without choosing.
struct ShareSelectionCase {
    const char* name;
    bool shared;
    std::optional<std::string> error;
    int exits;
    QStringList errors;
};

void PrintTo(const ShareSelectionCase& c, std::ostream* os) {
    *os << c.name;
}

class ShareSelectionTest : public InboxActionsTest,
                           public ::testing::WithParamInterface<ShareSelectionCase> {};

TEST_P(ShareSelectionTest, endsSelectionModeOnlyWhenSharedOrFailed) {
    const ShareSelectionCase& c = GetParam();
    const QList<HistoryEntry> entries{receive("b.txt"), receive("a.txt")};
    shareSheet.outcome = ShareOutcome{.shared = c.shared};
    shareSheet.error = c.error;
    blockingWait(shareSelectedEntries(context(), entries, QRectF(1, 2, 3, 4), exitSelectionMode()));
    ASSERT_EQ(shareSheet.shares.size(), 1u);
    // The paths come in the order of the selection, b before a, and all in a single share.
    EXPECT_EQ(shareSheet.shares[0].paths, QStringList({inbox() + "/b.txt", inbox() + "/a.txt"}));
    EXPECT_EQ(exits, c.exits);
    EXPECT_EQ(texts(Kind::errorSnackBar), c.errors);
}

// A dismissed sheet keeps selection mode on, so the user can choose again; a finished share ends
// it, and so does a failed one, which also shows its error.
INSTANTIATE_TEST_SUITE_P(Outcomes, ShareSelectionTest,
                         ::testing::Values(ShareSelectionCase{"dismissed", false, {}, 0, {}},
                                           ShareSelectionCase{"shared", true, {}, 1, {}},
                                           ShareSelectionCase{
                                               "refused", false, "refused", 1, {"refused"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InboxActionsTest, aNameOutsideTheReceiveFolderIsNeverShared) {
    // receive() really writes the second file, beside the receive folder, so the refusal cannot
    // come from a missing file.
    const QList<HistoryEntry> entries{receive("a.txt"), receive("../secret.txt")};
    blockingWait(shareHistoryEntry(context(), entries[1], {}));
    // One bad name stops the whole selection, including a.txt, which could be shared by itself.
    // Each of the two calls reports one error, and only this one has a selection mode to end.
    blockingWait(shareSelectedEntries(context(), entries, {}, exitSelectionMode()));
    EXPECT_TRUE(shareSheet.shares.empty());
    EXPECT_EQ(texts(Kind::errorSnackBar).size(), 2);
    EXPECT_EQ(exits, 1);
}

// --- deleting ---

TEST_F(InboxActionsTest, deletingOneEntryAsksNothing) {
    const HistoryEntry a = receive("a.txt");
    receive("b.txt");
    blockingWait(deleteHistoryEntry(context(), a));
    // A single entry goes without a question, unlike a selection, which is confirmed first.
    EXPECT_EQ(dialogs.count(Kind::confirm), 0);
    EXPECT_EQ(texts(Kind::infoSnackBar), QStringList{"Deleted permanently"});
    EXPECT_EQ(entryNames(), QStringList{"b.txt"});
    EXPECT_FALSE(QFile::exists(inbox() + "/a.txt"));
}

// How many of the four received files are selected, the answer to the question, and what is left
// afterwards.
struct DeleteSelectionCase {
    const char* name;
    int selected;
    std::optional<bool> answer;
    QStringList infos;
    int remaining;
    int exits;
};

void PrintTo(const DeleteSelectionCase& c, std::ostream* os) {
    *os << c.name;
}

class DeleteSelectionTest : public InboxActionsTest,
                            public ::testing::WithParamInterface<DeleteSelectionCase> {};

TEST_P(DeleteSelectionTest, asksFirstAndCountsWhatWasDeleted) {
    const DeleteSelectionCase& c = GetParam();
    QList<HistoryEntry> selection;
    for (int i = 0; i < 4; ++i) {
        // All four files f0.txt to f3.txt are received, but only the first `selected` of them are
        // handed to the action; the rest must survive.
        const HistoryEntry e = receive(QStringLiteral("f%1.txt").arg(i));
        if (i < c.selected) selection << e;
    }
    dialogs.answerConfirm(c.answer);
    blockingWait(deleteSelectedEntries(context(), selection, exitSelectionMode()));

    const auto questions = dialogs.callsOf(Kind::confirm);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Delete selected?");
    EXPECT_EQ(questions[0].text, QStringLiteral("This action cannot be undone."));
    EXPECT_EQ(texts(Kind::infoSnackBar), c.infos);
    EXPECT_EQ(history().value().size(), c.remaining);
    // History and disk are counted separately, so an entry removed without its file, or the other
    // way round, is caught.
    EXPECT_EQ(filesIn(inbox()).size(), static_cast<std::size_t>(c.remaining));
    EXPECT_EQ(exits, c.exits);
}

// With three of four deleted one remains, and the message carries the count; with one deleted it
// has none. A "no" and a closed dialog come to the same: all four stay, no message appears, and
// selection mode goes on.
INSTANTIATE_TEST_SUITE_P(
    Answers, DeleteSelectionTest,
    ::testing::Values(DeleteSelectionCase{"three", 3, true, {"(3) Deleted permanently"}, 1, 1},
                      DeleteSelectionCase{"one", 1, true, {"Deleted permanently"}, 3, 1},
                      DeleteSelectionCase{"cancelled", 3, false, {}, 4, 0},
                      DeleteSelectionCase{"dismissed", 3, std::nullopt, {}, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quendrel
