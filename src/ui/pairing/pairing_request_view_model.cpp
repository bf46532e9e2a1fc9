/*
 * Turns the person's answer to a pairing request into a stored device, a reply and a closed page.
 * approve() and edit() start coroutines that may outlast this object, so each holds a QPointer to
 * it and checks that before touching members after a co_await. Storing comes before the yes, so a
 * failed store sends no answer. m_storing blocks a second approval, and m_shown keeps a page that
 * is already gone from being closed again.
 */
#include "ui/pairing/pairing_request_view_model.h"

#include <QPointer>

#include "core/log/logger.h"
#include "core/util/detached.h"
#include "i18n/locale_settings.h"
#include "translations.h"
#include "ui/common/formatting.h"
#include "ui/dialogs/qml_dialog_service.h"

namespace quendrel {

namespace {

const QString loggerName = QStringLiteral("Pairing");

}  // namespace

PairingRequestViewModel::PairingRequestViewModel(FavoriteDevice candidate, PairingActions actions,
                                                 QmlDialogService& dialogs, QObject* parent)
    : QObject(parent),
      m_device(std::move(candidate)),
      m_actions(std::move(actions)),
      m_dialogs(dialogs) {}

QString PairingRequestViewModel::deviceIcon() const {
    return deviceTypeIcon(m_device.deviceType);
}

void PairingRequestViewModel::approve() {
    // A second press while the first is being stored would only store the same device again.
    if (m_storing || !m_shown) return;
    startDetached(this, approvePairing(), loggerName, QStringLiteral("Approving the pairing"));
}

void PairingRequestViewModel::decline() {
    // The no goes out even when the page is already closed; only the close signal depends on
    // m_shown.
    if (m_actions.respond) m_actions.respond(false);
    if (m_shown) emit closeRequested();
}

void PairingRequestViewModel::edit() {
    if (!m_shown) return;
    startDetached(this, editPendingPairing(), loggerName,
                  QStringLiteral("Editing the pending device"));
}

QCoro::Task<> PairingRequestViewModel::approvePairing() {
    const QPointer<PairingRequestViewModel> self(this);
    // Copies: the page may be gone when the store is done, and the answer goes out regardless.
    const FavoriteDevice device = m_device;
    const PairingActions actions = m_actions;
    // QCoro tasks start running at once, so the flag is set before approve() returns and a second
    // press finds it.
    m_storing = true;
    try {
        // Thrown inside the try, so a missing store ends like a failed one: logged, with no answer
        // given.
        if (!actions.store) throw std::logic_error("nothing stores paired devices");
        auto storing = actions.store(device);
        co_await std::move(storing);
    } catch (const std::exception& e) {
        // The request keeps waiting: the person may try again, decline or leave.
        Logger(loggerName)
            .warning(QStringLiteral("Could not store %1 as paired").arg(device.displayName()),
                     QString::fromUtf8(e.what()));
        if (self) self->m_storing = false;
        co_return;
    }
    if (actions.respond) actions.respond(true);
    if (!self) co_return;
    self->m_storing = false;
    if (!self->m_shown) co_return;
    emit self->closeRequested();
    self->m_dialogs.showInfoSnackBar(
        currentTranslations().pairing().pairedWith(device.displayName()));
}

QCoro::Task<> PairingRequestViewModel::editPendingPairing() {
    const QPointer<PairingRequestViewModel> self(this);
    auto editing = m_dialogs.editPairedDevice(m_device);
    const std::optional<FavoriteDevice> edited = co_await std::move(editing);
    // Without a result the device stays as it was, and no change is signalled.
    if (!self || !edited) co_return;
    self->m_device = *edited;
    emit self->deviceChanged();
}

}  // namespace quendrel
