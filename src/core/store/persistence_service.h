#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include "locale/app_locale.h"
#include "platform/platform.h"
#include "records/enums.h"
#include "records/favorite_device.h"
#include "records/history_entry.h"
#include "records/stored_security_context.h"
#include "store/persisted_list.h"
#include "store/preferences_store.h"
#include "store/setting.h"

namespace quendrel {

class LocaleState;

// What start-up (or a test) supplies to the settings store.
struct PersistenceOptions {
    // The application-data folder; empty means the platform's.
    QString directory;
    Platform platform = checkPlatform();
    // This computer's name; the machine's host name by default.
    std::function<QString()> computerName;
    // Makes a new identity on the first start.
    std::function<StoredSecurityContext()> makeIdentity;
    // Where the stored locale is applied; the process-wide one by default.
    LocaleState* locale = nullptr;
};

struct WindowGeometry {
    std::optional<QSizeF> size;
    std::optional<QPointF> position;
};

// Each stored setting once: its key, its type and what it reads as when the
// store holds no value of its kind. The stored encodings are in setting.h.
namespace setting {
inline const Setting<QString> alias{"alias", QStringLiteral("My Device")};
inline const Setting<int> port{"port", 49284};
inline const Setting<bool> multicastScan{"multicast_scan", true};
inline const Setting<QString> multicastGroup{"multicast_group", QStringLiteral("224.0.0.192")};
inline const OptionalSetting<int> multicastPort{"multicast_port"};
inline const Setting<bool> fullNetScan{"full_net_scan", true};
inline const OptionalSetting<QString> scanIpRange{"scan_ip_range"};
inline const Setting<ThemeMode> themeMode{"theme_mode", ThemeMode::system};
inline const OptionalSetting<QColor> primaryColor{"primary_color"};
inline const OptionalSetting<AppLocale> locale{"locale"};
// Reads as the default folder when unset.
inline const OptionalSetting<QString> uploadPath{"upload_path"};
inline const Setting<bool> autostart{"autostart", true};
inline const Setting<bool> closeToTray{"close_to_tray", true};
inline const OptionalSetting<QString> passwordHash{"password_hash"};
inline const Setting<bool> passwordNum{"password_num", false};
inline const Setting<bool> filePreviews{"file_previews", true};
inline const Setting<bool> gridView{"grid_view", true};
inline const Setting<bool> deleteSaved{"delete_saved", false};
inline const Setting<bool> overwriteExisting{"overwrite_existing", false};
inline const Setting<bool> uploadInfo{"upload_info", true};
inline const Setting<bool> blockUnpaired{"block_unpaired", false};
inline const Setting<bool> hideUnpaired{"hide_unpaired", false};
inline const Setting<int> hideDeviceTypes{"hide_device_types", 0};

inline const OptionalSetting<int> version{"version"};
inline const OptionalSetting<QString> instanceToken{"instance_token"};
inline const OptionalSetting<QString> privateKey{"key"};
inline const OptionalSetting<QString> certificate{"cert"};
inline const OptionalSetting<QString> fingerprint{"fingerprint"};

inline const OptionalSetting<double> windowX{"window_pos_x"};
inline const OptionalSetting<double> windowY{"window_pos_y"};
inline const OptionalSetting<double> windowWidth{"window_width"};
inline const OptionalSetting<double> windowHeight{"window_height"};
}  // namespace setting

// The typed settings store, reading and writing the settings above. Readers
// answer from memory; writers complete once the change is committed, and
// fail (leaving the stored value as it was) when it cannot be.
class PersistenceService {
public:
    static constexpr const char* fileName = "preferences.sqlite3";

    // Opens the store (a store that cannot be opened or read fails, naming
    // its file; on Windows it is moved aside and a fresh one started),
    // applies the stored locale and writes what must exist from the first
    // start on: a first-start value of the wrong kind counts as missing.
    static QCoro::Task<std::unique_ptr<PersistenceService>> initialize(
        PersistenceOptions options = {});

    // True once `initialize` found no receive folder; the settings page
    // clears it after offering its first-start prompt.
    static bool isFirstStart();
    static void setFirstStart(bool value);

    PreferencesStore& store() { return *m_store; }
    const QString& directory() const { return m_directory; }

    QString getAlias() const { return read(setting::alias); }
    int getPort() const { return read(setting::port); }
    bool getMulticastScan() const { return read(setting::multicastScan); }
    QString getMulticastGroup() const { return read(setting::multicastGroup); }
    std::optional<int> getMulticastPort() const { return read(setting::multicastPort); }
    bool getFullNetScan() const { return read(setting::fullNetScan); }
    std::optional<QString> getScanIpRange() const { return read(setting::scanIpRange); }
    ThemeMode getThemeMode() const { return read(setting::themeMode); }
    std::optional<QColor> getPrimaryColor() const { return read(setting::primaryColor); }
    std::optional<AppLocale> getLocale() const { return read(setting::locale); }
    QString getUploadPath() const {
        return read(setting::uploadPath).value_or(defaultUploadPath());
    }
    bool getAutostart() const { return read(setting::autostart); }
    bool getCloseToTray() const { return read(setting::closeToTray); }
    std::optional<QString> getPasswordHash() const { return read(setting::passwordHash); }
    bool getPasswordNum() const { return read(setting::passwordNum); }
    bool getFilePreviews() const { return read(setting::filePreviews); }
    bool getGridView() const { return read(setting::gridView); }
    bool getDeleteSaved() const { return read(setting::deleteSaved); }
    bool getOverwriteExisting() const { return read(setting::overwriteExisting); }
    bool getUploadInfo() const { return read(setting::uploadInfo); }
    bool getBlockUnpaired() const { return read(setting::blockUnpaired); }
    bool getHideUnpaired() const { return read(setting::hideUnpaired); }
    int getHideDeviceTypes() const { return read(setting::hideDeviceTypes); }

    QCoro::Task<> storeAlias(QString value) { return write(setting::alias, value); }
    QCoro::Task<> storePort(int value) { return write(setting::port, value); }
    QCoro::Task<> storeMulticastScan(bool value) { return write(setting::multicastScan, value); }
    QCoro::Task<> storeMulticastGroup(QString value) {
        return write(setting::multicastGroup, value);
    }
    QCoro::Task<> storeMulticastPort(std::optional<int> value) {
        return write(setting::multicastPort, value);
    }
    QCoro::Task<> storeFullNetScan(bool value) { return write(setting::fullNetScan, value); }
    QCoro::Task<> storeScanIpRange(std::optional<QString> value) {
        return write(setting::scanIpRange, value);
    }
    QCoro::Task<> storeThemeMode(ThemeMode value) { return write(setting::themeMode, value); }
    QCoro::Task<> storePrimaryColor(std::optional<QColor> value) {
        return write(setting::primaryColor, value);
    }
    QCoro::Task<> storeLocale(std::optional<AppLocale> value) {
        return write(setting::locale, value);
    }
    QCoro::Task<> storeAutostart(bool value) { return write(setting::autostart, value); }
    QCoro::Task<> storeCloseToTray(bool value) { return write(setting::closeToTray, value); }
    // An empty hash removes the PIN.
    QCoro::Task<> storePasswordHash(std::optional<QString> value) {
        if (value && value->isEmpty()) value.reset();
        return write(setting::passwordHash, value);
    }
    QCoro::Task<> storePasswordNum(bool value) { return write(setting::passwordNum, value); }
    QCoro::Task<> storeFilePreviews(bool value) { return write(setting::filePreviews, value); }
    QCoro::Task<> storeGridView(bool value) { return write(setting::gridView, value); }
    QCoro::Task<> storeDeleteSaved(bool value) { return write(setting::deleteSaved, value); }
    QCoro::Task<> storeOverwriteExisting(bool value) {
        return write(setting::overwriteExisting, value);
    }
    QCoro::Task<> storeUploadInfo(bool value) { return write(setting::uploadInfo, value); }
    QCoro::Task<> storeBlockUnpaired(bool value) { return write(setting::blockUnpaired, value); }
    QCoro::Task<> storeHideUnpaired(bool value) { return write(setting::hideUnpaired, value); }
    QCoro::Task<> storeHideDeviceTypes(int value) { return write(setting::hideDeviceTypes, value); }

    std::optional<QString> getInstanceToken() const;
    // Throws StoreError when any of the three entries is absent.
    StoredSecurityContext getSecurityContext() const;

    const QList<FavoriteDevice>& getFavorites() const { return m_favorites.records(); }
    QCoro::Task<> setFavorites(QList<FavoriteDevice> value);
    const HistoryList& getReceiveHistory() const { return m_history.records(); }
    QCoro::Task<> setReceiveHistory(HistoryList value);
    // Puts `entry` first in the stored history, writing that one entry. Held
    // by nobody else, getReceiveHistory() grows in place.
    void prependReceiveHistory(const Shared<HistoryEntry>& entry);

    WindowGeometry getWindowGeometry() const;
    QCoro::Task<> storeWindowX(double value) { return write(setting::windowX, value); }
    QCoro::Task<> storeWindowY(double value) { return write(setting::windowY, value); }
    QCoro::Task<> storeWindowWidth(double value) { return write(setting::windowWidth, value); }
    QCoro::Task<> storeWindowHeight(double value) { return write(setting::windowHeight, value); }

    // "<application data>/Inbox", with the platform's separator.
    QString defaultUploadPath() const;
    QString defaultDeviceName() const;

    // Removes every entry (the log page's reset).
    QCoro::Task<> clear();

private:
    PersistenceService(std::unique_ptr<PreferencesStore> store, PersistenceOptions options);
    static std::unique_ptr<PersistenceService> open(const QString& path,
                                                    const PersistenceOptions& options);
    static std::unique_ptr<PersistenceService> openAndLoad(const QString& path,
                                                           const PersistenceOptions& options);
    void writeFirstStartValues();

    template <class T>
    T read(const Setting<T>& setting) const {
        return readSetting(*m_store, setting);
    }
    template <class T>
    std::optional<T> read(const OptionalSetting<T>& setting) const {
        return readSetting(*m_store, setting);
    }
    // Completes once written; a StoreError reaches whoever awaits it.
    template <class S, class V>
    QCoro::Task<> write(const S& setting, V value) {
        writeSetting(*m_store, setting, value);
        co_return;
    }

    std::unique_ptr<PreferencesStore> m_store;
    QString m_directory;
    PersistenceOptions m_options;
    PersistedList<FavoriteDevice> m_favorites;
    PersistedList<Shared<HistoryEntry>> m_history;
};

}  // namespace quendrel
