/*
 * Inline factories that pick providers, hooks and caches out of one StateContainer and pack them
 * into the argument bundle of a view model, the lifecycle or the pairing actions. They hold no
 * state and decide nothing, so what a bundle lists is what its receiver depends on. Bundles built
 * from the same container draw on the same accessors, which is how separate screens come to work
 * on common state. The fields are named in designated initializers, which C++ requires in the
 * order the Services struct declares them, so moving a field there means moving it here.
 */
#pragma once

#include "core/state/state_container.h"
#include "ui/app/app_lifecycle.h"
#include "ui/devices/devices_tab_view_model.h"
#include "ui/home/home_view_model.h"
#include "ui/inbox/inbox_tab_view_model.h"
#include "ui/pairing/pairing_actions.h"
#include "ui/send/receivers_view_model.h"
#include "ui/send/send_tab_view_model.h"
#include "ui/settings/log_page_view_model.h"
#include "ui/settings/settings_page_view_model.h"

// The one place that reads the state container on the interface's behalf: each screen's model
// gets the holders it uses, taken from the container the program (or a test) owns.
namespace quendrel {

// The selected files come from the same accessor as in sendTabServices(), and the receive history
// from the one that inboxServices() and logPageServices() use.
inline HomeViewModel::Services homeServices(StateContainer& c) {
    return {
        .homeTab = c.homeTabProvider(),
        .history = c.receiveHistoryProvider(),
        .server = c.serverProvider(),
        .settings = c.settingsProvider(),
        .selectedFiles = c.selectedFilesProvider(),
        .transfer = c.transferHooks(),
        .images = c.imageCache(),
    };
}

// The one Services bundle here without the transfer hooks; progress comes from the accessor that
// receiversServices() uses too.
inline InboxTabViewModel::Services inboxServices(StateContainer& c) {
    return {
        .homeTab = c.homeTabProvider(),
        .history = c.receiveHistoryProvider(),
        .favorites = c.favoritesProvider(),
        .thisDevice = c.thisDeviceProvider(),
        .settings = c.settingsProvider(),
        .server = c.serverProvider(),
        .progress = c.progressProvider(),
        .gallery = c.gallery(),
    };
}

inline DevicesTabViewModel::Services devicesServices(StateContainer& c) {
    return {
        .favorites = c.favoritesProvider(),
        .homeTab = c.homeTabProvider(),
        .sendSessions = c.sendSessionsProvider(),
        .nearby = c.nearbyDevicesProvider(),
        .settings = c.settingsProvider(),
        .transfer = c.transferHooks(),
    };
}

inline SendTabViewModel::Services sendTabServices(StateContainer& c) {
    return {
        .selectedFiles = c.selectedFilesProvider(),
        .settings = c.settingsProvider(),
        .nearby = c.nearbyDevicesProvider(),
        .transfer = c.transferHooks(),
        .addFiles = c.addFilesActionProvider(),
    };
}

// Takes the provider of the send tab's view model in place of the selected files, so this model
// depends on that one as well as on the container's own state.
inline ReceiversViewModel::Services receiversServices(StateContainer& c) {
    return {
        .sendTabVm = c.sendTabVmProvider(),
        .sendSessions = c.sendSessionsProvider(),
        .progress = c.progressProvider(),
        .nearby = c.nearbyDevicesProvider(),
        .settings = c.settingsProvider(),
        .transfer = c.transferHooks(),
    };
}

inline SettingsPageViewModel::Services settingsPageServices(StateContainer& c) {
    return {
        .settings = c.settingsProvider(),
        .server = c.serverProvider(),
        .nearby = c.nearbyDevicesProvider(),
        .transfer = c.transferHooks(),
    };
}

inline LogPageViewModel::Services logPageServices(StateContainer& c) {
    return {
        .logs = c.logsProvider(),
        .settings = c.settingsProvider(),
        .networkState = c.networkStateProvider(),
        .server = c.serverProvider(),
        .history = c.receiveHistoryProvider(),
        .transfer = c.transferHooks(),
        .persistence = c.persistenceProvider(),
        .appArguments = c.appArgumentsProvider(),
    };
}

// Serves the program's lifecycle instead of a screen, with the settings, nearby devices and send
// sessions that the screens' bundles also draw on.
inline AppLifecycle::Services lifecycleServices(StateContainer& c) {
    return {
        .settings = c.settingsProvider(),
        .transfer = c.transferHooks(),
        .nearby = c.nearbyDevicesProvider(),
        .sendSessions = c.sendSessionsProvider(),
    };
}

// Built through PairingActions::of() instead of a Services struct, so the arguments go by
// position: favorites first, then the server.
inline PairingActions pairingActions(StateContainer& c) {
    return PairingActions::of(c.favoritesProvider(), c.serverProvider());
}

}  // namespace quendrel
