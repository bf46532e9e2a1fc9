// The whole program in its window on a display of its own, driven with mouse, keyboard and drop
// events the way a person uses it, against headless peers that run as processes of their own.
// ctest runs this in a network namespace of its own, under Xvfb. Every device listens on the
// program's port, each on a loopback address of its own (the program on 127.0.0.1), as devices
// on one network do.

#include <functional>
#include <memory>
#include <optional>

#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "program.h"
#include "records/favorite_device.h"
#include "state/favorites_notifier.h"
#include "state/server_notifier.h"
#include "state/settings_notifier.h"
#include "state/state_container.h"
#include "store/persistence_service.h"
#include "support/event_loop.h"
#include "support/quick_items.h"
#include "util/blocking_wait.h"

Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

namespace quendrel {
namespace {

using testing::centreOf;
using testing::waitUntil;

// Guards against a program or peer that hangs; nothing is measured against it.
constexpr int hangGuardMs = 30000;

// A device without a window, serving until the test ends.
struct HeadlessPeer {
    QString alias;
    QProcess process;
    QByteArray output;
    int port = 0;

    QString inbox(const QString& root) const {
        return QDir(root).filePath(alias + QStringLiteral("/Inbox"));
    }
    QString log() {
        output += process.readAll();
        return QString::fromUtf8(output);
    }
    ~HeadlessPeer() {
        process.terminate();
        process.waitForFinished(hangGuardMs);
    }
};

// The program over a home folder of the test's; made again over the same folder, it is the
// program started anew.
class SendWindow : public ::testing::Test {
protected:
    QTemporaryDir root;

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        qputenv("HOME", root.path().toUtf8());
        qputenv("XDG_DATA_HOME", root.filePath(".local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", root.filePath(".config").toUtf8());
        qputenv("XDG_CACHE_HOME", root.filePath(".cache").toUtf8());
        QDir(root.path()).mkpath(QStringLiteral(".cache"));
    }
    void TearDown() override { stopProgram(); }

    std::unique_ptr<PersistenceService> persistence;
    std::unique_ptr<Program> program;
    static constexpr int programPort = 49284;

    // `before` runs on the opened store, as a person's earlier settings.
    void startProgram(const std::function<void(PersistenceService&)>& before = {}) {
        persistence = blockingWait(PersistenceService::initialize());
        if (before) before(*persistence);
        program = std::make_unique<Program>(
            *persistence, QStringList(),
            TransferNetworkOptions{.bindAddress = QHostAddress(QHostAddress::LocalHost)});
        ASSERT_TRUE(program->load());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        ASSERT_TRUE(waitUntil([&] { return container().serverProvider().value().has_value(); },
                              hangGuardMs));
        window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }
    void stopProgram() {
        program.reset();
        persistence.reset();
    }

    QQuickWindow* window() const { return program->window(); }
    StateContainer& container() { return program->container(); }

    std::unique_ptr<HeadlessPeer> servingPeer(const QString& alias, const QString& address,
                                              const QStringList& extra = {}) {
        auto peer = std::make_unique<HeadlessPeer>();
        peer->alias = alias;
        peer->process.setProcessChannelMode(QProcess::MergedChannels);
        peer->process.start(
            QStringLiteral(QUENDREL_E2E_PEER),
            QStringList{QStringLiteral("--home"), root.filePath(alias), QStringLiteral("--bind"),
                        address, QStringLiteral("--port"), QString::number(programPort),
                        QStringLiteral("--alias"), alias} +
                extra +
                QStringList{QStringLiteral("serve"), QStringLiteral("--pairing"),
                            QStringLiteral("approve")});
        static const QRegularExpression listening(QStringLiteral("listening on [\\d.]+:(\\d+)"));
        QRegularExpressionMatch match;
        waitUntil(
            [&] {
                match = listening.match(peer->log());
                return match.hasMatch() || peer->process.state() == QProcess::NotRunning;
            },
            hangGuardMs);
        EXPECT_TRUE(match.hasMatch()) << peer->log().toStdString();
        peer->port = match.captured(1).toInt();
        return peer;
    }

    // --- what a person sees ---------------------------------------------------------------

    QList<QQuickItem*> shownItems(const char* name) const {
        QList<QQuickItem*> shown;
        for (QQuickItem* item : testing::namedItems(window(), name)) {
            if (item->isVisible() && item->opacity() > 0) shown << item;
        }
        return shown;
    }
    QQuickItem* shown(const char* name) const { return shownItems(name).value(0); }
    // The first shown item of that name whose text (or one of whose texts below it) is `text`.
    QQuickItem* shownWithText(const char* name, const QString& text) const {
        for (QQuickItem* item : shownItems(name)) {
            if (holdsText(item, text)) return item;
        }
        return nullptr;
    }
    static bool holdsText(QQuickItem* item, const QString& text) {
        if (item->property("text").toString() == text) return true;
        for (QQuickItem* child : item->childItems()) {
            if (child->isVisible() && holdsText(child, text)) return true;
        }
        return false;
    }
    QQuickItem* waitFor(const char* name) {
        QQuickItem* found = nullptr;
        waitUntil([&] { return (found = shown(name)) != nullptr; }, hangGuardMs);
        return found;
    }

    // --- what a person does ---------------------------------------------------------------

    void click(const QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseMove(window(), centreOf(item));
        QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(item));
    }
    // Waits until an item of that name is on screen and settled, then clicks it.
    void clickWhenShown(const char* name) {
        QQuickItem* item = waitFor(name);
        ASSERT_NE(item, nullptr) << name << " never showed";
        settle();
        click(item);
    }
    // Key by key, as typed (keyClicks takes widgets only).
    void type(const QString& text) {
        for (const QChar c : text) QTest::keyClick(window(), c.toLatin1());
    }
    void pressKey(Qt::Key key) { QTest::keyClick(window(), key); }
    void selectAllText() { QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier); }

    // Files dragged from a file manager and dropped at the middle of the window: the events the
    // platform's drag and drop hands the window.
    void dropFiles(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPoint at(window()->width() / 2, window()->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window(), &enter);
        QDragMoveEvent move(at + QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(window(), &move);
        settle();
        QDropEvent drop(at + QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window(), &drop);
    }

    // A toast covers the bottom of the window while it shows; a person waits for it to go.
    void waitForToasts() {
        EXPECT_TRUE(waitUntil([&] { return !shown("snackBarText"); }, hangGuardMs));
    }
    // Opens a tab with its entry in the bottom bar (the window is narrow).
    void openTab(int index) {
        waitForToasts();
        const QByteArray name = "bottomTab" + QByteArray::number(index);
        clickWhenShown(name.constData());
    }
    // The device tile whose title starts with `alias`.
    QQuickItem* tileOf(const QString& alias) const {
        for (QQuickItem* tile : shownItems("sendTargetTile")) {
            if (tile->property("titleText").toString().startsWith(alias)) return tile;
        }
        return nullptr;
    }

    // Lets animations (fades, sheet slides) finish, so that presses land where the item shows.
    static void settle() { testing::spin(600); }

    // --- the steps several tests share -----------------------------------------------------

    // Devices tab, add button, "look up an address", the address and Enter.
    void lookUpAddress(const QString& address) {
        if (!shown("addressField")) {
            openTab(2);
            clickWhenShown("floatingButton");
            clickWhenShown("lookUpRow");
        }
        QQuickItem* field = waitFor("addressField");
        ASSERT_NE(field, nullptr);
        settle();
        click(field);
        selectAllText();
        type(address);
        pressKey(Qt::Key_Return);
    }

    FavoriteDevice pairedNamed(const QString& alias) {
        for (const FavoriteDevice& d : container().favoritesProvider().value()) {
            if (d.alias == alias) return d;
        }
        return {};
    }
};

QByteArray sha1Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result().toHex();
}

QString writeImage(const QString& path) {
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(path);
    return path;
}

// Large enough that its upload spans several progress updates.
QString writeLargeFile(const QString& path, qint64 mebibytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 i = 0; i < mebibytes; ++i) {
        for (int j = 0; j < block.size(); j += 4096) block[j] = char(i + j);
        file.write(block);
    }
    return path;
}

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
    // The tile's bar fills while the large file goes.
    double seenBetween = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QQuickItem* bar : shownItems("deviceProgress")) {
                const double value = bar->property("value").toDouble();
                if (value > 0 && value < 1) seenBetween = value;
            }
            return shown("statsText") != nullptr;
        },
        hangGuardMs * 4))
        << "no upload summary";
    EXPECT_GT(seenBetween, 0) << "the tile never showed the upload under way";

    const QString inbox = peer->inbox(root.path());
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
        blockingWait(store.storeScanIpRange(QStringLiteral("127.0.0.3-127.0.0.3")));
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
    ::testing::InitGoogleTest(&argc, argv);
    // The program's own platform: a real display (Xvfb), not the offscreen one.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quendrel"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
