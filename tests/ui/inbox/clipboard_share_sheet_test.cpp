/*
 * Shares files through ClipboardShareSheet and reads the result back from the application's
 * clipboard, while a fake dialog service records the messages. A good share must leave both URLs
 * and plain paths there; a refused one must throw and change nothing. The tests need a running
 * QGuiApplication.
 */
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "core/util/blocking_wait.h"
#include "support/fake_dialog_service.h"
#include "ui/inbox/clipboard_share_sheet.h"

namespace quendrel {
namespace {

using Kind = FakeDialogService::Kind;

// Opening for writing is enough to create the empty file; the result is its full path.
QString touch(const QTemporaryDir& dir, const QString& name) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    return file.fileName();
}

TEST(ClipboardShareSheet, putsTheFilesOnTheClipboardAsUrlsAndAsPaths) {
    QTemporaryDir dir;
    const QString a = touch(dir, "a.txt");
    // The space in the name tells the two forms apart: it is encoded in the URL list and plain in
    // the text.
    const QString b = touch(dir, "b c.jpg");
    FakeDialogService dialogs;
    ClipboardShareSheet sheet(dialogs);
    const ShareOutcome outcome = blockingWait(sheet.shareFiles({a, b}, QRectF(0, 0, 10, 10)));
    EXPECT_TRUE(outcome.shared);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
    EXPECT_EQ(data->text(), a + "\n" + b);
    ASSERT_EQ(dialogs.count(Kind::infoSnackBar), 1);
    EXPECT_EQ(dialogs.calls()[0].title, "Copied to clipboard");
}

TEST(ClipboardShareSheet, refusesWhatIsNotAFileAndLeavesTheClipboardAlone) {
    QTemporaryDir dir;
    const QString a = touch(dir, "a.txt");
    // No paths, an empty path and a missing file. The last two start with a good file, so one bad
    // path must refuse the whole list.
    const QStringList cases[] = {{}, {a, ""}, {a, dir.filePath("missing.txt")}};
    for (const QStringList& paths : cases) {
        SCOPED_TRACE(paths.join(", ").toStdString());
        QGuiApplication::clipboard()->setText("before");
        FakeDialogService dialogs;
        ClipboardShareSheet sheet(dialogs);
        EXPECT_THROW(blockingWait(sheet.shareFiles(paths, {})), std::runtime_error);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
        EXPECT_TRUE(dialogs.calls().empty());
    }
}

}  // namespace
}  // namespace quendrel
