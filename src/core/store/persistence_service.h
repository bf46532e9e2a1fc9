#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/locale/app_locale.h"
#include "core/platform/platform.h"
#include "core/records/enums.h"
#include "core/records/favorite_device.h"
#include "core/records/history_entry.h"
#include "core/records/stored_security_context.h"
#include "core/store/persisted_list.h"
#include "core/store/preferences_store.h"
#include "core/store/setting.h"
#include "core/store/settings_change.h"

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
    // The received-files history is read when first asked for instead of while the store opens:
    // a window then shows before a long history is read.
    bool historyOnFirstUse = false;
};

struct WindowGeometry {
    std::optional<QSizeF> size;
    std::optional<QPointF> position;
};

// Each stored setting once: its key, its type, what it reads as when the
// store holds no value of its kind and the field of SettingsState it fills.
// The stored encodings are in setting.h.
namespace setting {
inline const Setting<QString> alias{"alias", QStringLiteral("My Device"),
                                    &SettingsState::deviceName};
inline const Setting<int> port{"port", 49284, &SettingsState::port};
inline const Setting<bool> multicastScan{"multicast_scan", true, &SettingsState::multicastScan};
inline const Setting<QString> multicastGroup{"multicast_group", QStringLiteral("224.0.0.192"),
                                             &SettingsState::multicastGroup};
inline const OptionalSetting<int> multicastPort{"multicast_port", &SettingsState::multicastPort};
inline const Setting<bool> fullNetScan{"full_net_scan", true, &SettingsState::fullNetScan};
inline const OptionalSetting<QString> scanIpRange{"scan_ip_range", &SettingsState::scanIpRange};
inline const Setting<ThemeMode> themeMode{"theme_mode", ThemeMode::system,
                                          &SettingsState::themeMode};
inline const OptionalSetting<QColor> primaryColor{"primary_color", &SettingsState::primaryColor};
inline const OptionalSetting<AppLocale> locale{"locale", &SettingsState::locale};
// Reads as the default folder when unset.
inline const OptionalSetting<QString> uploadPath{"upload_path"};
inline const Setting<bool> autostart{"autostart", true, &SettingsState::autostart};
inline const Setting<bool> closeToTray{"close_to_tray", true, &SettingsState::closeToTray};
inline const OptionalSetting<QString> passwordHash{"password_hash", &SettingsState::passwordHash};
inline const Setting<bool> passwordNum{"password_num", false, &SettingsState::passwordNum};
inline const Setting<bool> filePreviews{"file_previews", true, &SettingsState::filePreviews};
inline const Setting<bool> gridView{"grid_view", true, &SettingsState::gridView};
inline const Setting<bool> deleteSaved{"delete_saved", false, &SettingsState::deleteSaved};
inline const Setting<bool> overwriteExisting{"overwrite_existing", false,
                                             &SettingsState::overwriteExisting};
inline const Setting<bool> uploadInfo{"upload_info", true, &SettingsState::uploadInfo};
inline const Setting<bool> blockUnpaired{"block_unpaired", false, &SettingsState::blockUnpaired};
inline const Setting<bool> hideUnpaired{"hide_unpaired", false, &SettingsState::hideUnpaired};
inline const Setting<int> hideDeviceTypes{"hide_device_types", 0, &SettingsState::hideDeviceTypes};

inline const OptionalSetting<int> version{"version"};
inline const OptionalSetting<QString> instanceToken{"instance_token"};
inline const OptionalSetting<QString> privateKey{"key"};
inline const OptionalSetting<QString> certificate{"cert"};
inline const OptionalSetting<QString> fingerprint{"fingerprint"};

inline const OptionalSetting<double> windowX{"window_pos_x"};
inline const OptionalSetting<double> windowY{"window_pos_y"};
inline const OptionalSetting<double> windowWidth{"window_width"};
inline const OptionalSetting<double> windowHeight{"window_height"};

// Every setting above that fills a field of SettingsState: the settings
// holder reads them all when it starts.
inline const auto held = std::tie(
    alias, port, multicastScan, multicastGroup, multicastPort, fullNetScan, scanIpRange, themeMode,
    primaryColor, locale, autostart, closeToTray, passwordHash, passwordNum, filePreviews, gridView,
    deleteSaved, overwriteExisting, uploadInfo, blockUnpaired, hideUnpaired, hideDeviceTypes);
// All but `uploadPath`, which reads as the default folder when unset.
static_assert(std::tuple_size_v<decltype(held)> ==
              std::tuple_size_v<std::decay_t<decltype(SettingsState::fields())>> - 1);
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

    // Any setting declared above, by its declaration.
    template <class T>
    T get(const Setting<T>& setting) const {
        return readSetting(*m_store, setting);
    }
    template <class T>
    std::optional<T> get(const OptionalSetting<T>& setting) const {
        return readSetting(*m_store, setting);
    }
    // Completes once written; a StoreError reaches whoever awaits it.
    template <class T>
    QCoro::Task<> store(const Setting<T>& setting, std::type_identity_t<T> value) {
        return write(setting, std::move(value));
    }
    template <class T>
    QCoro::Task<> store(const OptionalSetting<T>& setting,
                        std::optional<std::type_identity_t<T>> value) {
        return write(setting, std::move(value));
    }
    // Writes every setting of `change` in one commit: all are stored, or
    // none is when one of them cannot be.
    QCoro::Task<> store(SettingsChange change);

    // The stored receive folder, else the default one.
    QString getUploadPath() const { return get(setting::uploadPath).value_or(defaultUploadPath()); }

    // Throws StoreError when any of the three entries is absent.
    StoredSecurityContext getSecurityContext() const;

    const QList<FavoriteDevice>& getFavorites() const { return m_favorites.records(); }
    QCoro::Task<> setFavorites(QList<FavoriteDevice> value);
    const HistoryList& getReceiveHistory() const { return history().records(); }
    // Whether the history was read from the database yet (it is read on first use).
    bool receiveHistoryLoaded() const { return m_historyLoaded; }
    // Reads at most `rows` more entries of the stored history, for a reader that must not hold
    // the event loop for the whole of a long one; true once it is read whole (at once when it
    // was). Nothing may change the history between the parts.
    bool loadReceiveHistoryPart(qsizetype rows);
    // The entries read so far by loadReceiveHistoryPart, in order.
    const HistoryList& receiveHistoryReadSoFar() const { return m_history.records(); }
    QCoro::Task<> setReceiveHistory(HistoryList value);
    // Puts `entry` first in the stored history, writing that one entry. Held
    // by nobody else, getReceiveHistory() grows in place.
    void prependReceiveHistory(const Shared<HistoryEntry>& entry);
    // Takes the entries at `removedAt` (ascending) out of the stored history and puts `front`,
    // when given, first, writing only those entries; in place as prependReceiveHistory is.
    void spliceReceiveHistory(const std::optional<Shared<HistoryEntry>>& front,
                              const std::vector<qsizetype>& removedAt);

    WindowGeometry getWindowGeometry() const;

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
    // The stored history, read on first use.
    PersistedList<Shared<HistoryEntry>>& history() const;
    void loadHistory() const;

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
    // Read on first use, by readers too.
    mutable PersistedList<Shared<HistoryEntry>> m_history;
    mutable bool m_historyLoaded = false;
    // While the history is read a part at a time: the texts shared so far and the rows that
    // could not be read.
    struct HistoryReading {
        QHash<QString, QString> held;
        std::vector<PersistedList<Shared<HistoryEntry>>::Problem> problems;
    };
    mutable std::optional<HistoryReading> m_historyReading;
};

}  // namespace quendrel
