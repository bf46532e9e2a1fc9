// Renders the log page (its log and its information tab) and the about page, light and dark,
// and the licences page, into PNG files: `log_screenshots <folder>`. The machine's own details
// are stand-ins, so the pictures show no real host.

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPointer>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>

#include "app/view_model_services.h"
#include "core/state/logs_notifier.h"
#include "core/state/network_state_notifier.h"
#include "core/util/blocking_wait.h"
#include "core/util/detached.h"
#include "support/event_loop.h"
#include "support/home_harness.h"
#include "support/screenshot_tool.h"
#include "ui/settings/log/log_fakes.h"
#include "ui/settings/log_page_view_model.h"

using namespace quendrel;

namespace {

// Failures are counted instead of ending the run, so one missing picture does not cost the others;
// main turns the count into the exit code.
int failures = 0;

void save(testing::HomeHarness& h, const QString& folder, const char* name) {
    // Half a second for transitions and drawing to settle, so the picture does not catch the page
    // in between.
    testing::spin(500);
    const QString path = QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png"));
    if (!testing::saveWindowPicture(h.window, path)) ++failures;
}

QObject* lastView(testing::HomeHarness& h) {
    return h.tabDialogs.host()->property("lastView").value<QObject*>();
}

// Clicks the first visible item of that name. Finding none is reported and counted, and the run
// goes on with whatever is on screen.
void clickNamed(testing::HomeHarness& h, QObject* view, const char* name) {
    auto* content = view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
    for (QQuickItem* item : h.items(name, content)) {
        if (item->isVisible()) {
            h.click(item);
            return;
        }
    }
    std::fprintf(stderr, "no %s to click\n", name);
    ++failures;
}

// Both arguments are held by reference or pointer for as long as the page is shown, so the caller
// has to keep them alive until then.
QCoro::Task<> showLog(QmlDialogService& dialogs, LogPageViewModel* vm) {
    auto showing = dialogs.logPage(vm);
    co_await std::move(showing);
}

void logShots(const QString& folder, bool dark) {
    testing::HomeHarness h(QSize(620, 900), dark);
    // The address is set before the fetch, which is what brings it to the notifier and so to the
    // IP row.
    h.fx.transfer.ips = {QStringLiteral("192.168.1.23")};
    h.fx.container->networkStateProvider().fetch();
    LogsNotifier& logs = h.fx.container->logsProvider();
    for (const char* line : {
             "[Discovery] Listening on 224.0.0.167:53317",
             "[Server] Started on port 53317 (HTTPS)",
             "[Discovery] Announced this device",
             "[Discovery] Found Living Room PC at 192.168.1.20",
             "[Discovery] Found Anna's Phone at 192.168.1.31",
             "[Server] Incoming pairing request from Anna's Phone",
             "[Client] Sent 3 files to Living Room PC (4.2 MB)",
         }) {
        // Logged before the page opens, so the first picture already has the lines.
        logs.addLog(QString::fromUtf8(line));
    }
    // Declared before the view model, which gets the addresses of both fakes, so they are
    // destroyed after it.
    testing::FakeDeviceInformation information;
    information.answer = DeviceInformationFields{
        {QStringLiteral("kernelType"), QStringLiteral("linux")},
        {QStringLiteral("kernelVersion"), QStringLiteral("6.1.0-18-amd64")},
        {QStringLiteral("productType"), QStringLiteral("debian")},
        {QStringLiteral("productVersion"), QStringLiteral("12")},
        {QStringLiteral("currentCpuArchitecture"), QStringLiteral("x86_64")}};
    testing::FakeDisplayService displays;
    displays.answer = QList<DisplayInfo>{testing::sampleDisplay()};
    LogPageViewModel vm(
        logPageServices(*h.fx.container), h.tabDialogs,
        LogPageEnvironment{.deviceInformation = &information,
                           .displays = &displays,
                           .osName = QStringLiteral("Linux"),
                           .osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
                           .localeName = QStringLiteral("en_US"),
                           .executablePath = QStringLiteral("/usr/bin/quendrel")});
    startDetached(&vm, showLog(h.tabDialogs, &vm), QStringLiteral("Shots"), QStringLiteral("log"));
    // The view has to exist and have finished opening; before that the last view may be null.
    testing::waitUntil([&] { return lastView(h) && lastView(h)->property("opened").toBool(); });
    QObject* page = lastView(h);
    save(h, folder, dark ? "log-page-log-dark" : "log-page-log-light");
    clickNamed(h, page, "infoTabButton");
    save(h, folder, dark ? "log-page-info-dark" : "log-page-info-light");
    // The page shows a view model that is a local of this function and is destroyed before the
    // shell. Closing the page and waiting a moment lets it go while the model still exists.
    if (page) QMetaObject::invokeMethod(page, "close");
    testing::spin(300);
}

void aboutShots(const QString& folder, bool dark) {
    testing::HomeHarness h(QSize(620, 1000), dark);
    // Set before the page is opened, so the picture shows this fixed version.
    h.knownVersion = QStringLiteral("0.1.0");
    startDetached(&h.tabDialogs, h.tabDialogs.aboutPage(), QStringLiteral("Shots"),
                  QStringLiteral("about"));
    testing::waitUntil([&] { return lastView(h) && lastView(h)->property("opened").toBool(); });
    QObject* page = lastView(h);
    save(h, folder, dark ? "about-page-dark" : "about-page-light");
    // The licences page is reached through the about page's own button, so it has to be the second
    // picture. The pause in save is all the time it gets to open.
    clickNamed(h, page, "licensesButton");
    save(h, folder, dark ? "licenses-page-dark" : "licenses-page-light");
}

}  // namespace

int main(int argc, char** argv) {
    // Sends the standard paths to test locations, away from the user's own settings and files.
    QStandardPaths::setTestModeEnabled(true);
    // A fixed locale gives the same texts and times on each machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The style has to be chosen before any QML that uses Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QApplication app(argc, argv);
    // Without an argument the pictures go to the current folder. Arguments arrive in the system's
    // encoding, hence fromLocal8Bit.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Each round builds fresh shells and saves four pictures, two from each function, so a full
    // run makes eight.
    for (const bool dark : {false, true}) {
        logShots(folder, dark);
        aboutShots(folder, dark);
    }
    // A script can tell from the exit code that a picture was not saved or a button not found.
    return failures == 0 ? 0 : 1;
}
