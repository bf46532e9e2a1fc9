#pragma once

// The whole program in its window on a display of its own, driven with mouse, keyboard and drop
// events the way a person uses it, against headless peers that run as processes of their own.
// ctest runs the tests that use it in a network namespace of their own, under Xvfb. Every device
// listens on the program's port, each on a loopback address of its own (the program on
// 127.0.0.1), as devices on one network do.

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

#include "app/program.h"
#include "core/records/favorite_device.h"
#include "core/state/favorites_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/state_container.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "support/event_loop.h"
#include "support/quick_items.h"

namespace quendrel {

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
class ProgramWindow : public ::testing::Test {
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

    // `before` runs on the opened store, as a person's earlier settings. `serving`: the test
    // waits for the server to run (a test that holds the port itself does not).
    void startProgram(const std::function<void(PersistenceService&)>& before = {},
                      bool serving = true) {
        // As the program's own start: the history is read once the window shows.
        PersistenceOptions options;
        options.historyOnFirstUse = true;
        persistence = blockingWait(PersistenceService::initialize(options));
        if (before) before(*persistence);
        program = std::make_unique<Program>(
            *persistence, QStringList(),
            TransferNetworkOptions{.bindAddress = QHostAddress(QHostAddress::LocalHost)});
        ASSERT_TRUE(program->load());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        if (serving) {
            ASSERT_TRUE(waitUntil([&] { return container().serverProvider().value().has_value(); },
                                  hangGuardMs));
        }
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
        auto peer =
            startPeer(alias, address,
                      extra + QStringList{QStringLiteral("serve"), QStringLiteral("--pairing"),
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

    // The program's address as the other devices reach it.
    static QString programAddress() { return QStringLiteral("127.0.0.1:%1").arg(programPort); }

    // A device that runs one command against the program (`pair` or `send` with the program's
    // address) and ends; it listens on `address` at the program's port while it runs, where the
    // program finds it again.
    std::unique_ptr<HeadlessPeer> peerRunning(const QString& alias, const QString& address,
                                              const QStringList& command) {
        auto peer = startPeer(alias, address, command);
        EXPECT_TRUE(peer->process.waitForStarted(hangGuardMs)) << alias.toStdString();
        return peer;
    }
    // A peer process under `alias`, listening on `address` at the program's port, with the
    // rest of its command line.
    std::unique_ptr<HeadlessPeer> startPeer(const QString& alias, const QString& address,
                                            const QStringList& arguments) {
        auto peer = std::make_unique<HeadlessPeer>();
        peer->alias = alias;
        peer->process.setProcessChannelMode(QProcess::MergedChannels);
        peer->process.start(
            QStringLiteral(QUENDREL_E2E_PEER),
            QStringList{QStringLiteral("--home"), root.filePath(alias), QStringLiteral("--bind"),
                        address, QStringLiteral("--port"), QString::number(programPort),
                        QStringLiteral("--alias"), alias} +
                arguments);
        return peer;
    }
    // Whether the peer's command ended within `limitMs` (a hang guard).
    static bool ended(HeadlessPeer& peer, int limitMs = hangGuardMs) {
        const bool done = waitUntil(
            [&] {
                peer.log();
                return peer.process.state() == QProcess::NotRunning;
            },
            limitMs);
        peer.log();
        return done;
    }
    // Ran to the end with success.
    static bool succeeded(HeadlessPeer& peer, int limitMs = hangGuardMs) {
        return ended(peer, limitMs) && peer.process.exitStatus() == QProcess::NormalExit &&
               peer.process.exitCode() == 0;
    }
    // The peer asks to pair; the program's pairing page comes up and the person approves.
    void pairFrom(const QString& alias, const QString& address) {
        auto peer = peerRunning(alias, address, {QStringLiteral("pair"), programAddress()});
        ASSERT_NE(waitFor("approveButton"), nullptr)
            << "no pairing page " << peer->log().toStdString();
        // The toast of an earlier pairing would take the press.
        waitForToasts();
        clickWhenShown("approveButton");
        ASSERT_TRUE(succeeded(*peer)) << peer->log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return !shown("pairingRequestPage"); }, hangGuardMs));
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

inline QByteArray sha1Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result().toHex();
}

inline QString writeImage(const QString& path) {
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(path);
    return path;
}

// Large enough that its upload spans several progress updates.
inline QString writeLargeFile(const QString& path, qint64 mebibytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 i = 0; i < mebibytes; ++i) {
        for (int j = 0; j < block.size(); j += 4096) block[j] = char(i + j);
        file.write(block);
    }
    return path;
}

// The body of a window test's main: the program's own platform is a real display (Xvfb), not
// the offscreen one.
inline int runProgramWindowTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quendrel"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}

}  // namespace quendrel
