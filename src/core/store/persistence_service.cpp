#include "store/persistence_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QSysInfo>

#include "locale/locale_state.h"
#include "log/logger.h"
#include "security/security_context.h"

namespace quendrel {

namespace key {
constexpr auto alias = "alias";
constexpr auto port = "port";
constexpr auto multicastScan = "multicast_scan";
constexpr auto multicastGroup = "multicast_group";
constexpr auto multicastPort = "multicast_port";
constexpr auto fullNetScan = "full_net_scan";
constexpr auto scanIpRange = "scan_ip_range";
constexpr auto themeMode = "theme_mode";
constexpr auto primaryColor = "primary_color";
constexpr auto locale = "locale";
constexpr auto uploadPath = "upload_path";
constexpr auto autostart = "autostart";
constexpr auto closeToTray = "close_to_tray";
constexpr auto passwordHash = "password_hash";
constexpr auto passwordNum = "password_num";
constexpr auto filePreviews = "file_previews";
constexpr auto gridView = "grid_view";
constexpr auto deleteSaved = "delete_saved";
constexpr auto overwriteExisting = "overwrite_existing";
constexpr auto uploadInfo = "upload_info";
constexpr auto blockUnpaired = "block_unpaired";
constexpr auto hideUnpaired = "hide_unpaired";
constexpr auto hideDeviceTypes = "hide_device_types";
constexpr auto version = "version";
constexpr auto instanceToken = "instance_token";
constexpr auto privateKey = "key";
constexpr auto certificate = "cert";
constexpr auto fingerprint = "fingerprint";
constexpr auto devices = "devices";
constexpr auto files = "files";
constexpr auto windowX = "window_pos_x";
constexpr auto windowY = "window_pos_y";
constexpr auto windowWidth = "window_width";
constexpr auto windowHeight = "window_height";
}  // namespace key

namespace {

bool firstStart = false;

QString k(const char* name) {
    return QString::fromLatin1(name);
}

QString newInstanceToken() {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString token;
    for (int i = 0; i < 24; ++i) {
        token += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]);
    }
    return token;
}

// Keeps a store that could not be opened beside the new one, so nothing in
// it is destroyed.
void moveAside(const QString& path) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (!QFile::exists(path + suffix)) continue;
        QFile::remove(target + suffix);
        if (!QFile::rename(path + suffix, target + suffix)) {
            throw StoreError(QStringLiteral("Cannot move the unreadable preferences store %1 aside")
                                 .arg(path + suffix)
                                 .toStdString());
        }
    }
    Logger(QStringLiteral("Init"))
        .warning(QStringLiteral("The preferences store could not be opened; it was kept as %1")
                     .arg(target));
}

}  // namespace

bool PersistenceService::isFirstStart() {
    return firstStart;
}
void PersistenceService::setFirstStart(bool value) {
    firstStart = value;
}

PersistenceService::PersistenceService(std::unique_ptr<PreferencesStore> store,
                                       PersistenceOptions options)
    : m_store(std::move(store)),
      m_directory(options.directory),
      m_options(std::move(options)),
      m_favorites(*m_store, k(key::devices)),
      m_history(*m_store, k(key::files)) {}

std::unique_ptr<PreferencesStore> PersistenceService::openStore(const QString& path,
                                                                Platform platform) {
    try {
        return PreferencesStore::open(path);
    } catch (const StoreError& e) {
        if (platform != Platform::windows) {
            throw StoreError(QStringLiteral("The preferences store could not be initialised: %1")
                                 .arg(QString::fromUtf8(e.what()))
                                 .toStdString());
        }
        moveAside(path);
        return PreferencesStore::open(path);
    }
}

QCoro::Task<std::unique_ptr<PersistenceService>> PersistenceService::initialize(
    PersistenceOptions options) {
    if (options.directory.isEmpty()) {
        options.directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    if (!options.computerName) options.computerName = [] { return QSysInfo::machineHostName(); };
    if (!options.makeIdentity) options.makeIdentity = [] { return createSecurityContext(); };
    if (!options.locale) options.locale = &LocaleState::instance();

    auto store =
        openStore(QDir(options.directory).filePath(QLatin1String(fileName)), options.platform);
    std::unique_ptr<PersistenceService> service(
        new PersistenceService(std::move(store), std::move(options)));
    service->loadLists();

    if (const auto tag = service->m_store->getString(k(key::locale))) {
        service->m_options.locale->applyLocaleTag(*tag);
    } else {
        service->m_options.locale->useDeviceLocale();
    }
    co_await service->writeFirstStartValues();
    co_return service;
}

void PersistenceService::loadLists() {
    const auto report = [](const char* name, const auto& problems) {
        for (const auto& problem : problems) {
            Logger(QStringLiteral("Init"))
                .warning(QStringLiteral("Skipping an unreadable entry of the stored list \"%1\"; "
                                        "it is kept as it is")
                             .arg(QLatin1String(name)),
                         problem.error);
        }
    };
    report(key::devices, m_favorites.load());
    report(key::files, m_history.load());
}

QCoro::Task<> PersistenceService::writeFirstStartValues() {
    PreferencesStore& s = *m_store;
    if (!s.contains(k(key::version))) s.setInt(k(key::version), 1);
    if (!s.contains(k(key::uploadPath))) {
        firstStart = true;
        s.setString(k(key::uploadPath), defaultUploadPath());
    }
    if (!s.contains(k(key::fingerprint)) || !s.contains(k(key::privateKey)) ||
        !s.contains(k(key::certificate))) {
        const StoredSecurityContext identity = m_options.makeIdentity();
        s.setString(k(key::privateKey), identity.privateKey);
        s.setString(k(key::certificate), identity.certificate);
        s.setString(k(key::fingerprint), identity.certificateHash);
    }
    if (!s.contains(k(key::instanceToken))) s.setString(k(key::instanceToken), newInstanceToken());
    if (!s.contains(k(key::alias))) s.setString(k(key::alias), defaultDeviceName());
    co_return;
}

// Readers ------------------------------------------------------------------

QString PersistenceService::getAlias() const {
    return m_store->getString(k(key::alias)).value_or(QLatin1String(fallbackDeviceName));
}
int PersistenceService::getPort() const {
    return static_cast<int>(m_store->getInt(k(key::port)).value_or(defaultPort));
}
bool PersistenceService::getMulticastScan() const {
    return m_store->getBool(k(key::multicastScan)).value_or(true);
}
QString PersistenceService::getMulticastGroup() const {
    return m_store->getString(k(key::multicastGroup))
        .value_or(QLatin1String(defaultMulticastGroup));
}
std::optional<int> PersistenceService::getMulticastPort() const {
    if (auto v = m_store->getInt(k(key::multicastPort))) return static_cast<int>(*v);
    return std::nullopt;
}
bool PersistenceService::getFullNetScan() const {
    return m_store->getBool(k(key::fullNetScan)).value_or(true);
}
std::optional<QString> PersistenceService::getScanIpRange() const {
    return m_store->getString(k(key::scanIpRange));
}
ThemeMode PersistenceService::getThemeMode() const {
    const auto name = m_store->getString(k(key::themeMode));
    if (!name) return ThemeMode::system;
    return enumFromName<ThemeMode>(name->toStdString()).value_or(ThemeMode::system);
}
std::optional<QColor> PersistenceService::getPrimaryColor() const {
    if (auto v = m_store->getInt(k(key::primaryColor))) {
        return QColor::fromRgba(static_cast<QRgb>(static_cast<quint32>(*v)));
    }
    return std::nullopt;
}
std::optional<AppLocale> PersistenceService::getLocale() const {
    if (auto tag = m_store->getString(k(key::locale))) return localeFromTag(*tag);
    return std::nullopt;
}
QString PersistenceService::getUploadPath() const {
    return m_store->getString(k(key::uploadPath)).value_or(QString());
}
bool PersistenceService::getAutostart() const {
    return m_store->getBool(k(key::autostart)).value_or(true);
}
bool PersistenceService::getCloseToTray() const {
    return m_store->getBool(k(key::closeToTray)).value_or(true);
}
std::optional<QString> PersistenceService::getPasswordHash() const {
    return m_store->getString(k(key::passwordHash));
}
bool PersistenceService::getPasswordNum() const {
    return m_store->getBool(k(key::passwordNum)).value_or(false);
}
bool PersistenceService::getFilePreviews() const {
    return m_store->getBool(k(key::filePreviews)).value_or(true);
}
bool PersistenceService::getGridView() const {
    return m_store->getBool(k(key::gridView)).value_or(true);
}
bool PersistenceService::getDeleteSaved() const {
    return m_store->getBool(k(key::deleteSaved)).value_or(false);
}
bool PersistenceService::getOverwriteExisting() const {
    return m_store->getBool(k(key::overwriteExisting)).value_or(false);
}
bool PersistenceService::getUploadInfo() const {
    return m_store->getBool(k(key::uploadInfo)).value_or(true);
}
bool PersistenceService::getBlockUnpaired() const {
    return m_store->getBool(k(key::blockUnpaired)).value_or(false);
}
bool PersistenceService::getHideUnpaired() const {
    return m_store->getBool(k(key::hideUnpaired)).value_or(false);
}
int PersistenceService::getHideDeviceTypes() const {
    return static_cast<int>(m_store->getInt(k(key::hideDeviceTypes)).value_or(0));
}

// Writers ------------------------------------------------------------------

QCoro::Task<> PersistenceService::storeAlias(QString value) {
    m_store->setString(k(key::alias), value);
    co_return;
}
QCoro::Task<> PersistenceService::storePort(int value) {
    m_store->setInt(k(key::port), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeMulticastScan(bool value) {
    m_store->setBool(k(key::multicastScan), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeMulticastGroup(QString value) {
    m_store->setString(k(key::multicastGroup), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeMulticastPort(std::optional<int> value) {
    if (value) {
        m_store->setInt(k(key::multicastPort), *value);
    } else {
        m_store->remove(k(key::multicastPort));
    }
    co_return;
}
QCoro::Task<> PersistenceService::storeFullNetScan(bool value) {
    m_store->setBool(k(key::fullNetScan), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeScanIpRange(std::optional<QString> value) {
    if (value) {
        m_store->setString(k(key::scanIpRange), *value);
    } else {
        m_store->remove(k(key::scanIpRange));
    }
    co_return;
}
QCoro::Task<> PersistenceService::storeThemeMode(ThemeMode value) {
    m_store->setString(k(key::themeMode), QLatin1String(enumName(value)));
    co_return;
}
QCoro::Task<> PersistenceService::storePrimaryColor(std::optional<QColor> value) {
    if (value) {
        m_store->setInt(k(key::primaryColor), static_cast<qint64>(value->rgba()));
    } else {
        m_store->remove(k(key::primaryColor));
    }
    co_return;
}
QCoro::Task<> PersistenceService::storeLocale(std::optional<AppLocale> value) {
    if (value) {
        m_store->setString(k(key::locale), languageTag(*value));
    } else {
        m_store->remove(k(key::locale));
    }
    co_return;
}
QCoro::Task<> PersistenceService::storeAutostart(bool value) {
    m_store->setBool(k(key::autostart), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeCloseToTray(bool value) {
    m_store->setBool(k(key::closeToTray), value);
    co_return;
}
QCoro::Task<> PersistenceService::storePasswordHash(std::optional<QString> value) {
    if (value && !value->isEmpty()) {
        m_store->setString(k(key::passwordHash), *value);
    } else {
        m_store->remove(k(key::passwordHash));
    }
    co_return;
}
QCoro::Task<> PersistenceService::storePasswordNum(bool value) {
    m_store->setBool(k(key::passwordNum), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeFilePreviews(bool value) {
    m_store->setBool(k(key::filePreviews), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeGridView(bool value) {
    m_store->setBool(k(key::gridView), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeDeleteSaved(bool value) {
    m_store->setBool(k(key::deleteSaved), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeOverwriteExisting(bool value) {
    m_store->setBool(k(key::overwriteExisting), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeUploadInfo(bool value) {
    m_store->setBool(k(key::uploadInfo), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeBlockUnpaired(bool value) {
    m_store->setBool(k(key::blockUnpaired), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeHideUnpaired(bool value) {
    m_store->setBool(k(key::hideUnpaired), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeHideDeviceTypes(int value) {
    m_store->setInt(k(key::hideDeviceTypes), value);
    co_return;
}

// Identity, lists and window ----------------------------------------------

std::optional<QString> PersistenceService::getInstanceToken() const {
    return m_store->getString(k(key::instanceToken));
}

StoredSecurityContext PersistenceService::getSecurityContext() const {
    const auto privateKey = m_store->getString(k(key::privateKey));
    const auto certificate = m_store->getString(k(key::certificate));
    const auto fingerprint = m_store->getString(k(key::fingerprint));
    if (!privateKey || !certificate || !fingerprint) {
        throw StoreError("The preferences store holds no complete security context");
    }
    return StoredSecurityContext{*privateKey, *certificate, *fingerprint};
}

QCoro::Task<> PersistenceService::setFavorites(QList<FavoriteDevice> value) {
    m_favorites.write(value);
    co_return;
}

QCoro::Task<> PersistenceService::setReceiveHistory(HistoryList value) {
    m_history.write(value);
    co_return;
}

WindowGeometry PersistenceService::getWindowGeometry() const {
    WindowGeometry geometry;
    const auto width = m_store->getDouble(k(key::windowWidth));
    const auto height = m_store->getDouble(k(key::windowHeight));
    if (width && height) geometry.size = QSizeF(*width, *height);
    const auto x = m_store->getDouble(k(key::windowX));
    const auto y = m_store->getDouble(k(key::windowY));
    if (x && y) geometry.position = QPointF(*x, *y);
    return geometry;
}

QCoro::Task<> PersistenceService::storeWindowX(double value) {
    m_store->setDouble(k(key::windowX), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeWindowY(double value) {
    m_store->setDouble(k(key::windowY), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeWindowWidth(double value) {
    m_store->setDouble(k(key::windowWidth), value);
    co_return;
}
QCoro::Task<> PersistenceService::storeWindowHeight(double value) {
    m_store->setDouble(k(key::windowHeight), value);
    co_return;
}

QString PersistenceService::defaultUploadPath() const {
    return QDir::toNativeSeparators(QDir(m_directory).filePath(QStringLiteral("Inbox")));
}

QString PersistenceService::defaultDeviceName() const {
    const QString name = m_options.computerName ? m_options.computerName().trimmed() : QString();
    return name.isEmpty() ? QString::fromLatin1(fallbackDeviceName) : name;
}

QCoro::Task<> PersistenceService::clear() {
    m_store->clear();
    m_favorites.reset();
    m_history.reset();
    co_return;
}

}  // namespace quendrel
