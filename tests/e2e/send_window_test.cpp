// Sending from the program's window: adding a device by its address, pairing, dropping files
// and sending them, the scan, the type filter and the reordered list of paired devices.

#include <csignal>

#include <sys/types.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QFileInfo>
#include <QTcpServer>

#include "core/store/persistence_service.h"
#include "e2e/program_window.h"

Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

namespace quendrel {
namespace {

using SendWindow = ProgramWindow;

TEST_F(SendWindow, AddByAddressPairDropFilesAndSendToTheOtherProgram) {
    auto peer = servingPeer(QStringLiteral("Peer"), QStringLiteral("127.0.0.2"));
    ASSERT_EQ(peer->port, programPort);
    // A host that takes the connection and never answers keeps the lookup busy until it fails.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    startProgram();

    lookUpAddress(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
    ASSERT_TRUE(
        waitUntil([&] { return shown("submitButton") && !shown("submitButton")->isEnabled(); }));
    EXPECT_FALSE(shown("addressField")->isEnabled());
    EXPECT_EQ(shown("failedRow"), nullptr);
    ASSERT_NE(waitFor("failedRow"), nullptr) << "the failed lookup shows no error";
    EXPECT_TRUE(shown("addressField")->isEnabled());

    // The corrected address (on the program's own port) finds the peer; the pairing question
    // comes first.
    lookUpAddress(QStringLiteral("127.0.0.2"));
    ASSERT_NE(waitFor("sheetButton"), nullptr) << "no pairing question";
    EXPECT_EQ(shown("addByAddressDialog"), nullptr);
    clickWhenShown("sheetButton");
    ASSERT_TRUE(
        waitUntil([&] { return !pairedNamed(QStringLiteral("Peer")).id.isEmpty(); }, hangGuardMs))
        << peer->log().toStdString();
    ASSERT_NE(waitFor("pairedDeviceTile"), nullptr);

    // The summary is wanted at the end of the upload: the options sheet's switch.
    openTab(1);
    waitForToasts();
    clickWhenShown("floatingButton");
    // Off and on again: each flip is stored at once, and the switch shows it.
    for (const bool wanted : {false, true}) {
        clickWhenShown("uploadInfoSwitch");
        ASSERT_TRUE(waitUntil([&] {
            return container().settingsProvider().value().uploadInfo == wanted &&
                   shown("uploadInfoSwitch")->property("checked").toBool() == wanted;
        })) << wanted;
    }
    clickWhenShown("closeOptionsButton");
    ASSERT_TRUE(waitUntil([&] { return !shown("uploadOptionsSheet"); }));

    const QString picture = writeImage(root.filePath("picture.png"));
    const QString large = writeLargeFile(root.filePath("large.bin"), 384);
    dropFiles({picture, large});
    ASSERT_TRUE(waitUntil([&] { return shownItems("fileCard").size() == 2; }))
        << "the dropped files are not in the selection";
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* preview = shown("tilePreview");
        return preview && preview->property("status").toInt() == 1;
    })) << "the picture shows no thumbnail";

    // A scan asks the paired devices at their addresses: the peer shows up nearby.
    clickWhenShown("scanButton");
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tile = tileOf(QStringLiteral("Peer"))); }, hangGuardMs));
    settle();
    click(tile);
    // The tile's bar shows the large file part way. The receiving peer is held once that file
    // has begun to arrive, so the upload cannot end before the bar is seen, however fast the
    // machine moves the bytes; it goes on afterwards.
    const QString inbox = peer->inbox(root.path());
    const QDir partial(QDir(inbox).filePath(QStringLiteral(".quendrel-partial")));
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QFileInfo& file : partial.entryInfoList(QDir::Files))
                if (file.size() > 0) return true;
            return shown("statsText") != nullptr;
        },
        hangGuardMs * 4))
        << peer->log().toStdString();
    ASSERT_EQ(shown("statsText"), nullptr) << "the upload ended before it was seen under way";
    const pid_t receiver = pid_t(peer->process.processId());
    ASSERT_EQ(::kill(receiver, SIGSTOP), 0);
    double seenBetween = -1;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (QQuickItem* bar : shownItems("deviceProgress")) {
                const double value = bar->property("value").toDouble();
                if (value > 0 && value < 1) seenBetween = value;
            }
            return seenBetween > 0;
        },
        hangGuardMs))
        << "the tile never showed the upload under way";
    ASSERT_EQ(::kill(receiver, SIGCONT), 0);
    ASSERT_TRUE(waitUntil([&] { return shown("statsText") != nullptr; }, hangGuardMs * 4))
        << "no upload summary";

    EXPECT_EQ(sha1Of(QDir(inbox).filePath("picture.png")), sha1Of(picture))
        << QDir(inbox).entryList().join(u' ').toStdString() << peer->log().toStdString();
    EXPECT_EQ(sha1Of(QDir(inbox).filePath("large.bin")), sha1Of(large));
}

TEST_F(SendWindow, UnpairedTileAsksToPairAndTheReorderedListOutlivesARestart) {
    auto stranger = servingPeer(QStringLiteral("Stranger"), QStringLiteral("127.0.0.3"),
                                {QStringLiteral("--windows")});
    ASSERT_EQ(stranger->port, programPort);
    // The range the person configured: the first scan finds the stranger.
    startProgram([](PersistenceService& store) {
        blockingWait(store.store(setting::scanIpRange, QStringLiteral("127.0.0.3-127.0.0.3")));
    });
    // Two paired devices that are not on the network, in the order they were paired.
    for (const char* alias : {"Laptop", "Tablet"}) {
        const QString name = QString::fromLatin1(alias);
        blockingWait(container().favoritesProvider().dispatch(AddFavoriteAction{FavoriteDevice{
            .id = name.toLower(),
            .fingerprint = name.toLower() + QStringLiteral("-fingerprint"),
            .ip = QStringLiteral("127.0.0.9"),
            .port = 1,
            .alias = name,
            .deviceType = DeviceType::windows,
            .pairId = name.toLower() + QStringLiteral("-pair"),
        }}));
    }

    QQuickItem* tile = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (tile = tileOf(QStringLiteral("Stranger"))); }, hangGuardMs));
    settle();
    click(tile);
    ASSERT_NE(waitFor("sheetButton"), nullptr) << "tapping an unpaired device asks nothing";
    EXPECT_NE(shownWithText("sheetCard", QStringLiteral("Pair with Stranger?")), nullptr);
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("sheetButton"); })) << "Escape left the question";
    settle();
    EXPECT_TRUE(pairedNamed(QStringLiteral("Stranger")).id.isEmpty());

    // The type filter: each tick hides or shows the type and the menu stays open.
    clickWhenShown("filterButton");
    QObject* menu = window()->findChild<QObject*>(QStringLiteral("filterMenu"));
    ASSERT_NE(menu, nullptr);
    const auto menuOpen = [&] { return menu->property("opened").toBool(); };
    ASSERT_TRUE(waitUntil(menuOpen));
    QQuickItem* windowsRow = nullptr;
    for (QQuickItem* row : shownItems("filterRow")) {
        if (row->property("typeName").toString() == u"Windows") windowsRow = row;
    }
    ASSERT_NE(windowsRow, nullptr);
    click(windowsRow);
    ASSERT_TRUE(waitUntil([&] { return !tileOf(QStringLiteral("Stranger")); }));
    EXPECT_TRUE(menuOpen()) << "the menu closed on a tick";
    click(windowsRow);
    ASSERT_TRUE(waitUntil([&] { return tileOf(QStringLiteral("Stranger")) != nullptr; }));
    EXPECT_TRUE(menuOpen());
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !menuOpen(); }));

    // The second paired device dragged above the first by its handle.
    openTab(2);
    ASSERT_TRUE(waitUntil([&] { return shownItems("dragHandle").size() == 2; }));
    settle();
    const QList<QQuickItem*> handles = shownItems("dragHandle");
    const QPoint from = centreOf(handles.at(1));
    const QPoint to = centreOf(handles.at(0)) - QPoint(0, handles.at(0)->height());
    QTest::mousePress(window(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(window(), from + (to - from) * step / 10);
        testing::spin(20);
    }
    QTest::mouseRelease(window(), Qt::LeftButton, {}, to);
    ASSERT_TRUE(waitUntil([&] {
        const auto paired = container().favoritesProvider().value();
        return paired.size() == 2 && paired.at(0).alias == u"Tablet";
    })) << "the drag did not reorder the list";

    stopProgram();
    startProgram();
    const auto paired = container().favoritesProvider().value();
    ASSERT_EQ(paired.size(), 2);
    EXPECT_EQ(paired.at(0).alias, u"Tablet");
    EXPECT_EQ(paired.at(1).alias, u"Laptop");
    openTab(2);
    ASSERT_TRUE(waitUntil([&] { return shownItems("pairedDeviceTile").size() == 2; }));
    EXPECT_TRUE(holdsText(shownItems("pairedDeviceTile").at(0), QStringLiteral("Tablet")));
}

}  // namespace
}  // namespace quendrel

int main(int argc, char** argv) {
    return quendrel::runProgramWindowTests(argc, argv);
}
