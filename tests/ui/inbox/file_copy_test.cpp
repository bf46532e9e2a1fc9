/*
 * Tests how a received file is copied to its destination and how the path of that destination is
 * chosen, on real files in temporary folders. The FileCopy tests check that the destination ends
 * up either complete or untouched, using a device that fails partway as the source. The
 * SaveDestination tests feed file names to saveDestinationPath and check that the result stays
 * below the chosen folder.
 */
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ui/inbox/file_copy.h"
#include "ui/inbox/save_destination.h"

namespace quendrel {
namespace {

// A file that cannot be opened gives a marker text, so a missing file is not taken for an empty
// one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Hidden and system entries are listed too, so a leftover temporary file is noticed even if its
// name starts with a dot.
QStringList everything(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Gives `good` bytes, then fails, as a disk or a network share that goes away.
class BreakingDevice : public QIODevice {
public:
    explicit BreakingDevice(qint64 good) : m_left(good) { open(QIODevice::ReadOnly); }

protected:
    // A short read is normal and the error comes with the next call: with 10 bytes left and room
    // for 16 it gives 10, then -1. A return of 0 would not report a failure.
    qint64 readData(char* data, qint64 maxSize) override {
        if (m_left <= 0) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = std::min(maxSize, m_left);
        std::fill(data, data + n, 'x');
        m_left -= n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Bytes still to be given before reads start to fail.
    qint64 m_left;
};

TEST(FileCopy, copiesEveryByteAndReplacesTheDestination) {
    QTemporaryDir dir;
    // An empty file, a single byte and 716,800 bytes, the last meant to need more than one read.
    for (const qint64 size : {qint64(0), qint64(1), qint64(700 * 1024)}) {
        SCOPED_TRACE(size);
        QByteArray content(size, Qt::Uninitialized);
        for (char& c : content) c = static_cast<char>(QRandomGenerator::global()->bounded(256));
        writeFile(dir.filePath("source.bin"), content);
        // Longer than the first two sources, so bytes left over from the old content would show up
        // in the comparison.
        writeFile(dir.filePath("out/dest.bin"), "older and longer than some of the sources");
        EXPECT_EQ(copyFileReplacing(dir.filePath("source.bin"), dir.filePath("out/dest.bin")),
                  CopyResult::copied);
        EXPECT_EQ(readFile(dir.filePath("out/dest.bin")), content);
        EXPECT_EQ(everything(dir.filePath("out")), QStringList{"dest.bin"});
    }
}

TEST(FileCopy, aCopyThatBreaksOffMidwayLeavesTheExistingFileWhole) {
    QTemporaryDir dir;
    const QString dest = dir.filePath("dest.txt");
    writeFile(dest, "the original");
    // Fails only after 614,400 good bytes, when part of the copy has already been read.
    BreakingDevice source(600 * 1024);
    try {
        copyDeviceReplacing(source, QStringLiteral("the share"), dest);
        ADD_FAILURE() << "the copy did not fail";
    } catch (const std::runtime_error& e) {
        // The message joins the label passed in, "the share", with the device's own error string.
        EXPECT_STREQ(e.what(), "Cannot read the share: Input/output error");
    }
    EXPECT_EQ(readFile(dest), "the original");
    // No temporary file is left behind.
    EXPECT_EQ(everything(dir.path()), QStringList{"dest.txt"});
}

TEST(FileCopy, aFileCopiedOntoItselfIsLeftAlone) {
    QTemporaryDir dir;
    writeFile(dir.filePath("a.txt"), "content");
    // The two paths differ as text but name one file, so comparing the strings would not be enough
    // to notice it.
    EXPECT_EQ(copyFileReplacing(dir.filePath("a.txt"), dir.filePath("./a.txt")),
              CopyResult::sameFile);
    EXPECT_EQ(readFile(dir.filePath("a.txt")), "content");
}

struct DestinationCase {
    const char* name;
    const char* fileName;
    bool overwrite;
    QStringList existing;
    const char* expected;  // relative to the chosen folder
};

void PrintTo(const DestinationCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveDestinationTest : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(SaveDestinationTest, staysInTheChosenFolder) {
    const DestinationCase& c = GetParam();
    QTemporaryDir dir;
    const QString folder = dir.filePath("chosen");
    // With no existing files the chosen folder itself is missing before the call, so the folder
    // check below covers its creation as well.
    for (const QString& name : c.existing) writeFile(folder + "/" + name, "there");
    const QString path = saveDestinationPath(folder, c.fileName, c.overwrite);
    EXPECT_EQ(path, QDir(folder).filePath(c.expected));
    // The folders it needs are there, the file is not written yet.
    EXPECT_TRUE(QFileInfo(path).absoluteDir().exists());
    // True only where the file was there beforehand, as in the overwrite case.
    EXPECT_EQ(QFile::exists(path), c.existing.contains(c.expected));
}

// Numbering starts at 2 and goes before the extension: with a.txt and a-2.txt taken, the result is
// a-3.txt. Parts that lead upwards, a leading slash and a drive are dropped, so "../../x.txt"
// becomes x.txt; if nothing remains, the name is "file".
INSTANTIATE_TEST_SUITE_P(
    Names, SaveDestinationTest,
    ::testing::Values(
        DestinationCase{"free", "a.txt", false, {}, "a.txt"},
        DestinationCase{"nextFree", "a.txt", false, {"a.txt", "a-2.txt"}, "a-3.txt"},
        DestinationCase{"overwrite", "a.txt", true, {"a.txt"}, "a.txt"},
        DestinationCase{"noExtension", "archive", false, {"archive"}, "archive-2"},
        DestinationCase{"subFolders", "photos/2024/p.jpg", false, {}, "photos/2024/p.jpg"},
        DestinationCase{
            "subFolderTaken", "photos/p.jpg", false, {"photos/p.jpg"}, "photos/p-2.jpg"},
        DestinationCase{"climbingOut", "../../x.txt", true, {}, "x.txt"},
        DestinationCase{"root", "/etc/passwd", true, {}, "etc/passwd"},
        DestinationCase{"drive", "C:\\Users\\me\\x.txt", true, {}, "Users/me/x.txt"},
        DestinationCase{"nothingLeft", "..", false, {}, "file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveDestination, refusesASubFolderThatLinksOutOfTheChosenFolder) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("chosen");
    QDir().mkpath(folder);
    QDir().mkpath(dir.filePath("outside"));
    // The name "link/x.txt" looks harmless as text; only following the link shows that it leads
    // elsewhere.
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), folder + "/link"));
    EXPECT_THROW(saveDestinationPath(folder, "link/x.txt", true), std::runtime_error);
    EXPECT_TRUE(everything(dir.filePath("outside")).isEmpty());
}

}  // namespace
}  // namespace quendrel
