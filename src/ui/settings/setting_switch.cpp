/*
 * Binds one on/off setting to a page row: the value is read live from the settings holder, a
 * request is written through it or through a replacement store, and the holder's changed signal
 * makes the row read again.
 */
#include "ui/settings/setting_switch.h"

#include "core/state/settings_notifier.h"
#include "core/util/detached.h"

namespace quendrel {

SettingSwitch::SettingSwitch(const Setting<bool>& setting, SettingsNotifier& settings, Title title,
                             Store store, QObject* parent)
    : QObject(parent),
      m_setting(setting),
      m_settings(settings),
      m_title(std::move(title)),
      m_store(std::move(store)) {
    connect(&settings, &HolderBase::changed, this, &SettingSwitch::changed);
}

bool SettingSwitch::value() const {
    return m_settings.value().*m_setting.field;
}

void SettingSwitch::request(bool value) {
    startDetached(this, store(value), QStringLiteral("Settings"),
                  QStringLiteral("Storing %1").arg(keyOf(m_setting)));
}

QCoro::Task<> SettingSwitch::store(bool value) {
    // An empty std::function tests false, so a row made without a store takes the plain write
    // below.
    if (m_store) return m_store(value);
    return m_settings.set(m_setting, value);
}

}  // namespace quendrel
