// Renders the home shell narrow (620 x 860) and wide (1000 x 700), light and
// dark, with the drawer open and in a right-to-left locale, and the Send and
// Devices tabs with files selected and devices found, into PNG files:
// `home_screenshots <folder>`.

#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "locale_settings.h"
#include "platform/cross_file_converters.h"
#include "state/favorites_notifier.h"
#include "state/nearby_devices_notifier.h"
#include "state/selected_files_notifier.h"
#include "support/event_loop.h"
#include "ui/shell/home_harness.h"
#include "util/blocking_wait.h"

using namespace quendrel;

namespace {

// A few files to send, one of them a picture with a preview.
QList<QString> sampleFiles(const QTemporaryDir& dir) {
    // The pixels start uninitialised; the gradient fill below covers the full 1200 x 800
    // rectangle, so none of that shows.
    QImage picture(1200, 800, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 1200, 800);
    sky.setColorAt(0, QColor(0x2b, 0x6c, 0xb0));
    sky.setColorAt(1, QColor(0xf6, 0xad, 0x55));
    painter.fillRect(picture.rect(), sky);
    // Painting has to end before the image is saved, while the painter still exists in this scope.
    painter.end();
    const QString photo = dir.filePath(QStringLiteral("harbour.jpg"));
    // The format follows from the .jpg suffix of the path.
    picture.save(photo);
    QList<QString> paths{photo};
    for (const auto& [name, size] :
         {std::pair{"notes.txt", 2400}, std::pair{"slides.pdf", 3'400'000}}) {
        QFile file(dir.filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
        // Filler of the given length, so slides.pdf has a size of 3,400,000 bytes but is not a
        // readable PDF. The QFile closes at the end of each round, which flushes the data before
        // the path is used.
        file.write(QByteArray(size, 'x'));
        paths << file.fileName();
    }
    return paths;
}

// Files selected, devices found nearby, two of them paired.
void populate(StateContainer& container, const QTemporaryDir& dir) {
    // Kept in a named variable so that it outlives the conversion, which blockingWait runs to its
    // end on the next line.
    std::function<QCoro::Task<CrossFile>(QString)> converter = &CrossFileConverters::convertFile;
    blockingWait(container.selectedFilesProvider().addFiles<QString>(sampleFiles(dir), converter));
    const struct {
        const char* ip;
        const char* alias;
        DeviceType type;
        const char* model;
        bool paired;
    } devices[] = {
        {"192.168.1.20", "Living Room PC", DeviceType::windows, "Windows", true},
        {"192.168.1.31", "Anna's Phone", DeviceType::android, "Pixel 8", true},
        {"192.168.1.44", "Studio Mac", DeviceType::mac, "MacBook Pro", false},
        {"192.168.1.52", "Tablet", DeviceType::ios, "iPad", false},
    };
    for (const auto& d : devices) {
        // The fingerprint is derived from the address, which differs in each row, so no two sample
        // devices share one. The favourite below copies the same fingerprint, address and port, so
        // both entries describe one device.
        const Device device{.ip = QLatin1String(d.ip),
                            .port = 49284,
                            .fingerprint = QStringLiteral("fp-") + QLatin1String(d.ip),
                            .alias = QString::fromUtf8(d.alias),
                            .deviceModel = QString::fromUtf8(d.model),
                            .deviceType = d.type};
        container.nearbyDevicesProvider().registerDevice(device);
        // The unpaired devices stop here: all four are registered as nearby, but just the first
        // two also become favourites with a pair id.
        if (!d.paired) continue;
        blockingWait(container.favoritesProvider().dispatch(AddFavoriteAction{FavoriteDevice{
            .id = QStringLiteral("id-") + device.ip,
            .fingerprint = device.fingerprint,
            .ip = device.ip,
            .port = device.port,
            .alias = device.alias,
            .deviceType = device.deviceType,
            .deviceModel = device.deviceModel,
            .pairId = QStringLiteral("pair-") + device.ip,
        }}));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before anything asks for a standard location, so that paths from QStandardPaths point
    // to test folders and not to the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // The folder is not created here; if it does not exist, each save fails and is counted.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // The defaults give a shot with the drawer closed, in English, on the starting tab and with no
    // files or devices, so a row names just what differs.
    struct Shot {
        const char* name;
        QSize size;
        bool dark;
        bool drawer = false;
        AppLocale locale = AppLocale::en;
        // With files and devices, on this tab.
        std::optional<HomeTab> tab = std::nullopt;
    };
    // Each name becomes the file name and must be unique, or a later shot overwrites an earlier
    // one. Rows with a tab are the ones that get sample data; the locale rows pair a narrow home
    // with its drawer open and a wide Send tab.
    const Shot shots[] = {
        {"home-narrow-light", {620, 860}, false},
        {"home-narrow-dark", {620, 860}, true},
        {"home-wide-light", {1000, 700}, false},
        {"home-wide-dark", {1000, 700}, true},
        {"home-narrow-light-drawer", {620, 860}, false, true},
        {"home-narrow-dark-drawer", {620, 860}, true, true},
        {"home-wide-light-arabic", {1000, 700}, false, false, AppLocale::ar},
        {"home-narrow-dark-arabic-drawer", {620, 860}, true, true, AppLocale::ar},
        {"send-narrow-light", {620, 860}, false, false, AppLocale::en, HomeTab::send},
        {"send-narrow-dark", {620, 860}, true, false, AppLocale::en, HomeTab::send},
        {"send-wide-light", {1000, 700}, false, false, AppLocale::en, HomeTab::send},
        {"send-wide-dark", {1000, 700}, true, false, AppLocale::en, HomeTab::send},
        {"devices-narrow-light", {620, 860}, false, false, AppLocale::en, HomeTab::devices},
        {"devices-narrow-dark", {620, 860}, true, false, AppLocale::en, HomeTab::devices},
        {"devices-wide-light", {1000, 700}, false, false, AppLocale::en, HomeTab::devices},
        {"devices-wide-dark", {1000, 700}, true, false, AppLocale::en, HomeTab::devices},
        {"locale-ar-home", {620, 860}, false, true, AppLocale::ar},
        {"locale-ar-send", {1000, 700}, false, false, AppLocale::ar, HomeTab::send},
        {"locale-ja-home", {620, 860}, false, true, AppLocale::ja},
        {"locale-ja-send", {1000, 700}, false, false, AppLocale::ja, HomeTab::send},
        {"locale-ru-home", {620, 860}, false, true, AppLocale::ru},
        {"locale-ru-send", {1000, 700}, false, false, AppLocale::ru, HomeTab::send},
        {"locale-de-home", {620, 860}, false, true, AppLocale::de},
        {"locale-de-send", {1000, 700}, false, false, AppLocale::de, HomeTab::send},
    };
    // Lives outside the loop so that the sample files stay on disk while a harness shows them.
    // Each populated shot writes the same three names again, and the folder is removed when main
    // returns.
    const QTemporaryDir files;
    int failures = 0;
    for (const Shot& shot : shots) {
        // Applied before the harness is built, so the QML loads with the texts and direction of
        // this locale. The setting belongs to the process and not to the harness, so each shot has
        // to set it, English ones included.
        applyLocale(shot.locale);
        // A new harness for each shot keeps selected files, devices and favourites from piling up
        // across pictures.
        testing::HomeHarness harness(shot.size, shot.dark);
        if (shot.tab) {
            populate(*harness.fx.container, files);
            // The enum value doubles as the tab index that changeTab takes.
            harness.home.changeTab(int(*shot.tab));
        }
        if (shot.drawer && harness.window) {
            if (QObject* drawer = harness.object("drawer"))
                QMetaObject::invokeMethod(drawer, "open");
        }
        // Events must run before the grab, or the picture could miss changes still queued. Shots
        // with a tab get three times as long, 1200 against 400, as they also have files and
        // devices to show.
        quendrel::testing::spin(shot.tab ? 1200 : 400);
        const QString path =
            QDir(folder).filePath(QLatin1String(shot.name) + QStringLiteral(".png"));
        // The window is tested first, so a failed load never reaches grabWindow. A failure is
        // reported and counted but does not stop the loop, and the remaining pictures are still
        // made.
        if (!harness.window || !harness.window->grabWindow().save(path)) {
            std::fprintf(stderr, "could not save %s\n", qPrintable(path));
            ++failures;
        }
    }
    applyLocale(AppLocale::en);
    // The exit code says whether anything failed, not how much: one failure and ten both give 1.
    return failures == 0 ? 0 : 1;
}
