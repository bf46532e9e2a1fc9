#pragma once

#include <functional>
#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "core/records/device_info.h"
#include "core/records/history_entry.h"
#include "core/state/holder.h"
#include "ui/common/once_per_frame.h"

class QJSEngine;
class QQmlEngine;

namespace quendrel {

class DialogService;
class ImageCache;
class ReceiveHistoryNotifier;
class SelectedFilesNotifier;
class ServerNotifier;
class SettingsNotifier;
class TransferHooks;

// What the home shell shows and does: the tab, the unread badge, the
// server-failure entry, the floating button's meaning, dropped files.
class HomeViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Home)
    QML_SINGLETON
    Q_PROPERTY(int currentTab READ currentTab NOTIFY currentTabChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(QString unreadBadge READ unreadBadge NOTIFY unreadCountChanged)
    Q_PROPERTY(bool gridView READ gridView NOTIFY gridViewChanged)
    Q_PROPERTY(bool serverFailed READ serverFailed NOTIFY serverFailedChanged)
    Q_PROPERTY(bool initialised READ initialised NOTIFY serverFailedChanged)

public:
    struct Services {
        ValueHolder<HomeTab>& homeTab;
        ReceiveHistoryNotifier& history;
        ServerNotifier& server;
        SettingsNotifier& settings;
        SelectedFilesNotifier& selectedFiles;
        TransferHooks& transfer;
        ImageCache& images;
    };

    HomeViewModel(Services services, DialogService& dialogs, QObject* parent = nullptr);
    // The instance provided for `engine` (EngineSingleton).
    static HomeViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    int currentTab() const { return m_currentTab; }
    int unreadCount() const;
    QString unreadBadge() const;
    bool gridView() const;
    bool serverFailed() const;
    bool initialised() const { return m_initialised; }

    Q_INVOKABLE void changeTab(int index);
    Q_INVOKABLE bool isMobile(double windowWidth) const;
    Q_INVOKABLE void toggleGridView();
    Q_INVOKABLE void showServerFailure();
    // Pushes the settings page through what setOpenSettings() gave; nothing without it.
    Q_INVOKABLE void openSettings();
    void setOpenSettings(std::function<QCoro::Task<>()> open) { m_openSettings = std::move(open); }
    Q_INVOKABLE void filesDropped(const QList<QUrl>& urls);
    // The drawer's about entry: the app icon for that pixel ratio goes into the image cache,
    // then the about page is pushed.
    Q_INVOKABLE void openAbout(double devicePixelRatio);
    // What pushes the about page and completes when it is closed; unset, nothing is pushed.
    void setAboutPageOpener(std::function<QCoro::Task<>()> opener) {
        m_openAboutPage = std::move(opener);
    }
    // The rest of start-up hands over once the first frame is on screen.
    void markInitialised();

    QCoro::Task<> runServerFailure();
    QCoro::Task<> dropFiles(QList<QUrl> urls);
    QCoro::Task<> runOpenAbout(double devicePixelRatio);

signals:
    void currentTabChanged();
    void unreadCountChanged();
    void gridViewChanged();
    void serverFailedChanged();
    // Everything above the home page should close (files were dropped).
    void closeOverlaysRequested();

private:
    // Counted by what the history's last change added and took out, or anew.
    void countUnread(bool followChange);

    const Services m_services;
    DialogService& m_dialogs;
    // The unread count, followed through the records each change of the history added and
    // took out; the badge hears of it once per frame.
    int m_unread = 0;
    OncePerFrame m_unreadShown{this, [this] { emit unreadCountChanged(); }};
    int m_currentTab = 1;
    bool m_initialised = false;
    bool m_lastGridView = true;
    bool m_lastServerFailed = false;
    std::function<QCoro::Task<>()> m_openAboutPage;
    std::function<QCoro::Task<>()> m_openSettings;
};

}  // namespace quendrel
