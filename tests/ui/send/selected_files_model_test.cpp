/*
 * Tests how the selected files model turns one selection into the next and when a card shows a
 * preview. The first test writes the row signals of each sync into a short string and compares
 * that with the expected changes, so their kind, range and order are all checked at once. The
 * second reads the preview and label roles for files that differ in type and path.
 */
#include <gtest/gtest.h>

#include "ui/send/selected_files_model.h"

namespace quendrel {
namespace {

// The path is made up and nothing is written there; the tests need only that it is not empty.
CrossFile named(const char* name) {
    return CrossFile{.name = name, .size = 1, .path = QStringLiteral("/tmp/") + name};
}

// One file for each character, so "abc" stands for three files named a, b and c and a case reads
// as a short string.
QList<CrossFile> filesOf(const QString& names) {
    QList<CrossFile> files;
    // The temporary byte array lives until the end of this statement, long enough for named to
    // copy the characters.
    for (const QChar c : names) files << named(QString(c).toUtf8().constData());
    return files;
}

// The model moves from one selection to the next by removing, then inserting, the rows between
// the ones both share at the start and the end; a card that stays is never rebuilt.
TEST(SelectedFilesModel, ChangesOnlyTheRowsThatChanged) {
    struct Case {
        const char* before;
        const char* after;
        const char* changes;  // "-first:last" removed, "+first:last" inserted, in order
    };
    for (const Case& c : {
             Case{"", "ab", "+0:1"},
             Case{"ab", "abcd", "+2:3"},
             Case{"abc", "ac", "-1:1"},
             Case{"abc", "", "-0:2"},
             Case{"abc", "abc", ""},
             Case{"abc", "axc", "-1:1+1:1"},
             Case{"abcd", "ad", "-1:2"},
         }) {
        SelectedFilesModel model;
        // Synced before the signals are connected, so that filling the model with the first
        // selection leaves no trace in the string.
        model.sync(filesOf(c.before));
        QString changes;
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [&](const QModelIndex&, int first, int last) {
                             changes += QStringLiteral("-%1:%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex&, int first, int last) {
                             changes += QStringLiteral("+%1:%2").arg(first).arg(last);
                         });
        // No expected string contains "reset", so a model that resets fails even if its files end
        // up right.
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { changes += "reset"; });
        model.sync(filesOf(c.after));
        EXPECT_EQ(changes, c.changes) << c.before << " -> " << c.after;
        EXPECT_EQ(model.files(), filesOf(c.after)) << c.before << " -> " << c.after;
    }
}

TEST(SelectedFilesModel, PreviewOnlyForImagesWithAPathWhilePreviewsAreOn) {
    SelectedFilesModel model;
    model.setGenericWord("file");
    CrossFile photo = named("cat.png");
    photo.fileType = FileType::image;
    // An image without a path: its type alone does not earn it a preview.
    CrossFile inMemory{.name = "dog.png", .fileType = FileType::image, .size = 1};
    CrossFile notes = named("notes");
    model.sync({photo, inMemory, notes});
    const int role = SelectedFilesModel::showsPreviewRole;
    EXPECT_TRUE(model.data(model.index(0), role).toBool());
    EXPECT_FALSE(model.data(model.index(1), role).toBool());
    EXPECT_FALSE(model.data(model.index(2), role).toBool());
    EXPECT_EQ(model.data(model.index(1), SelectedFilesModel::labelRole).toString(), "PNG");
    // "notes" has no extension to show, so the generic word set above is used, in capitals.
    EXPECT_EQ(model.data(model.index(2), SelectedFilesModel::labelRole).toString(), "FILE");
    // Switching previews off must reach rows that are already in the model, without another sync.
    model.setShowPreviews(false);
    EXPECT_FALSE(model.data(model.index(0), role).toBool());
}

}  // namespace
}  // namespace quendrel
