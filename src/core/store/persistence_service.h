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

// The typed settings store: one reader and one writer per key, each knowing
// its key, its kind and its default. Readers answer from memory; writers
// complete once the change is committed, and fail (leaving the stored value
// as it was) when it cannot be.
class PersistenceService {
public:
    static constexpr const char* fileName = "preferences.sqlite3";

    static constexpr int defaultPort = 49284;
    static constexpr const char* defaultMulticastGroup = "224.0.0.192";
    static constexpr const char* fallbackDeviceName = "My Device";

    // Opens the store (a store that cannot be opened fails, naming its file;
    // on Windows it is moved aside and a fresh one started), applies the
    // stored locale and writes what must exist from the first start on.
    static QCoro::Task<std::unique_ptr<PersistenceService>> initialize(
        PersistenceOptions options = {});

    // True once `initialize` found no receive folder; the settings page
    // clears it after offering its first-start prompt.
    static bool isFirstStart();
    static void setFirstStart(bool value);

    PreferencesStore& store() { return *m_store; }
    const QString& directory() const { return m_directory; }

    QString getAlias() const;
    int getPort() const;
    bool getMulticastScan() const;
    QString getMulticastGroup() const;
    std::optional<int> getMulticastPort() const;
    bool getFullNetScan() const;
    std::optional<QString> getScanIpRange() const;
    ThemeMode getThemeMode() const;
    std::optional<QColor> getPrimaryColor() const;
    std::optional<AppLocale> getLocale() const;
    QString getUploadPath() const;
    bool getAutostart() const;
    bool getCloseToTray() const;
    std::optional<QString> getPasswordHash() const;
    bool getPasswordNum() const;
    bool getFilePreviews() const;
    bool getGridView() const;
    bool getDeleteSaved() const;
    bool getOverwriteExisting() const;
    bool getUploadInfo() const;
    bool getBlockUnpaired() const;
    bool getHideUnpaired() const;
    int getHideDeviceTypes() const;

    QCoro::Task<> storeAlias(QString value);
    QCoro::Task<> storePort(int value);
    QCoro::Task<> storeMulticastScan(bool value);
    QCoro::Task<> storeMulticastGroup(QString value);
    QCoro::Task<> storeMulticastPort(std::optional<int> value);
    QCoro::Task<> storeFullNetScan(bool value);
    QCoro::Task<> storeScanIpRange(std::optional<QString> value);
    QCoro::Task<> storeThemeMode(ThemeMode value);
    QCoro::Task<> storePrimaryColor(std::optional<QColor> value);
    QCoro::Task<> storeLocale(std::optional<AppLocale> value);
    QCoro::Task<> storeAutostart(bool value);
    QCoro::Task<> storeCloseToTray(bool value);
    QCoro::Task<> storePasswordHash(std::optional<QString> value);
    QCoro::Task<> storePasswordNum(bool value);
    QCoro::Task<> storeFilePreviews(bool value);
    QCoro::Task<> storeGridView(bool value);
    QCoro::Task<> storeDeleteSaved(bool value);
    QCoro::Task<> storeOverwriteExisting(bool value);
    QCoro::Task<> storeUploadInfo(bool value);
    QCoro::Task<> storeBlockUnpaired(bool value);
    QCoro::Task<> storeHideUnpaired(bool value);
    QCoro::Task<> storeHideDeviceTypes(int value);

    std::optional<QString> getInstanceToken() const;
    // Throws StoreError when any of the three entries is absent.
    StoredSecurityContext getSecurityContext() const;

    const QList<FavoriteDevice>& getFavorites() const { return m_favorites.records(); }
    QCoro::Task<> setFavorites(QList<FavoriteDevice> value);
    const HistoryList& getReceiveHistory() const { return m_history.records(); }
    QCoro::Task<> setReceiveHistory(HistoryList value);

    WindowGeometry getWindowGeometry() const;
    QCoro::Task<> storeWindowX(double value);
    QCoro::Task<> storeWindowY(double value);
    QCoro::Task<> storeWindowWidth(double value);
    QCoro::Task<> storeWindowHeight(double value);

    // "<application data>/Inbox", with the platform's separator.
    QString defaultUploadPath() const;
    QString defaultDeviceName() const;

    // Removes every entry (the log page's reset).
    QCoro::Task<> clear();

private:
    PersistenceService(std::unique_ptr<PreferencesStore> store, PersistenceOptions options);
    static std::unique_ptr<PreferencesStore> openStore(const QString& path, Platform platform);
    QCoro::Task<> writeFirstStartValues();
    void loadLists();

    std::unique_ptr<PreferencesStore> m_store;
    QString m_directory;
    PersistenceOptions m_options;
    PersistedList<FavoriteDevice> m_favorites;
    PersistedList<Shared<HistoryEntry>> m_history;
};

}  // namespace quendrel
