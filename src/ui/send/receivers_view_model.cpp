/*
 * Builds the Send tab's device tiles from the tab state, the running send sessions and their
 * progress. Changes in those sources lead to rebuild(), directly or through m_tilesShown, and it
 * recomputes both device lists and lets the models work out which rows differ. Actions go the
 * other way: send() looks its device up in the same computed lists, and a tap in the type menu
 * goes to the settings. Asynchronous work is started detached, so the calls from the page return
 * at once.
 */
#include "ui/send/receivers_view_model.h"

#include <algorithm>
#include <utility>

#include "core/platform/platform.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/send_notifier.h"
#include "core/state/send_tab_vm.h"
#include "core/state/settings_notifier.h"
#include "core/state/transfer_hooks.h"
#include "core/util/detached.h"
#include "i18n/translation_provider.h"
#include "ui/common/engine_singleton.h"

namespace quendrel {

namespace {

const QString loggerName = QStringLiteral("SendTab");

QList<SendTargetRow> rowsOf(const QList<Device>& devices, const QList<FavoriteDevice>& favorites,
                            const OrderedMap<SendSessionState>& sessions,
                            SendProgressTally& progress) {
    QList<SendTargetRow> rows;
    rows.reserve(devices.size());
    for (const Device& d : devices)
        rows << sendTargetRow(d, favorites, progress.progressTo(sessions, d.ip));
    return rows;
}

bool listsAddress(const QList<Device>& devices, const QString& ip) {
    return std::any_of(devices.begin(), devices.end(),
                       [&ip](const Device& d) { return d.ip == ip; });
}

// The visible and the hidden devices, with the device of every running send session that the
// nearby list has lost since: its tile stays, with its progress and its cancel question, for
// as long as the session runs, in the place its pairing gives it.
std::pair<QList<Device>, QList<Device>> shownDevices(const SendTabVm& vm,
                                                     const OrderedMap<SendSessionState>& sessions) {
    // These are copies, so adding devices below leaves the tab state untouched.
    std::pair<QList<Device>, QList<Device>> shown{vm.visibleDevices, vm.hiddenDevices};
    bool added = false;
    for (const auto& [id, session] : sessions) {
        const Device& target = session.target;
        // Each added device is in the lists by the next pass, so two sessions to one address give
        // one tile.
        if (listsAddress(shown.first, target.ip) || listsAddress(shown.second, target.ip)) continue;
        const auto paired = std::find_if(
            vm.favorites.begin(), vm.favorites.end(),
            [&target](const FavoriteDevice& f) { return f.fingerprint == target.fingerprint; });
        // Hidden when its type is filtered out or when its paired entry says so. An unpaired
        // device of a type that is not filtered goes to the visible list.
        const bool hidden = vm.hiddenDeviceTypes.contains(target.deviceType) ||
                            (paired != vm.favorites.end() && paired->hideDevice);
        (hidden ? shown.second : shown.first).append(target);
        added = true;
    }
    // Devices were appended at the end, so paired ones have to be brought forward again. With
    // nothing added, the order of the tab state stands.
    if (added) {
        putFavoritesFirst(shown.first, vm.favorites);
        putFavoritesFirst(shown.second, vm.favorites);
    }
    return shown;
}

std::optional<Device> listedDevice(const SendTabVm& vm,
                                   const OrderedMap<SendSessionState>& sessions,
                                   const QString& ip) {
    // Uses shownDevices() rather than the plain tab lists, so the tile of a device kept only by
    // its running session can still be found by address.
    const auto [visible, hidden] = shownDevices(vm, sessions);
    for (const QList<Device>* list : {&visible, &hidden}) {
        for (const Device& d : *list) {
            if (d.ip == ip) return d;
        }
    }
    return std::nullopt;
}

}  // namespace

ReceiversViewModel::ReceiversViewModel(Services services, OpenHelpPage openHelpPage,
                                       TranslationProvider* translations, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_openHelpPage(std::move(openHelpPage)),
      m_progress(services.progress) {
    connect(&services.sendTabVm, &HolderBase::changed, this, &ReceiversViewModel::rebuild);
    // A send changes its session and its progress with every file: the tiles follow once per
    // frame.
    connect(&services.sendSessions, &HolderBase::changed, this, [this] { m_tilesShown.request(); });
    // Told before `changed`, so the rebuild below reads the new figure.
    connect(&services.progress, &ProgressNotifier::fileProgressed, this,
            [this](const QString& sessionId, const QString& fileId) {
                m_progress.fileProgressed(m_services.sendSessions.value(), sessionId, fileId);
            });
    // Drops the tally of a session whose progress was removed.
    connect(&services.progress, &ProgressNotifier::sessionProgressRemoved, this,
            [this](const QString& sessionId) { m_progress.forget(sessionId); });
    // Progress matters only while something is being sent.
    connect(&services.progress, &HolderBase::changed, this, [this] {
        if (!m_services.sendSessions.value().isEmpty()) m_tilesShown.request();
    });
    if (translations) {
        connect(translations, &TranslationProvider::changed, this, [this] {
            // The menu's names change without any change in its list, so they need their own
            // signal; rebuild() then makes the tiles' texts anew.
            m_types.retranslate();
            rebuild();
        });
    }
    connect(&m_types, &DeviceTypeFilterModel::hiddenTypesChosen, this,
            &ReceiversViewModel::storeHiddenTypes);
    // The signals above report only later changes, so the first rows are made here.
    rebuild();
}

ReceiversViewModel* ReceiversViewModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    return EngineSingleton<ReceiversViewModel>::create(engine, scriptEngine);
}

bool ReceiversViewModel::touchScrolling() const {
    return !isDesktop();
}

void ReceiversViewModel::rebuild() {
    const SendTabVm& vm = m_services.sendTabVm.value();
    const OrderedMap<SendSessionState>& sessions = m_services.sendSessions.value();
    // Taken before the rows and m_scanning change, to be compared with the state after them.
    const bool placeholderBefore = showPlaceholder();
    // Comes before the rows are made, since they read their progress from this tally.
    m_progress.keepOnly(sessions);
    const auto [visible, hidden] = shownDevices(vm, sessions);
    m_visible.setRows(rowsOf(visible, vm.favorites, sessions, m_progress));
    m_hidden.setRows(rowsOf(hidden, vm.favorites, sessions, m_progress));
    // Only a new stored list replaces the menu's: a tick waiting to be stored stays ticked.
    if (vm.hiddenDeviceTypes != m_storedHiddenTypes) {
        // Example: nothing is stored as hidden and a tap hides ios. A rebuild caused by progress
        // still finds the old stored list equal to the remembered one and leaves the tick alone.
        // Once the stored list holds ios it differs and is taken over, which changes no row as the
        // menu already shows it.
        m_storedHiddenTypes = vm.hiddenDeviceTypes;
        m_types.setHiddenTypes(vm.hiddenDeviceTypes);
    }
    const bool scanningBefore = m_scanning;
    m_scanning = vm.scanning;
    // The tiles announce their own changes through the models, so this signal is kept for the
    // scanning state and the placeholder.
    if (scanningBefore != m_scanning || placeholderBefore != showPlaceholder()) emit changed();
}

void ReceiversViewModel::send(const QString& ip) {
    const SendTabVm& vm = m_services.sendTabVm.value();
    const std::optional<Device> device = listedDevice(vm, m_services.sendSessions.value(), ip);
    // The tile may have gone between the tap and this call, and the tab state may carry no send
    // action; either way nothing happens.
    if (!device || !vm.onSend) return;
    startDetached(this, vm.onSend(*device), loggerName, QStringLiteral("Sending to %1").arg(ip));
}

void ReceiversViewModel::refreshDevices() {
    // The list is emptied before the scan starts, because clearing afterwards could drop devices
    // the scan has already found.
    m_services.nearby.clearNearbyDevices();
    startDetached(this, m_services.transfer.scanNetwork(false), loggerName,
                  QStringLiteral("Scanning for devices"));
}

void ReceiversViewModel::openHelp() {
    // The help callback is optional; without one the call does nothing.
    if (m_openHelpPage) {
        startDetached(this, m_openHelpPage(), loggerName, QStringLiteral("Showing the help page"));
    }
}

void ReceiversViewModel::storeHiddenTypes(QList<DeviceType> hidden) {
    // The whole list is written, not just the type that was tapped, so it replaces the stored one.
    startDetached(this, m_services.settings.setHideDeviceTypes(std::move(hidden)), loggerName,
                  QStringLiteral("Storing the hidden device types"));
}

}  // namespace quendrel
