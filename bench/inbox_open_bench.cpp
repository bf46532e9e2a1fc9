// Opens the Inbox over a history of 10,000 received files and adds one more, in a real window
// (offscreen), and prints how long each takes until the frame that shows it.

#include <chrono>
#include <cstdio>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include "app/view_model_services.h"
#include "bench_store.h"
#include "core/platform/dialog_service.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/state_container.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "core/util/uuid.h"
#include "i18n/translation_provider.h"
#include "ui/app/app_shell.h"
#include "ui/common/engine_singleton.h"
#include "ui/common/thumbnail_provider.h"
#include "ui/common/ui_texts.h"
#include "ui/inbox/inbox_tab_view_model.h"
#include "ui/theme/theme_controller.h"

#include <QtQml/qqmlextensionplugin.h>
// Measures two waits a user would notice: from building the Inbox's view model to the first frame,
// and from a new file's arrival to the frame after it. A made-up history is written to a throwaway
// store before either clock starts, then a state container, the view model and a small QML window
// are stacked on top of it. Each wait is read twice from one starting point, once when the data
// side is ready and once when a frame has been drawn, so the second figure includes the first.
Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

using namespace quendrel;
using Clock = std::chrono::steady_clock;

namespace {

// Nobody answers: the benchmark asks nothing.
struct SilentDialogs : DialogService {
    // The dialogs below finish at once with no answer, so code that awaits one goes on without
    // holding up the event loop.
    bool navigatorMounted() const override { return true; }
    QCoro::Task<std::optional<bool>> confirm(QString, std::optional<QString>) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<bool>> overwriteFiles(std::optional<QString>) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> textInput(QString, QString) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> pin(QString, bool, bool) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<bool>> singleActionSheet(QString, QString, QString, bool) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<bool>> uploadSummary(QString, int, int, qint64, qint64,
                                                   QString) override {
        co_return std::nullopt;
    }
    QCoro::Task<> pairingRequest(FavoriteDevice) override { co_return; }
    void showInfoSnackBar(QString, std::optional<SnackBarAction>) override {}
    void showErrorSnackBar(QString) override {}
};

// Builds entries that differ in type, sender and unread mark, so the list has variety to show.
// Entry 0 is the newest and each later one is a second older.
HistoryList makeHistory(int count) {
    const QStringList senders{QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3"),
                              QStringLiteral("d4"), QStringLiteral("e5")};
    HistoryList history;
    history.reserve(count);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        // Five senders take turns: entries 0, 5 and 10 are all from a1.
        const QString sender = senders.at(i % senders.size());
        // Every third entry is a PDF and the rest are text: file-0.pdf, file-1.txt, file-2.txt,
        // file-3.pdf. Even ones are unread.
        history.append(Shared<HistoryEntry>(HistoryEntry{
            .id = randomUuid(),
            .fileName = QStringLiteral("file-%1.%2").arg(i).arg(i % 3 ? "txt" : "pdf"),
            .fileType = i % 3 ? FileType::text : FileType::pdf,
            .fileSize = 1000 + i,
            .timestamp = now.addSecs(-i),
            .fingerprint = sender,
            .alias = QStringLiteral("Sender %1").arg(sender),
            .unread = i % 2 == 0,
        }));
    }
    return history;
}

// Runs the event loop until the window has drawn a frame after now.
double msToNextFrame(QQuickWindow* window, Clock::time_point since) {
    QEventLoop loop;
    // Connected before the frame is asked for, so its signal can't be missed.
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    // Asks for a frame even when nothing in the scene has changed; otherwise the loop might have
    // none to wait for.
    window->requestUpdate();
    // Ends the wait if no frame comes. The result then holds about 10,000 ms of waiting, so a
    // figure that large means a timeout and not a slow frame.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const int total = argc > 2 ? std::atoi(argv[2]) : 10000;
    const bool grid = argc > 3 && QByteArray(argv[3]) == "grid";

    bench::BenchStore store(parent, QStringLiteral("inbox-bench"));
    blockingWait(store.service->setReceiveHistory(makeHistory(total)));
    ContainerOverrides overrides;
    overrides.persistence = store.service.get();
    // Declared before the container, which is given its address, so it outlives it.
    SilentDialogs dialogs;
    overrides.dialogs = &dialogs;
    overrides.deviceRawInfo = DeviceInfo{.deviceType = DeviceType::linux, .deviceModel = "Bench"};
    StateContainer container(overrides);
    blockingWait(container.settingsProvider().set(setting::gridView, grid));
    container.changeTab(HomeTab::inbox);
    TranslationProvider translations;
    UiTexts texts(translations);
    ThemeController theme(container.settingsProvider(), std::nullopt);
    AppShell shell([] {});
    auto thumbnails = std::make_shared<ThumbnailCache>();

    // The setup above stays out of the figures; the QML engine's creation and loading below count
    // towards the opening time.
    const auto openStart = Clock::now();
    InboxTabViewModel inbox(inboxServices(container), dialogs, &translations);
    const double modelMs =
        std::chrono::duration<double, std::milli>(Clock::now() - openStart).count();
    // Declared after the objects it exposes to QML, so it is destroyed before them and its window
    // never outlives the view models it uses.
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The singletons and the image provider are registered before the QML is loaded, since its
    // items may ask for them while they are being created.
    EngineSingleton<InboxTabViewModel>::provide(engine, inbox);
    EngineSingleton<UiTexts>::provide(engine, texts);
    EngineSingleton<ThemeController>::provide(engine, theme);
    EngineSingleton<AppShell>::provide(engine, shell);
    // The engine takes ownership of the provider, so nothing here deletes it.
    engine.addImageProvider(QLatin1String(ThumbnailProvider::providerId),
                            new ThumbnailProvider(thumbnails));
    engine.loadData(QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls.Material
import Quendrel
ApplicationWindow {
    width: 620
    height: 860
    visible: true
    InboxTab { anchors.fill: parent; gridView: )") +
                    (grid ? "true" : "false") + QByteArrayLiteral(R"( }
})"));
    // If the QML fails to load there is no root object; value(0) then gives null, and so does the
    // cast.
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window) {
        std::fprintf(stderr, "the window did not load\n");
        return 1;
    }
    // Counted from openStart, so the model's time is part of it: 40 ms for the model and 160 ms
    // for the rest print as 40 and 200.
    const double openMs = msToNextFrame(window, openStart);

    // One more file arrives: stored, listed, drawn.
    const auto addStart = Clock::now();
    // Returns only when the addition has finished, so storedMs covers the whole of it.
    blockingWait(container.receiveHistoryProvider().addEntry(QStringLiteral("Sender a1"),
                                                             QStringLiteral("new.txt"), 10,
                                                             FileType::text, QStringLiteral("a1")));
    const double storedMs =
        std::chrono::duration<double, std::milli>(Clock::now() - addStart).count();
    // Shares addStart with storedMs; the difference between the two is the wait for the frame.
    const double addMs = msToNextFrame(window, addStart);

    std::printf("Inbox over %d received files (%s, store in %s)\n", total, grid ? "grid" : "list",
                qPrintable(parent));
    std::printf("  model built:               %8.1f ms\n", modelMs);
    std::printf("  open, to the first frame:  %8.1f ms\n", openMs);
    std::printf("  one more file, stored:     %8.1f ms\n", storedMs);
    std::printf("  one more file, on screen:  %8.1f ms\n", addMs);
    return 0;
}
