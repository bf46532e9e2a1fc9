/*
 * Checks how the send tab sorts and hides devices, how files enter and leave the selection, how
 * paths become CrossFile values, and what a cache clean-up deletes. Where plain lists are enough,
 * the tests call the function under test directly; change signals, a send and the selection need
 * the container of a ContainerFixture. Tasks are run to their end with blockingWait, while
 * clearing that nobody hands back as a task is waited for with spin.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/platform/clear_cache_action.h"
#include "core/platform/cross_file_converters.h"
#include "core/state/favorites_notifier.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/selected_files_notifier.h"
#include "core/state/send_tab_vm.h"
#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "support/state_fixture.h"

namespace quendrel {
namespace {

using testing::ContainerFixture;
using testing::spin;

// The fingerprint is built from the name just as paired() does it, so device("A", ...) and
// paired("A") share "fp-A".
Device device(const QString& name, const QString& ip, DeviceType type = DeviceType::android) {
    return Device{
        .ip = ip, .port = 49284, .fingerprint = "fp-" + name, .alias = name, .deviceType = type};
}

// Address and port are values that no device() has, so a pairing cannot be recognised by where the
// device is.
FavoriteDevice paired(const QString& name, bool hide = false) {
    return FavoriteDevice{.id = name,
                          .fingerprint = "fp-" + name,
                          .ip = "x",
                          .port = 1,
                          .alias = name,
                          .deviceType = DeviceType::android,
                          .hideDevice = hide};
}

// Reduces devices to their aliases in order, so one comparison checks both content and sequence.
QStringList names(const QList<Device>& devices) {
    QStringList out;
    for (const auto& d : devices) out << d.alias;
    return out;
}

// Devices are keyed by ip, so each one in a test needs an address of its own.
NearbyDevicesState nearbyOf(std::initializer_list<Device> devices) {
    NearbyDevicesState state;
    for (const Device& d : devices) state.devices.insert(d.ip, d);
    return state;
}

TEST(SendTabVm, PairedDevicesLeadInTheUsersOrder) {
    // By address the order is X, B, A, Y, while the user's list says A, B. The paired two must
    // come out in the user's order, and X and Y follow in address order.
    const auto nearby =
        nearbyOf({device("X", "1"), device("B", "2"), device("A", "3"), device("Y", "4")});
    const auto vm = buildSendTabVm({}, nearby, {paired("A"), paired("B")}, SendTabSettings{});
    EXPECT_EQ(names(vm.visibleDevices), QStringList({"A", "B", "X", "Y"}));
    EXPECT_TRUE(vm.hiddenDevices.isEmpty());
}

TEST(SendTabVm, HidingRules) {
    // U and V are unpaired, H is paired but hidden by its own flag, and W is the only one that is
    // not an android device.
    const auto nearby = nearbyOf({device("U", "1"), device("P", "2"), device("H", "3"),
                                  device("W", "4", DeviceType::windows), device("V", "5")});
    const QList<FavoriteDevice> favorites = {paired("P"), paired("H", true), paired("W")};
    // hideTypes is a bit mask: bit n stands for the device type whose integer value is n.
    struct Case {
        bool hideUnpaired;
        int hideTypes;
        QStringList visible;
        QStringList hidden;
    };
    // In both lists paired devices go before unpaired ones: in the second row H leads U and V
    // among the hidden, although U has the lowest address.
    const Case cases[] = {
        {false, 0, {"P", "W", "U", "V"}, {"H"}},
        {true, 0, {"P", "W"}, {"H", "U", "V"}},
        // A hidden type hides a paired device even when it is not hidden itself.
        {false, 1 << int(DeviceType::windows), {"P", "U", "V"}, {"H", "W"}},
    };
    for (const auto& c : cases) {
        const auto vm = buildSendTabVm({}, nearby, favorites,
                                       SendTabSettings{true, c.hideUnpaired, c.hideTypes});
        EXPECT_EQ(names(vm.visibleDevices), c.visible) << c.hideUnpaired << " " << c.hideTypes;
        EXPECT_EQ(names(vm.hiddenDevices), c.hidden) << c.hideUnpaired << " " << c.hideTypes;
    }
    // 9 is 1 + 8, so bits 0 and 3 are set.
    EXPECT_EQ(deviceTypesOfBits(9), QList<DeviceType>({DeviceType::android, DeviceType::windows}));
}

TEST(SendTabVm, RecomputesOnlyForTheSettingsItShows) {
    ContainerFixture fx;
    auto& vm = fx.container->sendTabVmProvider();
    int changes = 0;
    QObject::connect(&vm, &HolderBase::changed, [&] { ++changes; });
    // The tab does not show the theme, so this change must not reach its listeners; the previews
    // setting below is part of its value and must, exactly once.
    blockingWait(fx.container->settingsProvider().set(setting::themeMode, ThemeMode::dark));
    EXPECT_EQ(changes, 0);
    blockingWait(fx.container->settingsProvider().set(setting::filePreviews, false));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(vm.value().filePreviews);

    // The device is found first and paired afterwards under the same fingerprint, so it is one
    // visible entry and not two.
    fx.container->nearbyDevicesProvider().registerDevice(device("A", "10.0.0.3"));
    blockingWait(fx.container->favoritesProvider().dispatch(AddFavoriteAction{paired("A")}));
    ASSERT_EQ(vm.value().visibleDevices.size(), 1);
    // Sending goes through the callback the value itself carries. The fixture's sessions record
    // the target and the favorite that was passed along.
    blockingWait(vm.value().onSend(vm.value().visibleDevices[0]));
    ASSERT_EQ(fx.sessions().sentTo.size(), 1);
    EXPECT_EQ(fx.sessions().lastFavorite->id, "A");
}

// GoogleTest builds a new object for each test, so each starts with its own container and
// selection.
class SelectionTest : public ::testing::Test {
protected:
    // Keeps the path, which is what a later batch is compared by.
    static CrossFile convert(QString path) {
        return CrossFile{.name = fileNameFromPath(path), .size = 1, .path = path};
    }
    static CrossFile inMemory(QString name) {
        return CrossFile{.name = name, .size = 1, .bytes = QByteArray("x")};
    }
    // Returns once the whole batch is taken in. An exception from the converter comes out here,
    // which the failing-converter test relies on.
    void add(QList<QString> items, std::function<CrossFile(QString)> c = convert) {
        blockingWait(selection().addFiles<QString>(items, c));
    }
    SelectedFilesNotifier& selection() { return fx.container->selectedFilesProvider(); }
    ContainerFixture fx;
};

TEST_F(SelectionTest, DuplicatesByPathAcrossBatchesOnly) {
    add({"/a/x.png", "/a/x.png"});
    EXPECT_EQ(selection().value().size(), 2);  // one batch is not compared with itself
    // x.png is selected already, so only y.png is added: 2 + 1 = 3.
    add({"/a/x.png", "/a/y.png"});
    ASSERT_EQ(selection().value().size(), 3);
    EXPECT_EQ(selection().value()[2].name, "y.png");
    // Files held in memory have no path and are never duplicates of each other.
    add({"note.txt", "note.txt"}, inMemory);
    // Nothing is dropped: 3 files with paths, 2 from the batch before and 1 from this one make 6.
    add({"note.txt"}, inMemory);
    EXPECT_EQ(selection().value().size(), 6);
}

// A batch that takes long to take in lets the event loop run before it ends (a window keeps
// drawing meanwhile), and still adds its files once, in order, after the selection it found.
TEST_F(SelectionTest, ALongBatchLetsTheEventLoopRunMeanwhile) {
    add({"/a/0.bin"});
    const int count = 12;
    int converted = 0;
    // Holds how many files were converted when the timer fired, and stays empty if it never did.
    std::optional<int> loopRanAt;
    // The timer's context object. It is declared after the variables the callback writes to, so it
    // goes before them and the callback cannot run once they are gone.
    QObject scope;
    // A zero timer fires as soon as the event loop gets a turn, so the number it notes tells how
    // far the batch was by then.
    QTimer::singleShot(0, &scope, [&] { loopRanAt = converted; });
    auto slow = [&converted](QString path) {
        // Longer than the loop may wait, however loaded the machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        ++converted;
        return CrossFile{.name = fileNameFromPath(path), .size = 1, .path = path};
    };
    QList<QString> paths;
    for (int i = 0; i < count; ++i) paths << QStringLiteral("/a/%1.bin").arg(i);
    add(paths, slow);
    ASSERT_TRUE(loopRanAt.has_value());
    // A batch that held the loop until its end would have let the timer see all 12.
    EXPECT_LT(*loopRanAt, count);
    ASSERT_EQ(selection().value().size(), count);  // "/a/0.bin" was selected already
    // Index 0 is the file selected beforehand; the batch adds 1.bin to 11.bin behind it, which
    // makes 12 in all.
    for (int i = 1; i < count; ++i) {
        EXPECT_EQ(selection().value()[i].name, QStringLiteral("%1.bin").arg(i));
    }
}

TEST_F(SelectionTest, AFailingConverterAddsNothingOfItsBatch) {
    add({"/a/x.png"});
    // The good path stands before the bad one, so a selection filled file by file would be left
    // with "/ok.png".
    auto failing = [](QString path) {
        if (path.contains("bad")) throw std::runtime_error("Cannot read " + path.toStdString());
        return CrossFile{.name = path, .path = path};
    };
    EXPECT_THROW(add({"/ok.png", "/bad.png"}, failing), std::runtime_error);
    EXPECT_EQ(selection().value().size(), 1);
}

TEST_F(SelectionTest, EmptyingTheSelectionClearsTheCaches) {
    add({"/a/x.png", "/a/y.png"});
    selection().removeAt(0);
    // One file is still selected. The wait gives a clearing started by mistake the time to show
    // up.
    spin(200);
    EXPECT_EQ(fx.imageCache.clears, 0);
    selection().removeAt(0);
    // The clearing ends some time after removeAt() returns, so it is polled for: at most 50
    // rounds, left as soon as the count moves.
    for (int i = 0; i < 50 && fx.imageCache.clears == 0; ++i) spin(20);
    EXPECT_EQ(fx.imageCache.clears, 1);
    EXPECT_TRUE(selection().value().isEmpty());
    selection().clearSelection();  // already empty: still a clearing
    for (int i = 0; i < 50 && fx.imageCache.clears == 1; ++i) spin(20);
    EXPECT_EQ(fx.imageCache.clears, 2);
}

TEST(CrossFileConverters, NamesKindsAndSizes) {
    // A backslash separates segments on every platform, since the path may come from another one.
    EXPECT_EQ(fileNameFromPath("C:\\Users\\me\\photo.JPG"), "photo.JPG");
    EXPECT_EQ(fileNameFromPath("photo.jpg"), "photo.jpg");
    // A path that ends in a separator has an empty last segment.
    EXPECT_EQ(fileNameFromPath("/home/me/"), "");

    QTemporaryDir dir;
    const QString path = dir.filePath("clip.mp4");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1234, 'v'));
    // Closing flushes the buffered bytes; the size read below would otherwise be too small.
    f.close();

    // Only the path is given; name, type and size are worked out from it.
    const CrossFile shared = CrossFileConverters::convertSharedAttachment({path});
    EXPECT_EQ(shared.name, "clip.mp4");
    EXPECT_EQ(shared.fileType, FileType::video);
    EXPECT_EQ(shared.size, 1234);
    EXPECT_EQ(shared.path, path);
    // A dropped file is named by its last segment, whichever separator its path uses.
    EXPECT_EQ(CrossFileConverters::convertDroppedFile(path).name, "clip.mp4");
    const QString windowsStyle = QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
    EXPECT_EQ(fileNameFromPath(windowsStyle), "clip.mp4");
    // The kind decides the type here, not the file's ending: Kind::other gives an image although
    // the path ends in .mp4.
    const CrossFile asset =
        CrossFileConverters::convertAsset({"Holiday", GalleryAsset::Kind::other, path});
    EXPECT_EQ(asset.fileType, FileType::image);
    EXPECT_THROW(CrossFileConverters::convertFile(dir.filePath("missing")), std::runtime_error);
    EXPECT_THROW(CrossFileConverters::convertAsset({"x", GalleryAsset::Kind::video, ""}),
                 std::runtime_error);
}

TEST(ClearCacheAction, AppGroupKeepsHiddenFilesAndFolders) {
    QTemporaryDir dir;
    // The folder has to exist first, as opening a file for writing does not create its parents.
    QDir(dir.path()).mkdir("sub");
    for (const char* name : {"a.jpg", ".hidden", "sub/inner.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ClearCacheAction::Report report;
    ClearCacheAction::deleteAppGroupFiles(dir.path(), report);
    EXPECT_FALSE(QFile::exists(dir.filePath("a.jpg")));
    EXPECT_TRUE(QFile::exists(dir.filePath(".hidden")));
    EXPECT_TRUE(QFile::exists(dir.filePath("sub/inner.txt")));
    // One entry only: what is kept is not reported either.
    EXPECT_EQ(report.infos, QStringList{"Deleting " + dir.filePath("a.jpg")});
    EXPECT_THROW(ClearCacheAction::deleteAppGroupFiles(dir.filePath("none"), report),
                 std::runtime_error);
}

TEST(ClearCacheAction, OnADesktopTheUnavailableCleanUpsGiveOneWarning) {
    Gallery gallery;
    QTemporaryDir temp;
    QFile f(temp.filePath("left-behind.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const auto report = ClearCacheAction::clearCache(gallery, temp.path());
    ASSERT_EQ(report.warnings.size(), 1);
    EXPECT_TRUE(report.warnings[0].startsWith("Failed to clear cache: "));
    EXPECT_TRUE(QFile::exists(temp.filePath("left-behind.jpg")));  // temp files: phones only

    // The same call on the same folder, now as a phone, does remove the file.
    overridePlatform(Platform::android);
    ClearCacheAction::clearCache(gallery, temp.path());
    // The override outlives this test, so it is taken back before anything else is checked.
    overridePlatform(std::nullopt);
    EXPECT_FALSE(QFile::exists(temp.filePath("left-behind.jpg")));
}

// A gallery whose clean-up takes a while on the worker.
struct SlowGallery : Gallery {
    // Atomic because the worker writes it while the test's thread reads it.
    std::atomic<bool> cleared = false;
    void clearFileCache() override {
        // The flag is set after the sleep, so true means the clean-up has ended and not merely
        // begun. The sleep leaves time for a detach or a reset to come in between.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cleared = true;
    }
};

TEST(ClearCacheAction, EmptiesTheImageCacheOnlyWhileItsOwnerIsThere) {
    for (const bool detached : {false, true}) {
        SlowGallery gallery;
        testing::CountingImageCache cache;
        auto action = std::make_shared<ClearCacheAction>(gallery, cache);
        auto running = action->run();
        if (detached) {
            action->detach();
            // The worker is done with the gallery once detach() returns.
            EXPECT_TRUE(gallery.cleared);
        }
        // Also after a detach the task is run to its end, so a late clearing of the cache would be
        // counted.
        blockingWait(std::move(running));
        EXPECT_TRUE(gallery.cleared);
        EXPECT_EQ(cache.clears, detached ? 0 : 1) << detached;
    }
}

TEST(ClearCacheAction, AContainerGoneMidClearingWaitsForItAndTouchesNothingAfter) {
    // Declared before the fixture, so it outlives the container whose worker uses it.
    SlowGallery gallery;
    ContainerFixture fx{&gallery};
    fx.container->clearCache();
    // Destroying the container has to wait for the worker; the flag is therefore checked at once,
    // without a wait.
    fx.container.reset();
    EXPECT_TRUE(gallery.cleared);
    // Gives anything still queued for the image cache a chance to run before the count is read.
    spin(100);
    EXPECT_EQ(fx.imageCache.clears, 0);
}

}  // namespace
}  // namespace quendrel
