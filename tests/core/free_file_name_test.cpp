/*
 * Creates files in a temporary directory and checks which free name freeFilePath offers next.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/util/free_file_name.h"

namespace quendrel {
namespace {

// Opening for writing creates the file, and the QFile destructor closes it.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(FreeFilePath, CountsUpFromTwoBeforeTheExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = "IMG_2024-03-05_07.08.09.jpg";
    // A name not in use comes back unchanged.
    EXPECT_EQ(freeFilePath(dir.path(), name), dir.filePath(name));
    touch(dir.filePath(name));
    EXPECT_EQ(freeFilePath(dir.path(), name), dir.filePath("IMG_2024-03-05_07.08.09-2.jpg"));
    touch(dir.filePath("IMG_2024-03-05_07.08.09-2.jpg"));
    EXPECT_EQ(freeFilePath(dir.path(), name), dir.filePath("IMG_2024-03-05_07.08.09-3.jpg"));
    // Without an extension the number goes at the very end.
    touch(dir.filePath("notes"));
    EXPECT_EQ(freeFilePath(dir.path(), "notes"), dir.filePath("notes-2"));
}

}  // namespace
}  // namespace quendrel
