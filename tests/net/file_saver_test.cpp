/*
 * Exercises the saving of received files, from the offered name to the finished file. A name is
 * first cleaned and resolved to a path in the receive folder, either the name itself or a free,
 * claimed variant; a write job then collects the bytes in a hidden folder of temporary files and
 * puts the result in place only at finish(). Jobs that fail, are aborted or are dropped must leave
 * the folder as it was, and a sweep removes what a killed process could not. The stream form wraps
 * such a job around a source of chunks. Most tests therefore end by listing the whole folder,
 * hidden entries included.
 */
#include "net/receive/file_saver.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "core/util/blocking_wait.h"
#include "support/case_name.h"
#include "support/log_capture.h"

namespace quendrel {
namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here.
// Tests that care about the difference check for existence or list the folder.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // An ASSERT in a helper only leaves the helper. The calling test is marked as failed but goes
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every entry of a folder, hidden ones too, so that leftovers show.
QStringList entries(const QString& folder) {
    // A folder that does not exist also gives an empty list. Sorting by name lets tests compare
    // the result with a fixed list.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class FileSaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The receive folder lies one level below the temporary directory. Tests can thus place
        // things outside it that are still removed at the end.
        inbox = dir.filePath(QStringLiteral("Inbox"));
        ASSERT_TRUE(QDir().mkpath(inbox));
    }
    QString inInbox(const QString& name) const { return inbox + u'/' + name; }

    QTemporaryDir dir;
    QString inbox;
};

// --- numbering -------------------------------------------------------------

struct NumberCase {
    const char* name;
    int number;
    const char* expected;
};

class NumberedFileNameTest : public ::testing::TestWithParam<NumberCase> {};

// A trailing "-" with digits counts as the name's own number and is replaced, and only the last
// one: "a-1-2.txt" becomes "a-1" plus the new number. The split is at the last dot, so
// "archive.tar.gz" gets its number before ".gz", and ".env", with nothing before its dot, turns
// into "-2.env". An extension such as "JPG" comes out in lower case.
TEST_P(NumberedFileNameTest, CountsFromTheNameWithoutItsOwnNumber) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(numberedFileName(QString::fromUtf8(c.name), c.number), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Names, NumberedFileNameTest,
                         ::testing::Values(NumberCase{"report.pdf", 2, "report-2.pdf"},
                                           NumberCase{"report.pdf", 3, "report-3.pdf"},
                                           NumberCase{"archive.tar.gz", 2, "archive.tar-2.gz"},
                                           NumberCase{"README", 2, "README-2"},
                                           NumberCase{".env", 2, "-2.env"},
                                           NumberCase{"a-1-2.txt", 2, "a-1-2.txt"},
                                           NumberCase{"a-1-2.txt", 3, "a-1-3.txt"},
                                           NumberCase{"photo-7.JPG", 2, "photo-2.jpg"},
                                           NumberCase{"photo.jpg", 12, "photo-12.jpg"}),
                         [](const auto& info) {
                             // The number is part of the test's name because "report.pdf" and
                             // "a-1-2.txt" occur twice, and names within a suite must be unique.
                             return testing::caseName(info.param.name) + "_" +
                                    std::to_string(info.param.number);
                         });

TEST_F(FileSaverTest, FreePathIsTheNameItselfInAnEmptyFolder) {
    const QString path = findFreePath(inbox, QStringLiteral("report.pdf"));
    EXPECT_EQ(path, inInbox(QStringLiteral("report.pdf")));
}

TEST_F(FileSaverTest, FreePathSkipsTheNamesThatArePresent) {
    writeFile(inInbox(QStringLiteral("report.pdf")), "a");
    writeFile(inInbox(QStringLiteral("report-2.pdf")), "b");
    const QString path = resolveDestinationPath(QStringLiteral("report.pdf"), false, inbox);
    EXPECT_EQ(path, inInbox(QStringLiteral("report-3.pdf")));
    EXPECT_EQ(readAll(inInbox(QStringLiteral("report.pdf"))), "a");
}

TEST_F(FileSaverTest, FreePathGoesOnPastARepeatedCandidate) {
    writeFile(inInbox(QStringLiteral("a-1-2.txt")), "a");
    // Counting starts at 2, and number 2 of "a-1-2.txt" is that very name again, which is taken.
    // The search must go on to 3 and not take the repeat for a free name.
    EXPECT_EQ(findFreePath(inbox, QStringLiteral("a-1-2.txt")),
              inInbox(QStringLiteral("a-1-3.txt")));
}

TEST_F(FileSaverTest, TwoClaimsOfOneNameGetDifferentPaths) {
    const QString first = resolveDestinationPath(QStringLiteral("photo.jpg"), false, inbox);
    // No file is written between the two calls. The first call's claim alone makes the name count
    // as taken, so two uploads running side by side cannot end up with one path.
    const QString second = resolveDestinationPath(QStringLiteral("photo.jpg"), false, inbox);
    EXPECT_EQ(first, inInbox(QStringLiteral("photo.jpg")));
    EXPECT_EQ(second, inInbox(QStringLiteral("photo-2.jpg")));
}

TEST_F(FileSaverTest, FreePathCreatesItsFolder) {
    // Neither "new" nor "deeper" exists yet, so the folder is made with its parents.
    const QString folder = dir.filePath(QStringLiteral("new/deeper"));
    EXPECT_EQ(findFreePath(folder, QStringLiteral("x.txt")), folder + QStringLiteral("/x.txt"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// --- received names --------------------------------------------------------

struct NameCase {
    const char* name;
    const char* expected;  // relative to the receive folder
    const char* what;
};

class ReceivedNameTest : public FileSaverTest,
                         public ::testing::WithParamInterface<std::tuple<NameCase, bool>> {};

TEST_P(ReceivedNameTest, LandsInsideTheReceiveFolder) {
    const auto& [c, overwrite] = GetParam();
    const QString path = resolveDestinationPath(QString::fromUtf8(c.name), overwrite, inbox);
    EXPECT_EQ(path, inInbox(QString::fromUtf8(c.expected)));
    // The sub-folders in the name have to exist once the path is handed out, since a write job
    // does not create them.
    EXPECT_TRUE(QFileInfo(QFileInfo(path).path()).isDir());
}

// Parent steps are dropped and not resolved: "sub/../../x.txt" keeps its "sub" and gives
// "sub/x.txt", where resolving would have left the folder. A drive letter and a leading slash go
// too, and backslashes part folders like slashes. If nothing remains, the name is "file". Ten
// names with both overwrite values make twenty tests.
INSTANTIATE_TEST_SUITE_P(
    Names, ReceivedNameTest,
    ::testing::Combine(
        ::testing::Values(NameCase{"x.txt", "x.txt", "plain"},
                          NameCase{"../../x.txt", "x.txt", "parentSteps"},
                          NameCase{"C:\\x.txt", "x.txt", "driveLetter"},
                          NameCase{"C:\\x\\y", "x/y", "driveAndBackslashes"},
                          NameCase{"/etc/passwd", "etc/passwd", "absolute"},
                          NameCase{"sub/x.txt", "sub/x.txt", "subfolder"},
                          NameCase{"a\\b/./c//d.txt", "a/b/c/d.txt", "mixedSeparators"},
                          NameCase{"sub/../../x.txt", "sub/x.txt", "climbOutOfSubfolder"},
                          NameCase{"..", "file", "parentOnly"}, NameCase{"", "file", "empty"}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).what) +
               (std::get<1>(info.param) ? "_overwriting" : "_keeping");
    });

struct SafeNameCase {
    const char* name;
    QString offered;
    QString written;  // relative to the receive folder
};

class SafeNameTest : public FileSaverTest, public ::testing::WithParamInterface<SafeNameCase> {};

// A name the file system would refuse, or that would break lists and
// scripts, is written under a safe name rather than failing.
TEST_P(SafeNameTest, NameIsMadeSafe) {
    const SafeNameCase& c = GetParam();
    EXPECT_EQ(safeOfferedName(c.offered).toStdString(), c.written.toStdString());
    // Claimed first: once the file is there, the free name would be another.
    for (bool overwrite : {false, true}) {
        const QString path = resolveDestinationPath(c.offered, overwrite, inbox);
        EXPECT_EQ(path.toStdString(), inInbox(c.written).toStdString());
        // A path handed out as free stays claimed until it is released. The name is given back
        // here as no write job takes the claim over.
        if (!overwrite) releaseClaim(path);
    }
    // Opening the file for writing puts the name before the real file system, which would refuse
    // one that is still too long.
    QFile file(inInbox(c.written));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
}

// The limit counts UTF-8 bytes, not characters. With ".jpg" kept, 251 bytes remain, which hold 125
// two-byte letters with one byte left over. A name of four-byte characters holds 63 of them, 252
// bytes, as a 64th would make 256. When the part after the dot is itself too long, the name is cut
// at the end: "a." and 253 letters make 255.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeNameTest,
    ::testing::Values(
        SafeNameCase{"controlCharacter", QString::fromUtf16(u"a\u0001b"), "a_b"},
        SafeNameCase{"lineBreak", QString::fromUtf16(u"a\nb.txt"), "a_b.txt"},
        SafeNameCase{"controlInFolder", QString::fromUtf16(u"sub\u001f/x.txt"), "sub_/x.txt"},
        SafeNameCase{"deleteAndNextLine", QString::fromUtf16(u"x\u007f\u0085"), "x__"},
        SafeNameCase{"tab", QString::fromUtf16(u"tab\there"), "tab_here"},
        // Characters of no width, as the direction marks: the name shows as it is.
        SafeNameCase{"zeroWidth", QString::fromUtf16(u"pho\u200bto\u200c\u200d.jpg\u2060"),
                     "photo.jpg"},
        SafeNameCase{"byteOrderMark", QString::fromUtf16(u"\ufeffa\u180e/b\u2064.txt"), "a/b.txt"},
        // The folder of temporary files is never reached, in any case.
        SafeNameCase{"temporaryFolder", QStringLiteral(".quendrel-partial/1.part"),
                     "_.quendrel-partial/1.part"},
        SafeNameCase{"temporaryFolderInSubFolder", QStringLiteral("sub/.Quendrel-Partial"),
                     "sub/_.Quendrel-Partial"},
        // 255 bytes is the most a name may take; the extension stays.
        SafeNameCase{"longNameKeepsExtension", QString(300, u'n') + ".txt",
                     QString(251, u'n') + ".txt"},
        SafeNameCase{"exactly255Bytes", QString(255, u'n'), QString(255, u'n')},
        SafeNameCase{"over255Bytes", QString(256, u'n'), QString(255, u'n')},
        // Two-byte characters are never cut in half.
        SafeNameCase{"twoByteCharacters", QString(200, u'\u00e9') + ".jpg",
                     QString(125, u'\u00e9') + ".jpg"},
        // Four-byte ones neither (two UTF-16 units each).
        SafeNameCase{"fourByteCharacters", QString::fromUtf16(u"\U0001F600").repeated(70),
                     QString::fromUtf16(u"\U0001F600").repeated(63)},
        // What follows the last dot is too long to be an extension.
        SafeNameCase{"longExtension", "a." + QString(300, u'x'), "a." + QString(253, u'x')},
        // Folders are shortened as well.
        SafeNameCase{"longFolder", QString(260, u'd') + "/x.txt", QString(255, u'd') + "/x.txt"}),
    testing::ByCaseName{});

TEST_F(FileSaverTest, NumberedLongNamesKeepTheirCounterAndExtension) {
    const QString name = QString(251, u'n') + ".txt";
    const QString second = numberedFileName(name, 2);
    // The counter takes its room from the stem. "-2.txt" is 6 bytes and leaves 249 of the 255,
    // "-100.txt" is 8 and leaves 247.
    EXPECT_EQ(second, QString(249, u'n') + "-2.txt");
    EXPECT_EQ(numberedFileName(name, 100), QString(247, u'n') + "-100.txt");
    // 260 letters and more after the dot are no extension, so the number goes to the very end. The
    // name is cut first, so that the "-2" still fits within 255 bytes.
    EXPECT_EQ(numberedFileName(".env" + QString(260, u'x'), 2).toUtf8().size(), 255);
    EXPECT_TRUE(numberedFileName(".env" + QString(260, u'x'), 2).endsWith("-2"));

    writeFile(inInbox(name), "old");
    // The shortened name is present, so the search has to build a numbered one that is again
    // within the limit, and the file opened below proves that it is.
    const QString path = findFreePath(inbox, name);
    EXPECT_EQ(path, inInbox(second));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
    releaseClaim(path);
}

TEST_F(FileSaverTest, SymlinkedSubFolderOutsideIsRefused) {
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::link(outside, inInbox(QStringLiteral("link"))));
    for (bool overwrite : {true, false}) {
        EXPECT_THROW(resolveDestinationPath(QStringLiteral("link/x.txt"), overwrite, inbox),
                     FileSaverError);
        // The second path would need a new folder behind the link. The check at the end shows that
        // "deeper" was not created outside before the refusal.
        EXPECT_THROW(resolveDestinationPath(QStringLiteral("link/deeper/x.txt"), overwrite, inbox),
                     FileSaverError);
    }
    EXPECT_TRUE(entries(outside).isEmpty());
}

TEST_F(FileSaverTest, SymlinkedSubFolderInsideIsFollowed) {
    ASSERT_TRUE(QDir().mkpath(inInbox(QStringLiteral("real"))));
    ASSERT_TRUE(QFile::link(inInbox(QStringLiteral("real")), inInbox(QStringLiteral("alias"))));
    // The link leads to a folder within the receive folder, so it is accepted. The returned path
    // keeps the link's name and does not show the folder it leads to.
    EXPECT_EQ(resolveDestinationPath(QStringLiteral("alias/x.txt"), true, inbox),
              inInbox(QStringLiteral("alias/x.txt")));
}

TEST_F(FileSaverTest, FileWhereASubFolderShouldBeFails) {
    writeFile(inInbox(QStringLiteral("sub")), "a");
    EXPECT_THROW(resolveDestinationPath(QStringLiteral("sub/x.txt"), true, inbox), FileSaverError);
}

// --- writing ---------------------------------------------------------------

struct ProgressLog {
    std::vector<qint64> calls;
    // The callback points at this object, so a log has to be declared before the job that reports
    // to it and outlive it.
    FileWriteJob::ProgressCallback callback() {
        return [this](qint64 bytes) { calls.push_back(bytes); };
    }
};

TEST_F(FileSaverTest, ChunksGiveTheExactBytesAndNoLeftovers) {
    const QString path = inInbox(QStringLiteral("a.bin"));
    QByteArray expected;
    {
        // The inner scope destroys the job before the folder is listed, so the check covers the
        // clean-up too. Chunk i is 1000 + i bytes of the value i, 51,225 bytes together; different
        // lengths and values would show a lost or swapped chunk.
        FileWriteJob job(path, {});
        for (int i = 0; i < 50; ++i) {
            const QByteArray chunk(1000 + i, char(i));
            job.write(chunk);
            expected += chunk;
        }
        EXPECT_FALSE(QFileInfo::exists(path));  // nothing in place before the end
        job.finish();
    }
    EXPECT_EQ(readAll(path), expected);
    EXPECT_EQ(entries(inbox), QStringList{QStringLiteral("a.bin")});
}

TEST_F(FileSaverTest, ProgressIsThrottledAndReportedAtTheEnd) {
    qint64 now = 1000;
    ProgressLog progress;
    FileWriteJob job(inInbox(QStringLiteral("a.bin")), progress.callback(), Destination::replace,
                     [&now] { return now; });
    // Chunks of 10 bytes at these times; reports at 1120 (30 bytes) and 1250 (60 bytes).
    for (qint64 at : {1050, 1099, 1120, 1130, 1219, 1250}) {
        now = at;
        job.write(QByteArray(10, 'x'));
    }
    job.finish();
    EXPECT_EQ(progress.calls, (std::vector<qint64>{30, 60, 60}));
}

TEST_F(FileSaverTest, QuickStreamReportsOnceAtTheEnd) {
    ProgressLog progress;
    FileWriteJob job(inInbox(QStringLiteral("a.bin")), progress.callback(), Destination::replace,
                     [] { return qint64(5); });
    job.write("abc");
    job.write("de");
    job.finish();
    // The clock never moves, so no write reports anything and only finish() does. The 5 is the sum
    // of "abc" and "de", not the clock's value.
    EXPECT_EQ(progress.calls, std::vector<qint64>{5});
}

TEST_F(FileSaverTest, OverwriteReplacesTheOriginalOnlyWhenComplete) {
    const QString path = inInbox(QStringLiteral("a.txt"));
    writeFile(path, "original");
    FileWriteJob job(path, {});
    job.write("new ");
    // The new bytes are still in the temporary file, so anyone reading the path sees the old
    // content in full until finish() puts the new file in its place.
    EXPECT_EQ(readAll(path), "original");
    job.write("bytes");
    job.finish();
    EXPECT_EQ(readAll(path), "new bytes");
    EXPECT_EQ(entries(inbox), QStringList{QStringLiteral("a.txt")});
}

TEST_F(FileSaverTest, OverwriteReplacesASymlinkInsteadOfItsTarget) {
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    writeFile(target, "outside");
    const QString path = inInbox(QStringLiteral("a.txt"));
    ASSERT_TRUE(QFile::link(target, path));
    FileWriteJob job(path, {});
    job.write("new");
    job.finish();
    EXPECT_EQ(readAll(target), "outside");
    // The link itself gives way to a plain file. Writing through it would have changed a file
    // outside the receive folder.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(readAll(path), "new");
}

TEST_F(FileSaverTest, ClaimedNameTakenMeanwhileMovesTheFileToTheNextFreeName) {
    const QString path = findFreePath(inbox, QStringLiteral("a.txt"));
    // Destination::claimed differs from replace at finish(): a file that has appeared under the
    // name is not overwritten, the job looks for the next free name. From then on path() gives the
    // new one, so callers have to ask for the path after finishing and not keep the one they
    // passed in.
    FileWriteJob job(path, {}, Destination::claimed);
    job.write("ours");
    writeFile(path, "theirs");  // another program, while the bytes came
    job.finish();
    EXPECT_EQ(readAll(path), "theirs");
    EXPECT_EQ(job.path(), inInbox(QStringLiteral("a-2.txt")));
    EXPECT_EQ(readAll(job.path()), "ours");
    EXPECT_EQ(entries(inbox), (QStringList{QStringLiteral("a-2.txt"), QStringLiteral("a.txt")}));
    // Both names were let go again: the next claim skips the files themselves only.
    EXPECT_EQ(findFreePath(inbox, QStringLiteral("a.txt")), inInbox(QStringLiteral("a-3.txt")));
}

// --- leftovers of writes cut short ----------------------------------------

// The folder of temporary files in `folder`.
QString partialFolderOf(const QString& folder) {
    return folder + u'/' + QLatin1String(temporaryFolderName);
}

// The temporary file a job writes, while it runs.
QString temporaryFileOf(const QString& folder) {
    const QStringList names = entries(partialFolderOf(folder));
    // Gives the first name only, so it suits a folder where a single job is running. Without any
    // job the result is an empty string.
    return names.isEmpty() ? QString() : names.first();
}

// What a crash or a kill mid-upload leaves is exactly what a job writes to: for names of any
// length and script, that file is taken for a leftover and removed at start, while the
// temporary file of a job still running stays. The folder of temporary files goes with its
// last file.
TEST_F(FileSaverTest, TheTemporaryFilesOfStoppedWritesAreRemovedAndThoseOfRunningOnesKept) {
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("file"),
                            QStringLiteral(".hidden"), QStringLiteral("Привет мир 😀.jpg"),
                            QString(200, u'x') + QStringLiteral(".mov")};
    QStringList leftovers;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Each round's job ends with the loop body and removes its own temporary file. The next
        // round therefore finds one file again, its own.
        FileWriteJob job(inInbox(name), {});
        job.write("partial");
        EXPECT_EQ(entries(inbox), QStringList{QLatin1String(temporaryFolderName)});
        const QString temporary = temporaryFileOf(inbox);
        ASSERT_TRUE(isTemporaryFileName(temporary)) << temporary.toStdString();
        // The sweep runs while the job is open and has to tell this file from a leftover of the
        // same form. The bytes read back on the next line show that it was left alone.
        EXPECT_TRUE(blockingWait(removeLeftoverTemporaryFiles(inbox)).isEmpty());
        EXPECT_EQ(readAll(partialFolderOf(inbox) + u'/' + temporary), "partial");
        leftovers << temporary;
    }
    EXPECT_TRUE(entries(inbox).isEmpty());
    // As a killed process leaves them: no job got to remove its file.
    ASSERT_TRUE(QDir().mkpath(partialFolderOf(inbox)));
    QStringList expected;
    for (const QString& name : leftovers) {
        writeFile(partialFolderOf(inbox) + u'/' + name, "partial");
        expected << partialFolderOf(inbox) + u'/' + name;
    }
    expected.sort();
    // The capture starts just before the sweep whose lines are checked. Sweep order is not fixed,
    // so paths and log lines are sorted before they are compared.
    testing::LogCapture log;
    QStringList removed = blockingWait(removeLeftoverTemporaryFiles(inbox));
    removed.sort();
    EXPECT_EQ(removed, expected);
    EXPECT_TRUE(entries(inbox).isEmpty());
    QStringList lines;
    for (const QString& path : expected) lines << "Removed leftover temporary file " + path;
    QStringList logged = log.of("FileSaver", LogLevel::info);
    logged.sort();
    EXPECT_EQ(logged, lines);
}

// Only files of the temporary form in the folders of temporary files are removed, in the
// receive folder and the sub-folders a received name can make; nothing else, whatever its
// name, and nothing a link leads to.
TEST_F(FileSaverTest, TheSweepForLeftoversTouchesOnlyTemporaryFilesOfTheReceiveFolder) {
    const QString own = QLatin1String(temporaryFolderName);
    const QStringList leftovers{own + "/1a2b3c.part", "sub/" + own + "/3w5e11264sgsf.part",
                                "sub/.hidden/deeper/" + own + "/0.part"};
    // Received files named as temporary files once were, or as they are now.
    const QStringList kept{".x.part-abc",
                           ".a.txt.part-1a2b3c",
                           "sub/.b.jpg.part-3w5e11264sgsf",
                           "1a2b3c.part",
                           "sub/0.part",
                           "a.txt",
                           own + "/notes.md",
                           own + "/1a2b3c.part.txt",
                           own + "/AB.part",
                           own + "/1a2b3c4d5e6f7g.part",
                           own + "/sub/1.part",
                           "_" + own + "/2.part"};
    // The kept names each miss one condition. "1a2b3c.part" has the right form but lies outside a
    // folder of temporary files, "AB.part" has capitals, "1a2b3c4d5e6f7g.part" has 14 characters
    // before the dot where the 13 of "3w5e11264sgsf.part" still pass, and "sub/1.part" lies one
    // folder too deep. The folder with "_" in front is what a received name of that kind is turned
    // into, so its files are received ones.
    for (const QString& name : leftovers + kept) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(inInbox(name)).path()));
        writeFile(inInbox(name), "x");
    }
    // A folder named like a leftover is no file of a write.
    ASSERT_TRUE(QDir().mkpath(inInbox(own + "/4.part")));
    // Links out of the folder: as the folder of temporary files, and as a leftover in it.
    QTemporaryDir outside;
    writeFile(outside.filePath("5.part"), "x");
    ASSERT_TRUE(QDir().mkpath(inInbox("linked")));
    ASSERT_TRUE(QFile::link(outside.path(), inInbox("linked/" + own)));
    ASSERT_TRUE(QFile::link(outside.filePath("5.part"), inInbox(own + "/6.part")));
    // Deeper than any received name can reach: no write of the program's was there.
    const QString tooDeep = QStringList(maxOfferedNameDepth, QStringLiteral("d")).join(u'/');
    ASSERT_TRUE(QDir().mkpath(inInbox(tooDeep + "/" + own)));
    writeFile(inInbox(tooDeep + "/" + own + "/7.part"), "x");

    QStringList removed = blockingWait(removeLeftoverTemporaryFiles(inbox));
    removed.sort();
    QStringList expected;
    for (const QString& name : leftovers) expected << inInbox(name);
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(inInbox(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(inInbox(own + "/4.part")).isDir());
    // The link within the folder of temporary files stays as well as the file it leads to: a link
    // is not taken for a file of a write, even when its name fits.
    EXPECT_TRUE(QFileInfo(inInbox(own + "/6.part")).isSymLink());
    EXPECT_TRUE(QFile::exists(outside.filePath("5.part")));
    EXPECT_TRUE(QFile::exists(inInbox(tooDeep + "/" + own + "/7.part")));
    // A folder of temporary files that only held leftovers goes with them.
    EXPECT_FALSE(QFileInfo::exists(inInbox("sub/" + own)));
}

// The receive folder may itself be a link: the writes go where it leads, and so does the sweep.
// A folder that is not there, or no folder at all, has nothing to sweep.
TEST_F(FileSaverTest, TheSweepForLeftoversFollowsTheReceiveFolderItselfOnly) {
    ASSERT_TRUE(QDir().mkpath(partialFolderOf(inbox)));
    writeFile(partialFolderOf(inbox) + "/a1.part", "x");
    const QString linked = dir.filePath("Linked");
    ASSERT_TRUE(QFile::link(inbox, linked));
    // The removed path is given by its real location and not by way of the link. The expected
    // value is made canonical as well, since the temporary directory may itself be reached through
    // a link.
    EXPECT_EQ(blockingWait(removeLeftoverTemporaryFiles(linked)),
              QStringList{partialFolderOf(QFileInfo(inbox).canonicalFilePath()) + "/a1.part"});
    // The relative name "Inbox" is not matched to the fixture's folder of that name, and the empty
    // string does not stand for the working directory. Both give an empty list, not an error.
    for (const QString& folder : {dir.filePath("missing"), QString(), QStringLiteral("Inbox")}) {
        EXPECT_TRUE(blockingWait(removeLeftoverTemporaryFiles(folder)).isEmpty());
    }
}

// Something that is not the program's folder where its folder of temporary files would be: no
// write goes through it.
TEST_F(FileSaverTest, AWriteRefusesAFolderOfTemporaryFilesThatIsNoFolder) {
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), partialFolderOf(inbox)));
    // The refusal comes from the constructor, before any byte is taken, so a caller learns of it
    // when the job is made. Nothing may have been created behind the link.
    EXPECT_THROW(FileWriteJob(inInbox(QStringLiteral("a.txt")), {}), FileSaverError);
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    // This removes the link and not the folder it leads to, which clears the way for the second
    // case, a plain file in the same place.
    ASSERT_TRUE(QFile::remove(partialFolderOf(inbox)));
    writeFile(partialFolderOf(inbox), "x");
    EXPECT_THROW(FileWriteJob(inInbox(QStringLiteral("a.txt")), {}), FileSaverError);
}

// The program's end: the writes still running leave nothing behind, and an original that one
// was overwriting stays as it was.
TEST_F(FileSaverTest, DiscardingTheRunningWritesRemovesTheirTemporaryFiles) {
    writeFile(inInbox(QStringLiteral("b.txt")), "original");
    FileWriteJob first(inInbox(QStringLiteral("a.txt")), {});
    FileWriteJob second(inInbox(QStringLiteral("b.txt")), {});
    first.write("partial");
    second.write("partial");
    // The job objects live on after this call. They must refuse further bytes, as the last line
    // shows, and their destructors still run at the end of the test with their files already gone.
    discardRunningWrites();
    EXPECT_EQ(entries(inbox), QStringList{QStringLiteral("b.txt")});
    EXPECT_EQ(readAll(inInbox(QStringLiteral("b.txt"))), "original");
    EXPECT_THROW(first.write("more"), FileSaverError);
}

// How a job is stopped: an explicit abort, or dropped without finish().
class StoppedJobTest : public FileSaverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StoppedJobTest, OriginalBeingOverwrittenStaysIntact) {
    const QString path = inInbox(QStringLiteral("a.txt"));
    writeFile(path, "original");
    {
        FileWriteJob job(path, {});
        job.write("partial");
        // With the parameter true the job is aborted and then destroyed as well, so clean-up has
        // to bear being reached twice. With false the destructor does all of it.
        if (GetParam()) job.abort(QStringLiteral("connection lost"));
    }
    EXPECT_EQ(readAll(path), "original");
    EXPECT_EQ(entries(inbox), QStringList{QStringLiteral("a.txt")});
}

TEST_P(StoppedJobTest, ClaimedNameIsReleased) {
    const QString path = resolveDestinationPath(QStringLiteral("sub/a.txt"), false, inbox);
    {
        FileWriteJob job(path, {}, Destination::claimed);
        job.write("partial");
        if (GetParam()) job.abort(QStringLiteral("connection lost"));
    }
    EXPECT_TRUE(entries(inInbox(QStringLiteral("sub"))).isEmpty());
    // Asking for the name again and getting the same path proves the release; a claim still held
    // would have given "a-2.txt".
    EXPECT_EQ(resolveDestinationPath(QStringLiteral("sub/a.txt"), false, inbox), path);
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedJobTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "aborted" : "leftUnfinished");
});

// Lowers the process's file-size limit, so that writes past it fail (EFBIG
// instead of a signal), and restores it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        // The default action of SIGXFSZ ends the process. While it is ignored, a write past the
        // limit fails with EFBIG instead. The limit holds for the whole process, so any other file
        // written while this object lives falls under it.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // limit again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(FileSaverTest, FailedWriteThrowsAndKeepsTheOriginal) {
    const QString path = inInbox(QStringLiteral("a.txt"));
    writeFile(path, "original");
    FileWriteJob job(path, {});
    {
        const FileSizeLimit limit(16);
        // Ten bytes fit under the limit of 16, the next ten would make 20 and fail.
        job.write(QByteArray(10, 'x'));
        EXPECT_THROW(job.write(QByteArray(10, 'y')), FileSaverError);
    }
    // The limit is lifted by now, so this failure comes from the job itself: once a write has
    // failed, the job stays failed. Otherwise a file with a gap could replace the original.
    EXPECT_THROW(job.finish(), FileSaverError);
    EXPECT_EQ(readAll(path), "original");
    EXPECT_EQ(entries(inbox), QStringList{QStringLiteral("a.txt")});
}

TEST_F(FileSaverTest, AWriteBeyondTheFileSizeLimitIsNotTakenForAFullDisk) {
    FileWriteJob job(inInbox(QStringLiteral("a.txt")), {});
    // Declared after the job and so destroyed before it: the limit is gone again when the job's
    // destructor cleans up.
    const FileSizeLimit limit(16);
    try {
        job.write(QByteArray(32, 'x'));
        ADD_FAILURE() << "the write went through";
    } catch (const FileSaverError& e) {
        EXPECT_EQ(e.cause(), ReceiveFailure::notSaved) << e.what();
    }
}

TEST_F(FileSaverTest, ANameLongerThanTheFileSystemTakesSaysSo) {
    for (const Destination destination : {Destination::replace, Destination::claimed}) {
        // The job gets the path directly, without the step that shortens names, so 304 bytes reach
        // the file system. Making the job and writing still work, since the bytes go to a
        // temporary file with a name of its own; the long name is first used in finish().
        FileWriteJob job(inInbox(QString(300, u'n') + QStringLiteral(".txt")), {}, destination);
        job.write("x");
        try {
            job.finish();
            ADD_FAILURE() << "the file was written";
        } catch (const FileSaverError& e) {
            EXPECT_EQ(e.cause(), ReceiveFailure::nameTooLong) << e.what();
        }
        // The job is still alive here, so it is the failed finish() that has removed the temporary
        // file, not the destructor.
        EXPECT_TRUE(entries(inbox).isEmpty());
    }
}

TEST(ReceiveFailureTest, FileSystemErrorsBecomeWhatThePersonIsTold) {
    const std::pair<int, ReceiveFailure> cases[] = {
        {EACCES, ReceiveFailure::folderNotWritable},
        {EPERM, ReceiveFailure::folderNotWritable},
        {EROFS, ReceiveFailure::folderNotWritable},
        {ENOTDIR, ReceiveFailure::folderNotWritable},
        {ENOSPC, ReceiveFailure::diskFull},
        {EDQUOT, ReceiveFailure::diskFull},
        {EFBIG, ReceiveFailure::notSaved},
        {ENAMETOOLONG, ReceiveFailure::nameTooLong},
        {EIO, ReceiveFailure::notSaved},
        {0, ReceiveFailure::notSaved},
    };
    // Several error numbers share one answer because the person can do the same about them. Errors
    // without an answer of their own end as notSaved, and so does 0, where no error number was
    // set.
    for (const auto& [errorNumber, expected] : cases) {
        EXPECT_EQ(receiveFailureOfErrno(errorNumber), expected) << std::strerror(errorNumber);
    }
}

TEST_F(FileSaverTest, JobInAMissingFolderFails) {
    // A job does not make the folder it writes into. resolveDestinationPath() does that, so it has
    // to run first for names with sub-folders.
    EXPECT_THROW(FileWriteJob(inInbox(QStringLiteral("missing/a.txt")), {}), FileSaverError);
}

// --- the stream form -------------------------------------------------------

struct ChunkList {
    std::vector<QByteArray> chunks;
    std::size_t next = 0;
    bool breakOff = false;
};

// The list is passed by value, so the coroutine's frame holds a share in it and a pending read
// stays valid even if the source is dropped. The position lives in the list and not in the frame,
// as each call is a new coroutine.
QCoro::Task<std::optional<QByteArray>> nextChunk(std::shared_ptr<ChunkList> list) {
    if (list->next < list->chunks.size()) co_return list->chunks[list->next++];
    if (list->breakOff) throw std::runtime_error("stream broke off");
    co_return std::nullopt;
}

// Hands out the chunks in order, then ends or, with `breakOff`, throws.
ChunkSource chunksOf(std::vector<QByteArray> chunks, bool breakOff) {
    auto list = std::make_shared<ChunkList>(ChunkList{std::move(chunks), 0, breakOff});
    return [list] { return nextChunk(list); };
}

TEST_F(FileSaverTest, StreamIsWrittenWhole) {
    const QString path = inInbox(QStringLiteral("a.txt"));
    ProgressLog progress;
    blockingWait(saveStreamToFile(path, progress.callback(), chunksOf({"ab", "cd", "e"}, false)));
    EXPECT_EQ(readAll(path), "abcde");
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(progress.calls.back(), 5);
    // Three chunks can cause at most three reports, and the end adds one. How many of the three
    // come depends on the real clock, so only the upper bound and the last value are fixed.
    EXPECT_LE(progress.calls.size(), 4u);
}

TEST_F(FileSaverTest, StreamThatBreaksOffLeavesNoFileAndFailsWithItsError) {
    const QString path = inInbox(QStringLiteral("a.txt"));
    try {
        blockingWait(saveStreamToFile(path, {}, chunksOf({"ab", "cd"}, true)));
        ADD_FAILURE() << "the stream's error was swallowed";
    } catch (const std::runtime_error& error) {
        // FileSaverError is not expected here. Comparing the text shows that the source's own
        // error came through and was not replaced by a general one.
        EXPECT_STREQ(error.what(), "stream broke off");
    }
    EXPECT_TRUE(entries(inbox).isEmpty());
}

// An expected size holds the stream to it: shorter or longer fails and leaves nothing.
TEST_F(FileSaverTest, AStreamOfAnotherLengthThanExpectedFails) {
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
        qint64 expected;
    };
    const Case cases[] = {
        {"shorter", {"ab", "cd"}, 10},
        {"longer", {"ab", "cd", "ef", "gh"}, 3},
        {"empty", {}, 1},
        {"oneByteMore", {"abcd"}, 3},
    };
    // Both directions are covered: "ab" and "cd" give 4 of 10 bytes and fail at the end of the
    // stream, while with 3 expected the second chunk already brings the sum to 4. No bytes at all
    // for an expected 1 is a mismatch too, not an empty file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            blockingWait(saveStreamToFile(inInbox(QStringLiteral("a.txt")), {},
                                          chunksOf(c.chunks, false), Destination::replace,
                                          c.expected));
            ADD_FAILURE() << "the file was written";
        } catch (const FileSaverError& e) {
            EXPECT_EQ(e.cause(), ReceiveFailure::sizeMismatch) << e.what();
        }
        EXPECT_TRUE(entries(inbox).isEmpty());
    }
    // Exactly 3 bytes for an expected 3 pass, and the result of the call is the path that was
    // written.
    EXPECT_EQ(blockingWait(saveStreamToFile(inInbox(QStringLiteral("a.txt")), {},
                                            chunksOf({"ab", "c"}, false), Destination::replace, 3)),
              inInbox(QStringLiteral("a.txt")));
    EXPECT_EQ(readAll(inInbox(QStringLiteral("a.txt"))), "abc");
}

// --- history names ---------------------------------------------------------

struct RelativeCase {
    const char* path;
    const char* expected;
};

class RelativeToUploadDirTest : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(RelativeToUploadDirTest, KeepsThePartBelowTheFolder) {
    const RelativeCase& c = GetParam();
    const QString sep = QDir::separator();
    const QString folder = sep + QStringLiteral("home") + sep + QStringLiteral("Inbox");
    // The cases are written with "/" and turned into the platform's separator, because the
    // function is given native paths.
    auto native = [&sep](const char* text) { return QString::fromUtf8(text).replace(u'/', sep); };
    EXPECT_EQ(relativeToUploadDir(native(c.path), folder), native(c.expected));
}

// "/home/Inbox2/a.txt" begins with the folder's text but is not inside it, so the match has to
// include the separator. A path outside the folder, and the folder itself, come back unchanged.
INSTANTIATE_TEST_SUITE_P(Paths, RelativeToUploadDirTest,
                         ::testing::Values(RelativeCase{"/home/Inbox/sub/a.txt", "sub/a.txt"},
                                           RelativeCase{"/home/Inbox/a.txt", "a.txt"},
                                           RelativeCase{"/home/Other/a.txt", "/home/Other/a.txt"},
                                           RelativeCase{"/home/Inbox2/a.txt", "/home/Inbox2/a.txt"},
                                           RelativeCase{"/home/Inbox", "/home/Inbox"}),
                         [](const auto& info) { return testing::caseName(info.param.path); });

}  // namespace
}  // namespace quendrel
