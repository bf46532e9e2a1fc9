/*
 * Checks, with tables of cases, the short label made from a file's name and the name made for a
 * camera picture from its time and extension.
 */
#include <QDateTime>

#include <gtest/gtest.h>

#include "ui/common/file_label.h"
#include "ui/send/file_picking.h"

namespace quendrel {
namespace {

TEST(ExtensionLabel, ShortExtensionsOrTheGenericWord) {
    struct Case {
        const char* name;
        const char* label;
    };
    for (const Case& c : {
             // The label is what follows the last dot of the last path part, in capitals. Four
             // letters, as in "heic", still fit, but the six of "backup" give the generic word.
             // Dots in folder names don't count, and backslashes separate folders too.
             Case{"photo.jpeg", "JPEG"},
             Case{"notes.x", "X"},
             Case{"clip.mp4", "MP4"},
             Case{"a.b.c.heic", "HEIC"},
             Case{"image.png", "PNG"},
             Case{"README", "FILE"},
             Case{"archive.backup", "FILE"},
             Case{"trailing.", "FILE"},
             Case{"/home/me/some.dir/README", "FILE"},
             Case{"C:\\Users\\me\\report.PDF", "PDF"},
             Case{"/home/me/.config", "FILE"},
             Case{"/srv/photos.d/cat.webp", "WEBP"},
         }) {
        EXPECT_EQ(extensionLabel(QString::fromUtf8(c.name), "file"), c.label) << c.name;
    }
}

TEST(CameraFileName, DateAndTimeWithLeadingZeros) {
    struct Case {
        QDateTime at;
        const char* extension;
        const char* name;
    };
    for (const Case& c : {
             // The 450 milliseconds are dropped. Months, days and times get two digits, but the
             // year 987 is not padded.
             Case{QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 450)), "jpg",
                  "IMG_2024-03-05_07.08.09.jpg"},
             Case{QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)), "heic",
                  "IMG_2025-12-31_23.59.58.heic"},
             Case{QDateTime(QDate(987, 1, 1), QTime(0, 0, 0)), "png", "IMG_987-01-01_00.00.00.png"},
         }) {
        EXPECT_EQ(cameraFileName(c.at, c.extension), c.name);
    }
}

}  // namespace
}  // namespace quendrel
