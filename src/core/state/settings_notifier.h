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

    QCoro::Task<> setAlias(QString value);
    QCoro::Task<> setPort(int value);
    QCoro::Task<> setMulticastScan(bool value);
    QCoro::Task<> setMulticastGroup(QString value);
    QCoro::Task<> setMulticastPort(std::optional<int> value);
    QCoro::Task<> setFullNetScan(bool value);
    QCoro::Task<> setScanIpRange(std::optional<QString> value);
    QCoro::Task<> setThemeMode(ThemeMode value);
    QCoro::Task<> setPrimaryColor(std::optional<QColor> value);
    QCoro::Task<> setLocale(std::optional<AppLocale> value);
    QCoro::Task<> setAutostart(bool value);
    QCoro::Task<> setCloseToTray(bool value);
    // An empty text or none removes the PIN.
    QCoro::Task<> setPassword(std::optional<QString> value);
    QCoro::Task<> setFilePreviews(bool value);
    QCoro::Task<> setGridView(bool value);
    QCoro::Task<> setDeleteSaved(bool value);
    QCoro::Task<> setOverwriteExisting(bool value);
    QCoro::Task<> setUploadInfo(bool value);
    QCoro::Task<> setBlockUnpaired(bool value);
    QCoro::Task<> setHideUnpaired(bool value);
    QCoro::Task<> setHideDeviceTypes(QList<DeviceType> types);

private:
    PersistenceService& m_persistence;
};

// The bit set of hidden kinds: bit n for the DeviceType at position n.
int deviceTypeBits(const QList<DeviceType>& types);
QList<DeviceType> deviceTypesOfBits(int bits);

}  // namespace quendrel
