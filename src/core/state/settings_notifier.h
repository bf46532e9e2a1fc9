#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/settings_state.h"
#include "core/state/holder.h"
#include "core/store/settings_change.h"

namespace quendrel {

class PersistenceService;

// Every setting, read once from the store; each setter writes its key first
// and changes the held value only once the write succeeded.
class SettingsNotifier : public Holder<SettingsState> {
public:
    explicit SettingsNotifier(PersistenceService& persistence, QObject* parent = nullptr);

    static SettingsState loadSettings(const PersistenceService& persistence);

    // Any setting by its declaration (setting::gridView, ...).
    template <class T>
    QCoro::Task<> set(const Setting<T>& setting, std::type_identity_t<T> value) {
        return change(SettingsChange(setting, value));
    }
    template <class T>
    QCoro::Task<> set(const OptionalSetting<T>& setting,
                      std::optional<std::type_identity_t<T>> value) {
        return change(SettingsChange(setting, value));
    }
    // Related settings together: all are written in one commit and the held
    // value is replaced once, or, when the write fails, neither changes.
    QCoro::Task<> change(SettingsChange changes);

    // The PIN's hash and whether it is digits only, in one commit; an empty
    // text or none removes the PIN.
    QCoro::Task<> setPassword(std::optional<QString> value);
    // Stored as the bit set of deviceTypeBits.
    QCoro::Task<> setHideDeviceTypes(QList<DeviceType> types);

private:
    PersistenceService& m_persistence;
};

// The bit set of hidden kinds: bit n for the DeviceType at position n.
int deviceTypeBits(const QList<DeviceType>& types);
QList<DeviceType> deviceTypesOfBits(int bits);

}  // namespace quendrel
