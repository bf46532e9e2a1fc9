/*
 * Drives the address dialog: the typed text becomes an address, the device there is asked for its
 * details, and one that answers is sent a pairing request. lookUp() does the waiting as a detached
 * coroutine, and submit() ignores further calls while the busy flag is set. A failed lookup
 * reports back to the dialog if it still exists; a successful one asks it to close and goes on
 * without it.
 */
#include "devices/add_by_address_vm.h"

#include <QPointer>

#include "locale_settings.h"
#include "state/send_notifier.h"
#include "state/settings_notifier.h"
#include "state/state_container.h"
#include "state/transfer_hooks.h"
#include "translations.h"
#include "util/detached.h"

namespace quendrel {

// The port is copied here, so the hint and the parsing agree for the dialog's whole life, whatever
// happens to the setting.
AddByAddressVm::AddByAddressVm(StateContainer& container, QObject* parent)
    : QObject(parent),
      m_container(container),
      m_portSetting(container.settingsProvider().value().port) {
    connect(&LocaleSettings::instance().state(), &LocaleState::changed, this,
            &AddByAddressVm::textsChanged);
}

QString AddByAddressVm::title() const {
    return currentTranslations().systemInfo().lookupIpAddress();
}

QString AddByAddressVm::portHint() const {
    return currentTranslations().networkSettings().portOptionalDefault(m_portSetting);
}

QString AddByAddressVm::addressHint() const {
    return currentTranslations().addDevice().deviceAddressExample();
}

QString AddByAddressVm::failedText() const {
    return currentTranslations().peerNotices().failedToConnect();
}

QString AddByAddressVm::cancelLabel() const {
    return currentTranslations().answers().cancel();
}

QString AddByAddressVm::submitLabel() const {
    return currentTranslations().actions().submit();
}

void AddByAddressVm::submit(const QString& text) {
    if (m_busy) return;
    const std::optional<TypedAddress> address = parseTypedAddress(text, m_portSetting);
    if (!address) return;
    // Has to come before the lookUp() call, because a QCoro task runs at once up to its first wait
    // and may already clear the flag on failure.
    m_busy = true;
    emit changed();
    startDetached(this, lookUp(*address), QStringLiteral("Devices"),
                  QStringLiteral("Looking up a typed address"));
}

QCoro::Task<> AddByAddressVm::lookUp(TypedAddress address) {
    // Becomes null when the dialog is destroyed during a wait; `this` would then dangle.
    const QPointer<AddByAddressVm> self(this);
    // The hooks and the sessions live with the container, longer than this dialog.
    TransferHooks& hooks = m_container.transferHooks();
    SendNotifier& sessions = m_container.sendSessionsProvider();
    auto asking = hooks.requestDeviceInfo(address.ip, address.port);
    const std::optional<Device> device = co_await std::move(asking);
    if (!device) {
        if (!self) co_return;
        self->m_busy = false;
        self->m_failed = true;
        emit self->changed();
        co_return;
    }
    // A dialog already closed is not asked to close again, but the device found still gets its
    // pairing request.
    if (self && self->m_shown) emit self->closeRequested();
    auto pairing = sessions.sendPairRequest(*device, true);
    co_await std::move(pairing);
}

}  // namespace quendrel
