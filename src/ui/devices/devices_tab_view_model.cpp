/*
 * Shows the paired devices as rows and runs the work behind each action on them. follow() copies
 * the favorites into m_rows whenever their holder changes, while drop() changes the rows first and
 * then dispatches the same move to the holder. The dialog flows are coroutines started detached:
 * they wait for an answer and then dispatch an action, send a pair request or open the next
 * dialog. The tab may be destroyed during such a wait, so what is needed afterwards is kept in
 * locals or reached through a QPointer.
 */
#include "ui/devices/devices_tab_view_model.h"

#include <algorithm>

#include <QPointer>

#include "core/platform/platform.h"
#include "core/state/favorites_notifier.h"
#include "core/state/send_notifier.h"
#include "core/util/detached.h"
#include "i18n/locale_settings.h"
#include "translations.h"
#include "ui/common/engine_singleton.h"
#include "ui/common/formatting.h"
#include "ui/devices/add_by_address_view_model.h"
#include "ui/devices/add_device_view_model.h"
#include "ui/devices/device_rules.h"
#include "ui/dialogs/qml_dialog_service.h"

namespace quendrel {

namespace {

const QString loggerName = QStringLiteral("Devices");

}  // namespace

DevicesTabViewModel::DevicesTabViewModel(Services services, QmlDialogService& dialogs,
                                         QObject* parent)
    : QObject(parent), m_services(services), m_dialogs(dialogs) {
    connect(&services.favorites, &HolderBase::changed, this, &DevicesTabViewModel::follow);
    connect(&LocaleSettings::instance().state(), &LocaleState::changed, this,
            &DevicesTabViewModel::textsChanged);
    follow();
}

DevicesTabViewModel* DevicesTabViewModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    return EngineSingleton<DevicesTabViewModel>::create(engine, scriptEngine);
}

void DevicesTabViewModel::follow() {
    // Read before the rows change, so that emptyChanged is sent only on a step between no rows and
    // some.
    const bool wasEmpty = empty();
    QList<DeviceRowsModel::Row> rows;
    for (const FavoriteDevice& device : m_services.favorites.value()) {
        rows.append({device.id, device.displayName(), deviceTypeIcon(device.deviceType)});
    }
    m_rows.setRows(rows);
    if (empty() != wasEmpty) emit emptyChanged();
}

QString DevicesTabViewModel::emptyText() const {
    return currentTranslations().devices().noPairedDevices();
}

QString DevicesTabViewModel::deleteLabel() const {
    return currentTranslations().actions().deleteLabel();
}

bool DevicesTabViewModel::dragByHandle() const {
    return isDesktop();
}

bool DevicesTabViewModel::isWide(double windowWidth) const {
    return windowWidth > maxWidth;
}

double DevicesTabViewModel::sideMargin(double windowWidth) const {
    return isWide(windowWidth) ? 15 : 0;
}

double DevicesTabViewModel::verticalMargin(double windowWidth) const {
    // A wide window that still has the mobile layout gets side margins but no vertical ones.
    return isWide(windowWidth) && !isMobileLayout(windowWidth) ? 15 : 0;
}

void DevicesTabViewModel::drop(int oldIndex, int gap) {
    if (oldIndex < 0 || oldIndex >= m_rows.count()) return;
    // The upper limit is count() and not count() - 1, as there is a gap below the last row: with
    // three rows, row 0 dropped at gap 3 becomes row 2.
    const int newIndex = droppedRowIndex(oldIndex, std::clamp(gap, 0, m_rows.count()));
    if (newIndex == oldIndex) return;
    // Moved before the dispatch, so the view shows the new order without waiting for the holder.
    m_rows.moveRow(oldIndex, newIndex);
    startDetached(this,
                  m_services.favorites.dispatch(
                      ReorderFavoritesAction{.oldIndex = oldIndex, .newIndex = newIndex}),
                  loggerName, QStringLiteral("Reordering the paired devices"));
}

std::optional<FavoriteDevice> DevicesTabViewModel::deviceAt(int row) const {
    if (row < 0 || row >= m_rows.count()) return std::nullopt;
    // Goes by the row's key and not its position, since after a drop the rows can be ahead of the
    // stored order. A device no longer stored gives nullopt.
    const QString id = m_rows.rows().at(row).key;
    for (const FavoriteDevice& device : m_services.favorites.value()) {
        if (device.id == id) return device;
    }
    return std::nullopt;
}

bool DevicesTabViewModel::tabShown() const {
    return m_services.homeTab.value() == HomeTab::devices;
}

void DevicesTabViewModel::edit(int row) {
    const std::optional<FavoriteDevice> device = deviceAt(row);
    if (!device) return;
    startDetached(this, editPairedDevice(*device), loggerName,
                  QStringLiteral("Editing a paired device"));
}

void DevicesTabViewModel::remove(int row) {
    const std::optional<FavoriteDevice> device = deviceAt(row);
    if (!device) return;
    startDetached(this, deletePairedDevice(*device), loggerName,
                  QStringLiteral("Deleting a paired device"));
}

void DevicesTabViewModel::addDevice() {
    startDetached(this, runAddDevice(), loggerName, QStringLiteral("Adding a device"));
}

QCoro::Task<> DevicesTabViewModel::editPairedDevice(FavoriteDevice device) {
    // Taken before the wait, so nothing after it goes through `this`; the notifier itself has to
    // outlive the dialog.
    FavoritesNotifier& favorites = m_services.favorites;
    auto editing = m_dialogs.editPairedDevice(std::move(device));
    const std::optional<FavoriteDevice> edited = co_await std::move(editing);
    if (!edited) co_return;
    auto storing = favorites.dispatch(AddFavoriteAction{*edited});
    co_await std::move(storing);
}

// The device is taken by value and lives in the coroutine's frame; a reference to the local in
// remove() would dangle once that returns.
QCoro::Task<> DevicesTabViewModel::deletePairedDevice(FavoriteDevice device) {
    const QPointer<DevicesTabViewModel> self(this);
    const auto& t = currentTranslations();
    auto asking = m_dialogs.confirm(t.inbox().deleteNamedQuestion(device.displayName()),
                                    t.inbox().actionCannotBeUndone());
    const std::optional<bool> answer = co_await std::move(asking);
    // Comparing the optional with true turns down both a "no" and a missing answer. `self` is
    // tested before tabShown() is called on it, and a user who has left the tab meanwhile deletes
    // nothing.
    if (!self || answer != true || !self->tabShown()) co_return;
    auto removing = self->m_services.favorites.dispatch(
        RemoveFavoriteAction{.fingerprint = device.fingerprint});
    co_await std::move(removing);
}

QCoro::Task<> DevicesTabViewModel::runAddDevice() {
    const QPointer<DevicesTabViewModel> self(this);
    // The tab owns the view model, so destroying the tab during the wait deletes it as well; the
    // QPointer then reads null.
    QPointer<AddDeviceViewModel> vm = new AddDeviceViewModel(
        {m_services.nearby, m_services.favorites, m_services.transfer}, isDesktop(), this);
    auto asking = m_dialogs.addDevice(vm);
    const bool chosen = co_await std::move(asking);
    if (!self || !vm) co_return;
    // The choice is copied out before the view model is scheduled for deletion, which happens on a
    // cancelled dialog too.
    const std::optional<Device> picked = vm->picked();
    const bool lookUp = vm->lookUpChosen();
    vm->deleteLater();
    // A row may have been picked before the dialog was cancelled, so the pick counts only together
    // with `chosen`.
    if (!chosen) co_return;
    if (picked) {
        auto asking = self->m_services.sendSessions.sendPairRequest(*picked, false);
        co_await std::move(asking);
    } else if (lookUp) {
        // The address dialog opens only after the first one has finished, and this task lasts
        // until it has closed.
        auto opening = self->runAddByAddress();
        co_await std::move(opening);
    }
}

QCoro::Task<> DevicesTabViewModel::runAddByAddress() {
    QPointer<AddByAddressViewModel> vm = new AddByAddressViewModel(
        {m_services.settings, m_services.transfer, m_services.sendSessions}, this);
    auto asking = m_dialogs.addByAddress(vm);
    co_await std::move(asking);
    // A lookup still running goes on without the dialog.
    if (vm) vm->deleteLater();
}

}  // namespace quendrel
