/*
 * Feeds the home shell from the shared notifiers and carries out its actions. Handlers for the
 * history, server and settings compare or count on each change, so that QML is told only of what
 * it shows. Actions that wait, such as the server restart, the about page and dropped files, are
 * coroutines started through startDetached(). They hold a QPointer to this object and test it
 * after a wait before they touch members again.
 */
#include "ui/home/home_view_model.h"

#include <QFileInfo>
#include <QPointer>

#include "core/platform/cross_file_converters.h"
#include "core/platform/dialog_service.h"
#include "core/platform/image_cache.h"
#include "core/records/device_info.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/selected_files_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/transfer_hooks.h"
#include "core/store/persistence_service.h"
#include "core/util/detached.h"
#include "core/util/loop_turns.h"
#include "i18n/locale_settings.h"
#include "ui/common/engine_singleton.h"
#include "ui/common/formatting.h"
#include "ui/common/server_failure_text.h"

namespace quendrel {

HomeViewModel::HomeViewModel(Services services, DialogService& dialogs, QObject* parent)
    : QObject(parent), m_services(services), m_dialogs(dialogs) {
    // Takes the current setting as the baseline, so that the first settings change is compared
    // with it and not with the member's default.
    m_lastGridView = gridView();
    // There is no change to follow yet, so the whole history is counted.
    countUnread(false);
    connect(&services.history, &HolderBase::changed, this, [this] {
        countUnread(true);
        m_unreadShown.request();
    });
    // The server's state changes with every file received; the shell hears only of a failure.
    m_lastServerFailed = serverFailed();
    connect(&services.server, &HolderBase::changed, this, [this] {
        if (serverFailed() == m_lastServerFailed) return;
        m_lastServerFailed = serverFailed();
        emit serverFailedChanged();
    });
    // Only the grid setting matters here; other settings leave the shell alone.
    connect(&services.settings, &HolderBase::changed, this, [this] {
        if (gridView() == m_lastGridView) return;
        m_lastGridView = gridView();
        emit gridViewChanged();
    });
}

HomeViewModel* HomeViewModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    return EngineSingleton<HomeViewModel>::create(engine, scriptEngine);
}

int HomeViewModel::unreadCount() const {
    return m_unread;
}

// Following a change spares a walk through the whole history, but it is right only if each change
// is applied exactly once. With 3 unread, taking out one unread and one read entry and adding an
// unread one gives 3 - 1 - 0 + 1 = 3. A change not marked as followed starts again from zero.
void HomeViewModel::countUnread(bool followChange) {
    const ReceiveHistoryNotifier& notifier = m_services.history;
    const HistoryChange& change = notifier.lastChange();
    const HistoryList& history = notifier.value();
    if (followChange && change.followed) {
        for (const Shared<HistoryEntry>& entry : change.removed) m_unread -= entry->unread;
        if (change.added) m_unread += (*change.added)->unread;
        return;
    }
    m_unread = 0;
    for (const auto& entry : history) m_unread += entry->unread;
}

QString HomeViewModel::unreadBadge() const {
    return countBadgeText(unreadCount());
}

bool HomeViewModel::gridView() const {
    return m_services.settings.value().gridView;
}

// A server without a value counts as failed only after markInitialised(); before that, it may
// simply not have started.
bool HomeViewModel::serverFailed() const {
    return m_initialised && !m_services.server.value().has_value();
}

void HomeViewModel::changeTab(int index) {
    // Refuses indexes outside 0 to 2 before the cast to HomeTab below.
    if (index < 0 || index > 2) return;
    // The shared holder is set even when the tab here stays the same; only the signal depends on a
    // real change. At start, changeTab(1) writes the holder and emits nothing.
    m_services.homeTab.set(static_cast<HomeTab>(index));
    if (m_currentTab == index) return;
    m_currentTab = index;
    emit currentTabChanged();
}

bool HomeViewModel::isMobile(double windowWidth) const {
    return isMobileLayout(windowWidth);
}

// Only starts storing the opposite value; gridViewChanged comes from the settings handler once the
// notifier reports the change.
void HomeViewModel::toggleGridView() {
    startDetached(this, m_services.settings.set(setting::gridView, !gridView()),
                  QStringLiteral("Init"), QStringLiteral("Switching the Inbox view"));
}

void HomeViewModel::markInitialised() {
    if (m_initialised) return;
    m_initialised = true;
    // Read after the flag is set, because serverFailed() depends on it; the server handler then
    // compares with what QML was last told.
    m_lastServerFailed = serverFailed();
    // Emitted even when serverFailed() is still false, since the property initialised uses the
    // same signal.
    emit serverFailedChanged();
}

void HomeViewModel::showServerFailure() {
    startDetached(this, runServerFailure(), QStringLiteral("Server"),
                  QStringLiteral("Restarting the server"));
}

void HomeViewModel::openSettings() {
    if (!m_openSettings) return;
    startDetached(this, m_openSettings(), QStringLiteral("Settings"),
                  QStringLiteral("Showing the settings page"));
}

QCoro::Task<> HomeViewModel::runServerFailure() {
    const QPointer<HomeViewModel> self(this);
    const Translations& t = currentTranslations();
    // What went wrong first, in words (the port another program holds), then what to do.
    QString message = t.server().serverFailureHint();
    if (const auto& failure = m_services.server.lastStartFailure())
        message = serverFailureText(*failure) + QStringLiteral("\n\n") + message;
    const std::optional<bool> answer = co_await m_dialogs.singleActionSheet(
        t.server().serverFailure(), message, t.server().restartServerLabel(), true);
    if (!self || answer != false) co_return;  // only its button restarts
    try {
        co_await m_services.server.restartServer();
        if (!self) co_return;
        if (m_dialogs.navigatorMounted()) {
            m_dialogs.showInfoSnackBar(currentTranslations().server().serverRestarted());
        }
        co_await m_services.transfer.refreshAndAnnounce();
    } catch (const std::exception& e) {
        // Also reached when refreshAndAnnounce() throws, so this error can follow the message that
        // the server was restarted.
        if (self && m_dialogs.navigatorMounted()) m_dialogs.showErrorSnackBar(serverFailureText(e));
    }
}

void HomeViewModel::openAbout(double devicePixelRatio) {
    startDetached(this, runOpenAbout(devicePixelRatio), QStringLiteral("Init"),
                  QStringLiteral("Opening the about page"));
}

QCoro::Task<> HomeViewModel::runOpenAbout(double devicePixelRatio) {
    const QPointer<HomeViewModel> self(this);
    // The about page's icon is decoded before the page slides in, so it never pops in late.
    QString icon = QStringLiteral(":/") + appIconAsset(devicePixelRatio);
    auto loading = m_services.images.precache(icon);
    co_await std::move(loading);
    // The opener is tested only after the wait, so the icon is loaded into the cache even when no
    // page can be shown.
    if (!self || !m_openAboutPage) co_return;
    auto showing = m_openAboutPage();
    co_await std::move(showing);
}

void HomeViewModel::filesDropped(const QList<QUrl>& urls) {
    startDetached(this, dropFiles(urls), QStringLiteral("Init"),
                  QStringLiteral("Adding dropped files"));
}

// Takes the list by value: the coroutine keeps its own copy, while the reference given to
// filesDropped() may be gone after the first suspension.
QCoro::Task<> HomeViewModel::dropFiles(QList<QUrl> urls) {
    const QPointer<HomeViewModel> self(this);
    QList<QString> paths;
    paths.reserve(urls.size());
    LoopTurns turns;
    for (const QUrl& url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        if (!QFileInfo(path).isDir()) paths << path;  // folders are skipped silently
        // Lets the event loop run during a long list; this object may be destroyed meanwhile,
        // hence the test after it.
        if (turns.due()) {
            co_await turns.giveTurn();
            if (!self) co_return;
        }
    }
    // A drop of folders alone ends here, leaving the overlays and the tab as they are.
    if (paths.isEmpty()) co_return;
    std::function<CrossFile(QString)> converter = &CrossFileConverters::convertDroppedFile;
    co_await m_services.selectedFiles.addFiles<QString>(paths, converter);
    if (!self) co_return;
    emit closeOverlaysRequested();
    changeTab(1);
}

}  // namespace quendrel
