/*
 * Links a QML switch to the stored setting: store() writes through the notifier, whose change
 * signal makes QML read checked() again. Once the notifier is destroyed, checked() is false and
 * store() does nothing.
 */
#include "ui/inbox/delete_saved_switch.h"

#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/detached.h"

namespace quendrel {

DeleteSavedSwitch::DeleteSavedSwitch(SettingsNotifier& settings, QObject* parent)
    : QObject(parent), m_settings(&settings) {
    // Forwards a change of any setting, so checkedChanged can come with the same value.
    connect(&settings, &SettingsNotifier::changed, this, &DeleteSavedSwitch::checkedChanged);
}

bool DeleteSavedSwitch::checked() const {
    return m_settings && m_settings->value().deleteSaved;
}

void DeleteSavedSwitch::store(bool value) {
    if (!m_settings) return;
    startDetached(this, m_settings->set(setting::deleteSaved, value), QStringLiteral("Inbox"),
                  QStringLiteral("Storing the setting deleteSaved"));
}

}  // namespace quendrel
