/*
 * Builds the application's holders on demand and wires them to each other. A provider passes its
 * slot and a maker to lazy(), and the maker calls the providers it depends on, so reading one
 * holder first creates those beneath it. Views are computed from several holders and name the ones
 * they watch. Values that only start-up can give throw StateError when read without having been
 * supplied, while platform services and transfer hooks fall back to objects owned here. The
 * destructor takes the views and network-facing holders down in a fixed order before the remaining
 * members go.
 */
#include "core/state/state_container.h"

#include <QCoreApplication>

#include "core/platform/clear_cache_action.h"
#include "core/platform/gallery.h"
#include "core/platform/image_cache.h"
#include "core/platform/window_control.h"
#include "core/state/favorites_notifier.h"
#include "core/state/logs_notifier.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/network_state_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/selected_files_notifier.h"
#include "core/state/send_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/transfer_hooks.h"
#include "core/store/persistence_service.h"
#include "core/util/detached.h"

namespace quendrel {

namespace {

// Sends to `device`, as paired when it is one of `favorites`.
QCoro::Task<> sendTo(SendNotifier& sessions, QList<CrossFile> files,
                     QList<FavoriteDevice> favorites, Device device) {
    std::optional<FavoriteDevice> paired;
    // Devices are matched by fingerprint alone, so a paired device is still recognised under
    // another alias or address. With no match `paired` stays empty and the send starts all the
    // same.
    for (const FavoriteDevice& f : favorites) {
        if (f.fingerprint == device.fingerprint) {
            paired = f;
            break;
        }
    }
    // The files, the favorites and the device are taken by value and so live in the coroutine's
    // frame until the send ends. `sessions` is a reference and has to outlive it.
    co_await sessions.startSendSession(paired, files, device);
}

}  // namespace

// Afterwards the image cache, gallery and window pointers are never null, which lets their
// accessors dereference without a check. The transfer hooks are left for transferHooks(), because
// their factory takes the container itself.
StateContainer::StateContainer(ContainerOverrides overrides, QObject* parent)
    : QObject(parent), m_overrides(std::move(overrides)) {
    if (!m_overrides.imageCache) {
        m_ownImageCache = std::make_unique<ImageCache>();
        m_overrides.imageCache = m_ownImageCache.get();
    }
    if (!m_overrides.gallery) {
        m_ownGallery = std::make_unique<Gallery>();
        m_overrides.gallery = m_ownGallery.get();
    }
    if (!m_overrides.window) {
        m_ownWindow = std::make_unique<WindowControl>();
        m_overrides.window = m_ownWindow.get();
    }
}

// Views go first: they watch the holders below them.
StateContainer::~StateContainer() {
    // Clearings still running are detached while the gallery and the image cache exist. Those that
    // have finished no longer lock and are passed over.
    for (const std::weak_ptr<ClearCacheAction>& clearing : m_clearings) {
        if (const std::shared_ptr<ClearCacheAction> running = clearing.lock()) running->detach();
    }
    // The tab's view watches the settings view, so it has to go before it.
    m_sendTabVm.reset();
    m_thisDevice.reset();
    m_sendTabSettings.reset();
    // The server's handlers and the network's jobs reach every other holder.
    m_server.reset();
    m_sendSessions.reset();
    m_ownTransfer.reset();
    m_nearby.reset();
}

// Makes the object on the first call and returns the same one from then on. The slot is filled
// only when `make` returns: a maker that throws leaves it empty for the next call to try again,
// and one that reads its own provider would recurse without end.
template <class T, class Make>
T& StateContainer::lazy(std::unique_ptr<T>& slot, Make make) {
    if (!slot) slot = make();
    return *slot;
}

TransferHooks& StateContainer::transferHooks() {
    // A supplied pointer wins, then the factory, then the plain TransferHooks. The chosen pointer
    // is stored in the overrides, so the factory runs once; it must not call transferHooks()
    // itself, since nothing is stored until it returns.
    if (!m_overrides.transfer) {
        m_ownTransfer = m_overrides.makeTransfer ? m_overrides.makeTransfer(*this)
                                                 : std::make_unique<TransferHooks>();
        m_overrides.transfer = m_ownTransfer.get();
    }
    return *m_overrides.transfer;
}
ImageCache& StateContainer::imageCache() {
    return *m_overrides.imageCache;
}
Gallery& StateContainer::gallery() {
    return *m_overrides.gallery;
}
WindowControl& StateContainer::windowControl() {
    return *m_overrides.window;
}

PersistenceService& StateContainer::persistenceProvider() {
    if (!m_overrides.persistence) throw StateError("persistenceProvider not initialized");
    return *m_overrides.persistence;
}

const DeviceInfo& StateContainer::deviceRawInfoProvider() {
    if (!m_overrides.deviceRawInfo) throw StateError("deviceRawInfoProvider not initialized");
    return *m_overrides.deviceRawInfo;
}

const std::optional<DynamicColors>& StateContainer::dynamicColorsProvider() {
    // Only the outer optional is tested. A system without accent colours supplies an empty inner
    // one, which passes and is returned as none.
    if (!m_overrides.dynamicColors) throw StateError("not initialized");
    return *m_overrides.dynamicColors;
}

ViewHolder<DeviceInfo>& StateContainer::deviceInfoProvider() {
    return lazy(m_deviceInfo, [this] {
        // The raw info is copied into the view, which therefore has nothing to watch. If start-up
        // did not supply it, the first read of this provider throws.
        const DeviceInfo raw = deviceRawInfoProvider();
        return std::make_unique<ViewHolder<DeviceInfo>>([raw] { return raw; },
                                                        std::initializer_list<HolderBase*>{});
    });
}

QString StateContainer::appVersionProvider() const {
    return QCoreApplication::applicationVersion();
}

SettingsNotifier& StateContainer::settingsProvider() {
    return lazy(m_settings,
                [this] { return std::make_unique<SettingsNotifier>(persistenceProvider()); });
}

ValueHolder<StoredSecurityContext>& StateContainer::securityProvider() {
    return lazy(m_security, [this] {
        return std::make_unique<ValueHolder<StoredSecurityContext>>(
            persistenceProvider().getSecurityContext());
    });
}

NetworkStateNotifier& StateContainer::networkStateProvider() {
    return lazy(m_networkState, [this] {
        return std::make_unique<NetworkStateNotifier>(transferHooks(),
                                                      m_overrides.networkRefreshMs);
    });
}

ValueHolder<HomeTab>& StateContainer::homeTabProvider() {
    return lazy(m_homeTab, [] { return std::make_unique<ValueHolder<HomeTab>>(HomeTab::send); });
}

SelectedFilesNotifier& StateContainer::selectedFilesProvider() {
    return lazy(m_selectedFiles, [this] {
        return std::make_unique<SelectedFilesNotifier>([this] { clearCache(); });
    });
}

LogsNotifier& StateContainer::logsProvider() {
    return lazy(m_logs, [] { return std::make_unique<LogsNotifier>(); });
}

FavoritesNotifier& StateContainer::favoritesProvider() {
    return lazy(m_favorites,
                [this] { return std::make_unique<FavoritesNotifier>(persistenceProvider()); });
}

ReceiveHistoryNotifier& StateContainer::receiveHistoryProvider() {
    return lazy(m_history, [this] {
        return std::make_unique<ReceiveHistoryNotifier>(persistenceProvider(), settingsProvider(),
                                                        imageCache());
    });
}

ProgressNotifier& StateContainer::progressProvider() {
    return lazy(m_progress, [] { return std::make_unique<ProgressNotifier>(); });
}

ServerNotifier& StateContainer::serverProvider() {
    return lazy(m_server, [this] {
        // The factory must not return null, because lazy() dereferences whatever it gives. The
        // same holds for the registry and the send sessions below.
        if (m_overrides.makeServer) return m_overrides.makeServer(*this);
        return std::make_unique<ServerNotifier>(settingsProvider(), progressProvider());
    });
}

NearbyDevicesNotifier& StateContainer::nearbyDevicesProvider() {
    return lazy(m_nearby, [this] {
        if (m_overrides.makeNearbyDevices) return m_overrides.makeNearbyDevices(*this);
        return std::make_unique<NearbyDevicesNotifier>(logsProvider());
    });
}

SendNotifier& StateContainer::sendSessionsProvider() {
    return lazy(m_sendSessions, [this] {
        if (m_overrides.makeSendSessions) return m_overrides.makeSendSessions(*this);
        return std::make_unique<SendNotifier>(progressProvider());
    });
}

ViewHolder<Device>& StateContainer::thisDeviceProvider() {
    return lazy(m_thisDevice, [this] {
        // While the server is stopped the port is -1 and the alias is "-", whatever the settings
        // say; the address is "-" when there is no local one. With several local addresses the
        // first is taken.
        auto compute = [this] {
            const NetworkState& network = networkStateProvider().value();
            const std::optional<ServerState>& server = serverProvider().value();
            const DeviceInfo& info = deviceInfoProvider().value();
            return Device{
                .ip = network.localIps.isEmpty() ? QStringLiteral("-") : network.localIps.first(),
                .port = server ? server->port : -1,
                .fingerprint = securityProvider().value().certificateHash,
                .alias = server ? server->alias : QStringLiteral("-"),
                .deviceModel = info.deviceModel,
                .deviceType = info.deviceType,
            };
        };
        return std::make_unique<ViewHolder<Device>>(
            compute, std::initializer_list<HolderBase*>{&networkStateProvider(), &serverProvider(),
                                                        &deviceInfoProvider()});
    });
}

ViewHolder<SendTabVm>& StateContainer::sendTabVmProvider() {
    // Called only to fill m_sendTabSettings; the result is not needed here. It must come before
    // the tab's view, which reads that slot and watches it.
    lazy(m_sendTabSettings, [this] {
        SettingsNotifier& settings = settingsProvider();
        return std::make_unique<ViewHolder<SendTabSettings>>(
            [&settings] {
                // Narrows the settings to three fields: when only the port changes, for instance,
                // the result equals the previous one.
                const SettingsState& s = settings.value();
                return SendTabSettings{s.filePreviews, s.hideUnpaired, s.hideDeviceTypes};
            },
            std::initializer_list<HolderBase*>{&settings});
    });
    return lazy(m_sendTabVm, [this] {
        auto compute = [this] {
            SendTabVm vm =
                buildSendTabVm(selectedFilesProvider().value(), nearbyDevicesProvider().value(),
                               favoritesProvider().value(), m_sendTabSettings->value());
            // These copies fix what onSend will send: an action taken from this view keeps the
            // selection and pairings shown with it, even if either changes before it is called.
            const QList<CrossFile> files = vm.selectedFiles;
            const QList<FavoriteDevice> favorites = vm.favorites;
            SendNotifier* sessions = &sendSessionsProvider();
            vm.onSend = [sessions, files, favorites](Device device) {
                return sendTo(*sessions, files, favorites, std::move(device));
            };
            return vm;
        };
        // The send sessions are not watched, since the view takes only their address and none of
        // their value.
        return std::make_unique<ViewHolder<SendTabVm>>(
            compute,
            std::initializer_list<HolderBase*>{&selectedFilesProvider(), &nearbyDevicesProvider(),
                                               &favoritesProvider(), m_sendTabSettings.get()});
    });
}

void StateContainer::clearCache() {
    // The running coroutine holds the action by shared pointer and m_clearings only weakly, so an
    // entry expires by itself once its clearing is over.
    auto action = std::make_shared<ClearCacheAction>(gallery(), imageCache());
    // Sweeping the expired entries on each new clearing keeps the list from growing for as long as
    // the container lives.
    std::erase_if(m_clearings, [](const auto& clearing) { return clearing.expired(); });
    m_clearings.push_back(action);
    // The action is a parameter and not a capture: parameters are moved into the coroutine's
    // frame, while captures stay in the lambda object, which is gone when this function returns
    // and the clearing may still be suspended.
    auto run = [](std::shared_ptr<ClearCacheAction> a) -> QCoro::Task<> { co_await a->run(); };
    startDetached(this, run(action), QStringLiteral("ClearCacheAction"),
                  QStringLiteral("Clearing the caches"));
}

}  // namespace quendrel
