/*
 * Takes a typed address from the dialog, asks the device there for its details and, if it answers,
 * sends it a pairing request. submit() parses the text and starts lookUp() as a detached
 * coroutine, with the busy flag barring a second lookup meanwhile. The coroutine may outlast the
 * dialog, so after its first wait it reaches the dialog only through a guarded pointer.
 */
#include "ui/devices/add_by_address_view_model.h"

#include <QPointer>

#include "core/state/send_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/transfer_hooks.h"
#include "core/util/detached.h"
#include "i18n/locale_settings.h"
#include "translations.h"

namespace quendrel {

// The port is read once, so the hint and submit() use the same number even if the setting changes
// while the dialog is open.
AddByAddressViewModel::AddByAddressViewModel(Services services, QObject* parent)
    : QObject(parent), m_services(services), m_portSetting(services.settings.value().port) {
    connect(&LocaleSettings::instance().state(), &LocaleState::changed, this,
            &AddByAddressViewModel::textsChanged);
}

QString AddByAddressViewModel::title() const {
    return currentTranslations().systemInfo().lookupIpAddress();
}

QString AddByAddressViewModel::portHint() const {
    return currentTranslations().networkSettings().portOptionalDefault(m_portSetting);
}

QString AddByAddressViewModel::addressHint() const {
    return currentTranslations().addDevice().deviceAddressExample();
}

QString AddByAddressViewModel::failedText() const {
    return currentTranslations().peerNotices().failedToConnect();
}

QString AddByAddressViewModel::cancelLabel() const {
    return currentTranslations().answers().cancel();
}

QString AddByAddressViewModel::submitLabel() const {
    return currentTranslations().actions().submit();
}

void AddByAddressViewModel::submit(const QString& text) {
    if (m_busy) return;
    const std::optional<TypedAddress> address = parseTypedAddress(text, m_portSetting);
    if (!address) return;
    // Set before lookUp() is called: a QCoro task starts running at once, and a failure without a
    // wait would clear the flag before it was set.
    m_busy = true;
    emit changed();
    startDetached(this, lookUp(*address), QStringLiteral("Devices"),
                  QStringLiteral("Looking up a typed address"));
}

QCoro::Task<> AddByAddressViewModel::lookUp(TypedAddress address) {
    const QPointer<AddByAddressViewModel> self(this);
    // The hooks and the sessions live longer than this dialog.
    TransferHooks& hooks = m_services.transfer;
    SendNotifier& sessions = m_services.sendSessions;
    auto asking = hooks.requestDeviceInfo(address.ip, address.port);
    const std::optional<Device> device = co_await std::move(asking);
    if (!device) {
        if (!self) co_return;
        self->m_busy = false;
        self->m_failed = true;
        emit self->changed();
        co_return;
    }
    // The dialog may be closed and its object still alive, so both are checked. The pairing below
    // needs neither.
    if (self && self->m_shown) emit self->closeRequested();
    auto pairing = sessions.sendPairRequest(*device, true);
    co_await std::move(pairing);
}

}  // namespace quendrel
