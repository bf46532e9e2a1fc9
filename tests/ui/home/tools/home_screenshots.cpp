// Renders the home shell narrow (620 x 860) and wide (1000 x 700), light and
// dark, with the drawer open and in a right-to-left locale, the Send and
// Devices tabs with files selected and devices found, and the Inbox tab as a
// list and as a grid with an upload running and files received, into PNG
// files: `home_screenshots <folder>`.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/platform/cross_file_converters.h"
#include "core/state/favorites_notifier.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/selected_files_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "i18n/locale_settings.h"
#include "support/event_loop.h"
#include "support/home_harness.h"
#include "support/screenshot_tool.h"

using namespace quendrel;

namespace {

// A few files to send, one of them a picture with a preview.
QList<QString> sampleFiles(const QTemporaryDir& dir) {
    // QImage leaves its pixels uninitialised, but the fill below covers the whole rectangle, so
    // none of them reaches the saved file.
    QImage picture(1200, 800, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 1200, 800);
    sky.setColorAt(0, QColor(0x2b, 0x6c, 0xb0));
    sky.setColorAt(1, QColor(0xf6, 0xad, 0x55));
    painter.fillRect(picture.rect(), sky);
    // The painter would otherwise stay active on the picture until the function returns, which is
    // after the save. Ending it here finishes the drawing first.
    painter.end();
    const QString photo = dir.filePath(QStringLiteral("harbour.jpg"));
    picture.save(photo);
    QList<QString> paths{photo};
    // Just the names and sizes count for these two: the content is filler, 2,400 and 3,400,000
    // bytes of the letter x.
    for (const auto& [name, size] :
         {std::pair{"notes.txt", 2400}, std::pair{"slides.pdf", 3'400'000}}) {
        // The file closes at the end of each round, when this object goes. Its bytes are therefore
        // flushed before the caller reads the sizes from disk.
        QFile file(dir.filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(size, 'x'));
        // fileName() gives back the full path passed to the constructor, not the bare name, so
        // this entry has the same form as the photo's path.
        paths << file.fileName();
    }
    // The order is photo, notes, slides, and addFiles receives the paths in that order.
    return paths;
}

// Files selected, devices found nearby, two of them paired.
void populate(StateContainer& container, const QTemporaryDir& dir) {
    // Spelling out the std::function type fixes the signature, a CrossFile from a QString. It has
    // to agree with the QString given to addFiles as its template argument.
    std::function<CrossFile(QString)> converter = &CrossFileConverters::convertFile;
    // Adding files is asynchronous. Waiting here means the selection is complete before the caller
    // switches to the tab that shows it.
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
    // Every row is registered as a nearby device, and the paired rows become favourites as well,
    // so the pictures show both kinds side by side.
    for (const auto& d : devices) {
        const Device device{.ip = QLatin1String(d.ip),
                            .port = 49284,
                            .fingerprint = QStringLiteral("fp-") + QLatin1String(d.ip),
                            .alias = QString::fromUtf8(d.alias),
                            .deviceModel = QString::fromUtf8(d.model),
                            .deviceType = d.type};
        container.nearbyDevicesProvider().registerDevice(device);
        if (!d.paired) continue;
        // The favourite repeats the fingerprint, address and port of the nearby device, so that
        // both records describe one device. A changed value has to change in both. The waiting
        // keeps the favourites complete before anything is drawn.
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

// A picture of `size` with a diagonal gradient between two colours.
void savePicture(const QString& path, QSize size, QColor from, QColor to) {
    // The format has no alpha channel and starts uninitialised; the gradient fill covers all of
    // it.
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    // The gradient line runs from the top left corner to the bottom right one, so `from` is pure
    // only at the first and `to` only at the second.
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(picture.rect(), gradient);
    painter.end();
    // With no format given, Qt picks one from the file's suffix, so the same call writes a JPEG
    // for a .jpg name and a PNG for a .png name.
    picture.save(path);
}

// Files received from a paired laptop (shown under its edited name), from a phone that is not
// paired and from this device itself, the newest few unread, and the laptop uploading more.
void populateInbox(StateContainer& container) {
    // The fingerprint "fp-laptop" ties three things together: this favourite, the laptop's history
    // entries and the sender of the upload session below. The entries and the session carry the
    // plain alias "Laptop", so the edited name can come from this favourite alone.
    blockingWait(container.favoritesProvider().dispatch(AddFavoriteAction{FavoriteDevice{
        .id = QStringLiteral("id-laptop"),
        .fingerprint = QStringLiteral("fp-laptop"),
        .ip = QStringLiteral("192.168.1.20"),
        .port = 49284,
        .alias = QStringLiteral("Laptop"),
        .deviceType = DeviceType::windows,
        .deviceModel = QStringLiteral("ThinkPad"),
        .pairId = QStringLiteral("pair-laptop"),
        .editedAlias = QStringLiteral("Work laptop"),
    }}));

    const QDir folder(container.settingsProvider().value().uploadPath);
    // Making the path "." creates the receive folder itself if it is missing. Without the folder
    // the pictures could not be saved, and their sizes would be read as 0.
    folder.mkpath(QStringLiteral("."));
    enum class From { laptop, phone, self };
    // Rows with a picture give 0 as their size, because the loop replaces it with the size of the
    // file it has just written. The names must stay distinct, as the read marks are set by name.
    const struct {
        const char* name;
        FileType type;
        qint64 size;
        From from;
        bool unread;
        // A real picture is written for these, so that its thumbnail shows.
        std::optional<std::pair<QColor, QColor>> picture = std::nullopt;
    } received[] = {
        // Oldest first: each new entry goes on top.
        {"meeting-notes.txt", FileType::text, 2'400, From::self, false},
        {"IMG_2041.jpg", FileType::image, 0, From::phone, false,
         std::pair{QColor(0x1d, 0x4e, 0x89), QColor(0x7e, 0xc8, 0xe3)}},
        {"quarterly-report.pdf", FileType::pdf, 1'850'000, From::laptop, false},
        {"voice-memo.m4a", FileType::audio, 3'200'000, From::phone, false},
        {"screenshot-2024-05-02.png", FileType::image, 0, From::self, false,
         std::pair{QColor(0x2f, 0x85, 0x5a), QColor(0xf6, 0xe0, 0x5e)}},
        {"project-backup.zip", FileType::other, 48'300'000, From::laptop, false},
        {"birthday-party.mp4", FileType::video, 126'000'000, From::phone, false},
        {"invoice-2024-03.pdf", FileType::pdf, 212'000, From::laptop, true},
        {"boarding-pass.pdf", FileType::pdf, 94'000, From::phone, true},
        {"app-release.apk", FileType::apk, 24'600'000, From::self, false},
        {"harbour-sunset.jpg", FileType::image, 0, From::laptop, true,
         std::pair{QColor(0x2b, 0x6c, 0xb0), QColor(0xf6, 0xad, 0x55)}},
        {"budget-2024.xlsx", FileType::other, 58'000, From::laptop, true},
    };
    // Gathers the names of the rows that are not unread, eight of the twelve, to be marked in one
    // call after every entry exists.
    QStringList read;
    for (const auto& r : received) {
        const QString name = QLatin1String(r.name);
        qint64 size = r.size;
        if (r.picture) {
            const QString path = folder.filePath(name);
            savePicture(path, {1200, 800}, r.picture->first, r.picture->second);
            // The compressed size is known only after saving, so it is taken from the file on
            // disk.
            size = QFileInfo(path).size();
        }
        // Both stay empty for files from this device itself, and that absence is what sets those
        // entries apart from the laptop's and the phone's.
        std::optional<QString> fingerprint;
        std::optional<QString> alias;
        if (r.from == From::laptop) {
            fingerprint = QStringLiteral("fp-laptop");
            alias = QStringLiteral("Laptop");
        } else if (r.from == From::phone) {
            fingerprint = QStringLiteral("fp-phone");
            alias = QStringLiteral("Anna's Phone");
        }
        // Each entry is waited for before the next is added, which keeps the history in the order
        // of the table. Added together, they could land in another order.
        blockingWait(
            container.receiveHistoryProvider().addEntry(alias, name, size, r.type, fingerprint));
        if (!r.unread) read << name;
    }
    // The lambda holds its own copy of the name list, so it does not depend on how long the local
    // list lives.
    blockingWait(container.receiveHistoryProvider().markAsRead(
        [read](const HistoryEntry& e) { return read.contains(e.fileName); }));

    // Three photos of 4 MB: the first in, the second a fifth of the way: 40 % of the bytes.
    ReceiveSessionState session{
        .sessionId = QStringLiteral("session"),
        .status = SessionStatus::sending,
        .sender = Device{.ip = QStringLiteral("192.168.1.20"),
                         .port = 49284,
                         .fingerprint = QStringLiteral("fp-laptop"),
                         .alias = QStringLiteral("Laptop"),
                         .deviceModel = QStringLiteral("ThinkPad"),
                         .deviceType = DeviceType::windows},
    };
    // By bytes that is 4 MB plus a fifth of 4 MB, so 4.8 MB of 12 MB, or 40 %. Changing a size or
    // a progress value changes the share shown.
    const struct {
        const char* id;
        const char* name;
        FileStatus status;
        double progress;
    } uploads[] = {
        {"f1", "DSC_0191.jpg", FileStatus::finished, 1},
        {"f2", "DSC_0192.jpg", FileStatus::sending, 0.2},
        {"f3", "DSC_0193.jpg", FileStatus::queue, 0},
    };
    for (const auto& u : uploads) {
        // The map key repeats the file's own id. The progress calls below and the failed upload in
        // main look files up by these same ids.
        session.files.insert(QLatin1String(u.id),
                             ReceivingFile{.file = FileDto{.id = QLatin1String(u.id),
                                                           .fileName = QLatin1String(u.name),
                                                           .size = 4'000'000,
                                                           .fileType = FileType::image},
                                           .status = u.status,
                                           .desiredName = QLatin1String(u.name)});
    }
    // Replaces whatever server state there was with a running server that holds this session. The
    // session goes in as a copy, so its files have to be complete by now; later changes to the
    // local one would not show.
    container.serverProvider().setState([&](const std::optional<ServerState>&) {
        return std::optional<ServerState>(ServerState{.port = 53317, .session = session});
    });
    // Progress lives in a notifier of its own, apart from the file's status, and is keyed by
    // session id and file id together.
    for (const auto& u : uploads) {
        container.progressProvider().setProgress(session.sessionId, QLatin1String(u.id),
                                                 u.progress);
    }
}

}  // namespace

// Takes the pictures one after another, each with a harness of its own. Locale and layout
// direction belong to the whole application and outlast a harness, so every round sets them again,
// also for plain English shots.
int main(int argc, char** argv) {
    // Switched on before the application and the harnesses exist, so that the standard paths asked
    // for later are Qt's test locations and not the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // The target folder is optional; without an argument the pictures go to the current folder.
    // Arguments arrive in the local 8-bit encoding, hence the conversion.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    struct Shot {
        // Also the file name: "home-wide-dark" is written to home-wide-dark.png. Two shots with
        // one name would overwrite each other.
        const char* name;
        QSize size;
        bool dark;
        bool drawer = false;
        AppLocale locale = AppLocale::en;
        // With files and devices, on this tab.
        std::optional<HomeTab> tab = std::nullopt;
        // The Inbox with files received, as a grid or a list, and a few files selected.
        bool grid = false;
        // Read only for shots of the Inbox tab, like `grid` and `failed`; on other shots these
        // three have no effect.
        bool selecting = false;
        // The upload ends with two of its files failed, and its card stays to say so.
        bool failed = false;
        // A toast on screen with this text.
        const char* toast = nullptr;
        // The first Tab pressed: the keyboard focus and its ring on the page's main action.
        bool tabbed = false;
    };
    // The rows are filled by position, so a new field belongs at the end of Shot, where the
    // existing rows keep its default. In "inbox-grid-selection-narrow-dark" the last two values
    // are `grid` and `selecting`.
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
        {"inbox-list-narrow-light", {620, 860}, false, false, AppLocale::en, HomeTab::inbox},
        {"inbox-list-narrow-dark", {620, 860}, true, false, AppLocale::en, HomeTab::inbox},
        {"inbox-list-wide-light", {1000, 700}, false, false, AppLocale::en, HomeTab::inbox},
        {"inbox-list-wide-dark", {1000, 700}, true, false, AppLocale::en, HomeTab::inbox},
        {"inbox-grid-narrow-light", {620, 860}, false, false, AppLocale::en, HomeTab::inbox, true},
        {"inbox-grid-narrow-dark", {620, 860}, true, false, AppLocale::en, HomeTab::inbox, true},
        {"inbox-grid-wide-light", {1000, 700}, false, false, AppLocale::en, HomeTab::inbox, true},
        {"inbox-grid-wide-dark", {1000, 700}, true, false, AppLocale::en, HomeTab::inbox, true},
        {"inbox-selection-narrow-light",
         {620, 860},
         false,
         false,
         AppLocale::en,
         HomeTab::inbox,
         false,
         true},
        {"inbox-selection-narrow-dark",
         {620, 860},
         true,
         false,
         AppLocale::en,
         HomeTab::inbox,
         false,
         true},
        {"inbox-grid-selection-narrow-light",
         {620, 860},
         false,
         false,
         AppLocale::en,
         HomeTab::inbox,
         true,
         true},
        {"inbox-grid-selection-narrow-dark",
         {620, 860},
         true,
         false,
         AppLocale::en,
         HomeTab::inbox,
         true,
         true},
        {"send-400-light", {400, 860}, false, false, AppLocale::en, HomeTab::send},
        {"inbox-failed-narrow-light",
         {620, 860},
         false,
         false,
         AppLocale::en,
         HomeTab::inbox,
         false,
         false,
         true},
        {"inbox-failed-narrow-dark",
         {620, 860},
         true,
         false,
         AppLocale::en,
         HomeTab::inbox,
         false,
         false,
         true},
        {"locale-ar-inbox", {620, 860}, false, false, AppLocale::ar, HomeTab::inbox},
        {"locale-ar-devices", {620, 860}, false, false, AppLocale::ar, HomeTab::devices},
        {"inbox-400x500-light", {400, 500}, false, false, AppLocale::en, HomeTab::inbox},
        {"locale-ar-toast",
         {620, 860},
         false,
         false,
         AppLocale::ar,
         HomeTab::devices,
         false,
         false,
         false,
         "Kitchen-PC: \u062a\u0645 \u0631\u0641\u0639 3 \u0645\u0644\u0641\u0627\u062a"},
        {"devices-narrow-light-toast",
         {620, 860},
         false,
         false,
         AppLocale::en,
         HomeTab::devices,
         false,
         false,
         false,
         "Kitchen-PC: Uploaded 3 files"},
        {"send-wide-light-focus",
         {1000, 700},
         false,
         false,
         AppLocale::en,
         std::nullopt,
         false,
         false,
         false,
         nullptr,
         true},
    };
    // Declared outside the loop, so the sample files outlive each harness that refers to them.
    // Every shot that calls populate writes the same three files here again.
    const QTemporaryDir files;
    int failures = 0;
    for (const Shot& shot : shots) {
        // The locale and the direction are in force before the harness builds its window, so the
        // screens are made with them from the start.
        applyLocale(shot.locale);
        // As the toolkit's own catalogue turns it in the program.
        QGuiApplication::setLayoutDirection(shot.locale == AppLocale::ar ? Qt::RightToLeft
                                                                         : Qt::LeftToRight);
        testing::HomeHarness harness(shot.size, shot.dark);
        if (shot.tab == HomeTab::inbox) {
            // Stored before the tab is opened, so that the Inbox comes up in the wanted layout
            // right away.
            blockingWait(
                harness.fx.container->settingsProvider().set(setting::gridView, shot.grid));
            populateInbox(*harness.fx.container);
            if (shot.failed) {
                ServerNotifier& server = harness.fx.container->serverProvider();
                // Works on a copy of the present state, so the port, the sender and the finished
                // file f1 stay as populateInbox set them. There must be a session by now, since it
                // is changed without a check.
                server.setState([](const std::optional<ServerState>& now) {
                    std::optional<ServerState> next = now;
                    next->session->status = SessionStatus::finishedWithErrors;
                    // These ids must be among those populateInbox inserts, because the pointer
                    // that find gives is used directly.
                    for (const char* id : {"f2", "f3"}) {
                        ReceivingFile* file = next->session->files.find(QLatin1String(id));
                        file->status = FileStatus::failed;
                        file->failure = ReceiveFailure::senderStopped;
                    }
                    return next;
                });
                // Comes after the status and the failures are in place, so the session being
                // closed is already one that ended with errors.
                server.closeReceiveSession();
            }
            harness.home.changeTab(int(*shot.tab));
            if (shot.selecting) {
                // Gives the event loop 200 ms to build the list, so that the entries exist when
                // they are pressed.
                quendrel::testing::spin(200);
                // The long press begins the selection with entry 1, and the two toggles add 2 and
                // 4. Entry 3 stays out, so the picture has an unselected row between selected
                // ones.
                harness.inbox.longPressEntry(1);
                harness.inbox.toggleEntrySelection(2);
                harness.inbox.toggleEntrySelection(4);
            }
        } else if (shot.tab) {
            // Shots without a tab skip this and show the shell with nothing selected and no device
            // found.
            populate(*harness.fx.container, files);
            harness.home.changeTab(int(*shot.tab));
        }
        if (shot.drawer && harness.window) {
            // The drawer is known here only as a QObject, so its `open` method is called by name
            // through the meta-object system.
            if (QObject* drawer = harness.object("drawer"))
                QMetaObject::invokeMethod(drawer, "open");
        }
        // Shown after the tab change, so the message appears over the tab the shot asks for.
        if (shot.toast) harness.tabDialogs.showInfoSnackBar(QString::fromUtf8(shot.toast));
        if (shot.tabbed) {
            harness.activate();
            quendrel::testing::spin(200);
            QTest::keyClick(harness.window, Qt::Key_Tab);
            // A window the display did not make active takes no keys; the focus is then put
            // where the Tab would have put it.
            QQuickItem* surface = harness.item("addSurface");
            // The reason matters as much as the focus: TabFocusReason marks it as coming from the
            // keyboard, which is what a focus ring is drawn for. Nothing is done if the real key
            // press already got there.
            if (surface && harness.window->activeFocusItem() != surface)
                surface->forceActiveFocus(Qt::TabFocusReason);
        }
        // Shots with a tab or a toast have more to load and animate, so they get 1200 ms before
        // the picture; the bare shell and its drawer get 400 ms.
        quendrel::testing::spin(shot.tab || shot.toast ? 1200 : 400);
        const QString path =
            QDir(folder).filePath(QLatin1String(shot.name) + QStringLiteral(".png"));
        // A picture that cannot be saved is counted and the loop goes on, so one bad shot does not
        // cost the rest.
        if (!quendrel::testing::saveWindowPicture(harness.window, path)) ++failures;
    }
    applyLocale(AppLocale::en);
    // The exit code is 1 however many pictures failed, so a script needs to test only for zero.
    return failures == 0 ? 0 : 1;
}
