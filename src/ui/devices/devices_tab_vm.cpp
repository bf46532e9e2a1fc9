/*
 * Connects the Devices tab to the state container: favorites come in through follow() and become
 * rows, and user actions go out as dispatched actions or pair requests. A drag is applied to the
 * rows before it is dispatched. Editing, deleting and adding each wait for a dialog in a detached
 * coroutine, so the tab can disappear before the answer arrives. Code after such a wait uses
 * locals, or checks a QPointer before it touches an object.
 */
#include "devices/devices_tab_vm.h"

#include <algorithm>

#include <QPointer>

#include "common/engine_singleton.h"
#include "common/formatting.h"
#include "devices/add_by_address_vm.h"
#include "devices/add_device_vm.h"
#include "devices/device_rules.h"
#include "dialogs/qml_dialog_service.h"
#include "locale_settings.h"
#include "platform/platform.h"
#include "state/favorites_notifier.h"
#include "state/send_notifier.h"
#include "state/state_container.h"
#include "translations.h"
#include "util/detached.h"

namespace quendrel {

namespace {

const QString loggerName = QStringLiteral("Devices");

}  // namespace

DevicesTabVm::DevicesTabVm(StateContainer& container, QmlDialogService& dialogs, QObject* parent)
    : QObject(parent), m_container(container), m_dialogs(dialogs) {
    connect(&container.favoritesProvider(), &HolderBase::changed, this, &DevicesTabVm::follow);
    connect(&LocaleSettings::instance().state(), &LocaleState::changed, this,
            &DevicesTabVm::textsChanged);
    // Shows the devices that are already paired, as the connection above reports only changes.
    follow();
}

DevicesTabVm* DevicesTabVm::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    return EngineSingleton<DevicesTabVm>::create(engine, scriptEngine);
}

void DevicesTabVm::follow() {
    const bool wasEmpty = empty();
    QList<DeviceRowsModel::Row> rows;
    for (const FavoriteDevice& device : m_container.favoritesProvider().value()) {
        rows.append({device.id, device.displayName(), deviceTypeIcon(device.deviceType)});
    }
    m_rows.setRows(rows);
    // A second device added to one sends no signal, as `empty` stays false.
    if (empty() != wasEmpty) emit emptyChanged();
}

QString DevicesTabVm::emptyText() const {
    return currentTranslations().devices().noPairedDevices();
}

QString DevicesTabVm::deleteLabel() const {
    return currentTranslations().actions().deleteLabel();
}

bool DevicesTabVm::dragByHandle() const {
    return isDesktop();
}

bool DevicesTabVm::isWide(double windowWidth) const {
    return windowWidth > maxWidth;
}

double DevicesTabVm::sideMargin(double windowWidth) const {
    return isWide(windowWidth) ? 15 : 0;
}

double DevicesTabVm::verticalMargin(double windowWidth) const {
    // Needs both conditions, so it can be 0 where sideMargin() is 15.
    return isWide(windowWidth) && !isMobileLayout(windowWidth) ? 15 : 0;
}

void DevicesTabVm::drop(int oldIndex, int gap) {
    if (oldIndex < 0 || oldIndex >= m_rows.count()) return;
    // clamp() brings a gap from outside the list to the nearest end: with three rows, -1 becomes 0
    // and 7 becomes 3.
    const int newIndex = droppedRowIndex(oldIndex, std::clamp(gap, 0, m_rows.count()));
    // Both gaps next to the row lead back to its own index, so such a drop dispatches nothing.
    if (newIndex == oldIndex) return;
    m_rows.moveRow(oldIndex, newIndex);
    startDetached(this,
                  m_container.favoritesProvider().dispatch(
                      ReorderFavoritesAction{.oldIndex = oldIndex, .newIndex = newIndex}),
                  loggerName, QStringLiteral("Reordering the paired devices"));
}

std::optional<FavoriteDevice> DevicesTabVm::deviceAt(int row) const {
    // A row that has gone since the view sent its number gives nullopt, and edit() and remove()
    // then do nothing.
    if (row < 0 || row >= m_rows.count()) return std::nullopt;
    // The key is the favorite's id; using the row number on the stored list could hit another
    // device while a reorder is still under way.
    const QString id = m_rows.rows().at(row).key;
    for (const FavoriteDevice& device : m_container.favoritesProvider().value()) {
        if (device.id == id) return device;
    }
    return std::nullopt;
}

bool DevicesTabVm::tabShown() const {
    return m_container.homeTabProvider().value() == HomeTab::devices;
}

void DevicesTabVm::edit(int row) {
    const std::optional<FavoriteDevice> device = deviceAt(row);
    if (!device) return;
    startDetached(this, editPairedDevice(*device), loggerName,
                  QStringLiteral("Editing a paired device"));
}

void DevicesTabVm::remove(int row) {
    const std::optional<FavoriteDevice> device = deviceAt(row);
    if (!device) return;
    startDetached(this, deletePairedDevice(*device), loggerName,
                  QStringLiteral("Deleting a paired device"));
}

void DevicesTabVm::addDevice() {
    startDetached(this, runAddDevice(), loggerName, QStringLiteral("Adding a device"));
}

QCoro::Task<> DevicesTabVm::editPairedDevice(FavoriteDevice device) {
    // Held as a local reference so that the store step after the wait does not need the tab.
    FavoritesNotifier& favorites = m_container.favoritesProvider();
    auto editing = m_dialogs.editPairedDevice(std::move(device));
    const std::optional<FavoriteDevice> edited = co_await std::move(editing);
    // Without an edited device from the dialog, the stored one stays as it is.
    if (!edited) co_return;
    auto storing = favorites.dispatch(AddFavoriteAction{*edited});
    co_await std::move(storing);
}

QCoro::Task<> DevicesTabVm::deletePairedDevice(FavoriteDevice device) {
    // Becomes null when the tab is destroyed, which a plain `this` could not show after the wait.
    const QPointer<DevicesTabVm> self(this);
    const auto& t = currentTranslations();
    auto asking = m_dialogs.confirm(t.inbox().deleteNamedQuestion(device.displayName()),
                                    t.inbox().actionCannotBeUndone());
    const std::optional<bool> answer = co_await std::move(asking);
    // Only an explicit true goes on. The tab is checked again because it may have been destroyed
    // or left while the question was open.
    if (!self || answer != true || !self->tabShown()) co_return;
    // Removal goes by fingerprint, although rows are looked up by id.
    auto removing = self->m_container.favoritesProvider().dispatch(
        RemoveFavoriteAction{.fingerprint = device.fingerprint});
    co_await std::move(removing);
}

QCoro::Task<> DevicesTabVm::runAddDevice() {
    const QPointer<DevicesTabVm> self(this);
    QPointer<AddDeviceVm> vm = new AddDeviceVm(m_container, isDesktop(), this);
    auto asking = m_dialogs.addDevice(vm);
    const bool chosen = co_await std::move(asking);
    // Either object may be gone after the wait, and both are used below.
    if (!self || !vm) co_return;
    const std::optional<Device> picked = vm->picked();
    const bool lookUp = vm->lookUpChosen();
    // Comes before the check of `chosen`, so a cancelled dialog's view model does not stay with
    // the tab until the tab itself is destroyed.
    vm->deleteLater();
    if (!chosen) co_return;
    // At most one of the two is set; if the dialog was accepted with neither, nothing follows.
    if (picked) {
        auto asking = self->m_container.sendSessionsProvider().sendPairRequest(*picked, false);
        co_await std::move(asking);
    } else if (lookUp) {
        auto opening = self->runAddByAddress();
        co_await std::move(opening);
    }
}

QCoro::Task<> DevicesTabVm::runAddByAddress() {
    // Owned by the tab and watched by a QPointer, as the tab's destruction could delete it before
    // the dialog returns.
    QPointer<AddByAddressVm> vm = new AddByAddressVm(m_container, this);
    auto asking = m_dialogs.addByAddress(vm);
    co_await std::move(asking);
    // A lookup still running goes on without the dialog.
    if (vm) vm->deleteLater();
}

}  // namespace quendrel
