#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QObject>
#include <QStringList>

#include "core/records/device.h"
#include "core/records/device_info.h"
#include "core/records/nearby_devices_state.h"
#include "core/records/ordered_map.h"
#include "core/records/session_records.h"
#include "core/records/stored_security_context.h"
#include "core/state/add_files_action.h"
#include "core/state/holder.h"
#include "core/state/send_tab_vm.h"
#include "core/state/view_holder.h"

namespace quendrel {

class ClearCacheAction;
class DialogService;
class FavoritesNotifier;
class Gallery;
class ImageCache;
class LogsNotifier;
class NearbyDevicesNotifier;
class NetworkStateNotifier;
class PersistenceService;
class ProgressNotifier;
class ReceiveHistoryNotifier;
class SelectedFilesNotifier;
class SendNotifier;
class ServerNotifier;
class SettingsNotifier;
class StateContainer;
class TransferHooks;
class WindowControl;

// A holder that start-up must supply was read without it.
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// What start-up supplies from outside; a test builds a container with its own.
struct ContainerOverrides {
    PersistenceService* persistence = nullptr;
    std::optional<DeviceInfo> deviceRawInfo;
    QStringList appArguments;
    // Outer none: not supplied; inner none: the system has no accent colours.
    std::optional<std::optional<DynamicColors>> dynamicColors;
    // Stand-ins that do nothing are used for the ones left null.
    TransferHooks* transfer = nullptr;
    ImageCache* imageCache = nullptr;
    Gallery* gallery = nullptr;
    WindowControl* window = nullptr;
    // Null: nothing can be shown to the person (no interface).
    DialogService* dialogs = nullptr;
    // Make the real server, registry, send sessions and network; null keeps the bases,
    // which bind, find and send nothing. `transfer`, when set, wins over
    // `makeTransfer`.
    std::function<std::unique_ptr<ServerNotifier>(StateContainer&)> makeServer;
    std::function<std::unique_ptr<NearbyDevicesNotifier>(StateContainer&)> makeNearbyDevices;
    std::function<std::unique_ptr<TransferHooks>(StateContainer&)> makeTransfer;
    std::function<std::unique_ptr<SendNotifier>(StateContainer&)> makeSendSessions;
    int networkRefreshMs = 5000;
};

// Owns every holder for the life of the process. Holders are made on first
// read and reached by the names the rest of the system knows them by.
class StateContainer : public QObject {
    Q_OBJECT
public:
    explicit StateContainer(ContainerOverrides overrides, QObject* parent = nullptr);
    ~StateContainer() override;

    PersistenceService& persistenceProvider();
    const DeviceInfo& deviceRawInfoProvider();
    const QStringList& appArgumentsProvider() const { return m_overrides.appArguments; }
    const std::optional<DynamicColors>& dynamicColorsProvider();
    ViewHolder<DeviceInfo>& deviceInfoProvider();
    QString appVersionProvider() const;

    SettingsNotifier& settingsProvider();
    ValueHolder<StoredSecurityContext>& securityProvider();
    NetworkStateNotifier& networkStateProvider();
    ValueHolder<HomeTab>& homeTabProvider();
    SelectedFilesNotifier& selectedFilesProvider();
    LogsNotifier& logsProvider();
    FavoritesNotifier& favoritesProvider();
    ReceiveHistoryNotifier& receiveHistoryProvider();
    ProgressNotifier& progressProvider();

    // Written by the transfer network.
    ServerNotifier& serverProvider();
    NearbyDevicesNotifier& nearbyDevicesProvider();
    SendNotifier& sendSessionsProvider();

    ViewHolder<Device>& thisDeviceProvider();
    ViewHolder<SendTabVm>& sendTabVmProvider();

    // Global actions.
    void clearCache();
    void changeTab(HomeTab tab) { homeTabProvider().set(tab); }

    TransferHooks& transferHooks();
    ImageCache& imageCache();
    Gallery& gallery();
    WindowControl& windowControl();
    // Null when there is no interface to show anything on.
    DialogService* dialogService() { return m_overrides.dialogs; }
    // Set by the send tab; the "No files selected" message offers it.
    AddFilesAction& addFilesActionProvider() { return m_addFilesAction; }
    const std::function<void()>& addFilesAction() const { return m_addFilesAction.get(); }
    void setAddFilesAction(std::function<void()> action) {
        m_addFilesAction.set(std::move(action));
    }

private:
    template <class T, class Make>
    T& lazy(std::unique_ptr<T>& slot, Make make);

    ContainerOverrides m_overrides;
    AddFilesAction m_addFilesAction;
    std::unique_ptr<TransferHooks> m_ownTransfer;
    std::unique_ptr<ImageCache> m_ownImageCache;
    std::unique_ptr<Gallery> m_ownGallery;
    std::unique_ptr<WindowControl> m_ownWindow;

    std::unique_ptr<ViewHolder<DeviceInfo>> m_deviceInfo;
    std::unique_ptr<SettingsNotifier> m_settings;
    std::unique_ptr<ValueHolder<StoredSecurityContext>> m_security;
    std::unique_ptr<NetworkStateNotifier> m_networkState;
    std::unique_ptr<ValueHolder<HomeTab>> m_homeTab;
    std::unique_ptr<SelectedFilesNotifier> m_selectedFiles;
    std::unique_ptr<LogsNotifier> m_logs;
    std::unique_ptr<FavoritesNotifier> m_favorites;
    std::unique_ptr<ReceiveHistoryNotifier> m_history;
    std::unique_ptr<ProgressNotifier> m_progress;
    std::unique_ptr<ServerNotifier> m_server;
    std::unique_ptr<NearbyDevicesNotifier> m_nearby;
    std::unique_ptr<SendNotifier> m_sendSessions;
    std::unique_ptr<ViewHolder<SendTabSettings>> m_sendTabSettings;
    std::unique_ptr<ViewHolder<Device>> m_thisDevice;
    std::unique_ptr<ViewHolder<SendTabVm>> m_sendTabVm;
    // Clearings still running; they use the gallery and the image cache, which may go with this.
    std::vector<std::weak_ptr<ClearCacheAction>> m_clearings;
};

}  // namespace quendrel
