/*
 * Opens the stored preferences, fills in what a first start needs, and serves the settings,
 * favorites and received-files history from then on. initialize() completes the options, and
 * open() and openAndLoad() then build the service and read its lists. The stored or device locale
 * is applied next, and missing first-start values are written last. The history may be read with
 * the store, whole on first use, or in parts; m_historyLoaded and m_historyReading record which
 * stage it has reached. Changes to the history go through history(), so the stored rows are known
 * before they are edited.
 */
#include "core/store/persistence_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QSysInfo>

#include "core/locale/locale_state.h"
#include "core/log/logger.h"
#include "core/records/record_json.h"
#include "core/security/security_context.h"

namespace quendrel {

namespace {

// The stored lists.
constexpr auto favoritesKey = "devices";
constexpr auto historyKey = "files";

// Kept for the process, not stored: writeFirstStartValues() raises it, and it stays up until
// setFirstStart(false).
bool firstStart = false;

QString newInstanceToken() {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString token;
    for (int i = 0; i < 24; ++i) {
        // bounded(36) gives 0 to 35, which are exactly the letters and digits of the alphabet, so
        // its terminating null is never picked. A change to the alphabet must change this number
        // too.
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
    // SQLite finds the -wal and -shm files by the database's name plus the suffix. The suffix
    // therefore goes after the stamp, so the moved files still belong together.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (!QFile::exists(path + suffix)) continue;
        // QFile::rename does not overwrite, so a file already under the target name would make the
        // move fail.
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

// Members are initialised in the order the class declares them: m_directory is copied before the
// options are moved from, and m_store exists before the two lists take a reference to it.
PersistenceService::PersistenceService(std::unique_ptr<PreferencesStore> store,
                                       PersistenceOptions options)
    : m_store(std::move(store)),
      m_directory(options.directory),
      m_options(std::move(options)),
      m_favorites(*m_store, QLatin1String(favoritesKey)),
      m_history(*m_store, QLatin1String(historyKey)) {}

namespace {

// Each PersistedList type has its own Problem type, so the parameter is generic to take the
// problems of either list.
void reportUnreadable(const char* name, const auto& problems) {
    for (const auto& problem : problems) {
        Logger(QStringLiteral("Init"))
            .warning(QStringLiteral("Skipping an unreadable entry of the stored list \"%1\"; "
                                    "it is kept as it is")
                         .arg(QLatin1String(name)),
                     problem.error);
    }
}

}  // namespace

std::unique_ptr<PersistenceService> PersistenceService::openAndLoad(
    const QString& path, const PersistenceOptions& options) {
    std::unique_ptr<PersistenceService> service(
        new PersistenceService(PreferencesStore::open(path), options));
    // If reading throws here, the service and its store are destroyed before the handler in open()
    // runs and tries to move the files.
    reportUnreadable(favoritesKey, service->m_favorites.load());
    if (!options.historyOnFirstUse) service->loadHistory();
    return service;
}

PersistedList<Shared<HistoryEntry>>& PersistenceService::history() const {
    // A read in parts that has not finished is dropped here, and the whole list is read from its
    // start.
    if (!m_historyLoaded) loadHistory();
    return m_history;
}

namespace {

// The senders' fingerprints and names repeat from entry to entry, and a long history would hold a
// copy of each per entry: each is held once. Sharing them as each row is read frees the copies
// before the next row's text is read into their place, so they leave no holes between the records
// that stay.
std::function<void(HistoryEntry&)> shareTexts(QHash<QString, QString>& held) {
    // QString shares its buffer between copies, so assigning the held text releases the entry's
    // own copy. Three entries with the same alias end up pointing at one buffer.
    const auto holdOnce = [&held](std::optional<QString>& text) {
        if (!text) return;
        const auto found = held.constFind(*text);
        if (found == held.cend()) {
            held.insert(*text, *text);
        } else {
            *text = *found;
        }
    };
    // The returned function carries a copy of holdOnce but still refers to the caller's `held`,
    // which must outlive it.
    return [holdOnce](HistoryEntry& entry) {
        holdOnce(entry.fingerprint);
        holdOnce(entry.alias);
    };
}

}  // namespace

void PersistenceService::loadHistory() const {
    m_historyReading.reset();
    QHash<QString, QString> held;
    reportUnreadable(historyKey, m_history.load(shareTexts(held)));
    // Set only after the load succeeds, so a read that throws is tried again on the next use.
    m_historyLoaded = true;
    // The pages read on the way are of no further use.
    m_store->releaseMemory();
}

// `rows` must be positive, since the end is recognised by a part that comes back short. With 100 a
// call, 250 rows finish on the third call (100, 100, 50); 200 rows also need a third call, which
// reads none.
bool PersistenceService::loadReceiveHistoryPart(qsizetype rows) {
    if (m_historyLoaded) return true;
    if (!m_historyReading) {
        m_history.reset();
        m_historyReading.emplace();
    }
    // The held texts live across calls, so an entry in a later part shares its texts with entries
    // of earlier ones.
    HistoryReading& reading = *m_historyReading;
    if (!m_history.loadPart(rows, reading.problems, shareTexts(reading.held))) return false;
    reportUnreadable(historyKey, reading.problems);
    // `reading` refers into this object, so its problems have to be reported before it is reset.
    m_historyReading.reset();
    m_historyLoaded = true;
    m_store->releaseMemory();
    return true;
}

std::unique_ptr<PersistenceService> PersistenceService::open(const QString& path,
                                                             const PersistenceOptions& options) {
    try {
        return openAndLoad(path, options);
    } catch (const StoreError& e) {
        // Covers a failure to open as well as one while reading the lists. Outside Windows the
        // files stay where they are and the error is passed on with more context.
        if (options.platform != Platform::windows) {
            throw StoreError(QStringLiteral("The preferences store could not be initialised: %1")
                                 .arg(QString::fromUtf8(e.what()))
                                 .toStdString());
        }
        moveAside(path);
        // Tried once only: a StoreError from here, or from moveAside(), goes to the caller.
        return openAndLoad(path, options);
    }
}

QCoro::Task<std::unique_ptr<PersistenceService>> PersistenceService::initialize(
    PersistenceOptions options) {
    if (options.directory.isEmpty()) {
        options.directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    // The defaults are set before open() because the service keeps its own copy of the options.
    if (!options.computerName) options.computerName = [] { return QSysInfo::machineHostName(); };
    if (!options.makeIdentity) options.makeIdentity = [] { return createSecurityContext(); };
    if (!options.locale) options.locale = &LocaleState::instance();

    auto service = open(QDir(options.directory).filePath(QLatin1String(fileName)), options);
    // The tag as stored: one this build does not know still means "not the
    // device's locale".
    if (const auto tag = service->m_store->getString(keyOf(setting::locale))) {
        service->m_options.locale->applyLocaleTag(*tag);
    } else {
        service->m_options.locale->useDeviceLocale();
    }
    service->writeFirstStartValues();
    co_return service;
}

// A value of the wrong kind is as good as none, so it counts as missing.
void PersistenceService::writeFirstStartValues() {
    PreferencesStore& s = *m_store;
    if (!holdsSetting(s, setting::version)) writeSetting(s, setting::version, 1);
    if (!holdsSetting(s, setting::uploadPath)) {
        firstStart = true;
        writeSetting(s, setting::uploadPath, defaultUploadPath());
    }
    // Key, certificate and fingerprint belong to one identity, so if one is missing all three are
    // replaced.
    if (!holdsSetting(s, setting::fingerprint) || !holdsSetting(s, setting::privateKey) ||
        !holdsSetting(s, setting::certificate)) {
        const StoredSecurityContext identity = m_options.makeIdentity();
        writeSetting(s, setting::privateKey, identity.privateKey);
        writeSetting(s, setting::certificate, identity.certificate);
        writeSetting(s, setting::fingerprint, identity.certificateHash);
    }
    if (!holdsSetting(s, setting::instanceToken)) {
        writeSetting(s, setting::instanceToken, newInstanceToken());
    }
    // Storing the name pins it: a later change of the computer's name does not alter the alias.
    if (!holdsSetting(s, setting::alias)) writeSetting(s, setting::alias, defaultDeviceName());
}

StoredSecurityContext PersistenceService::getSecurityContext() const {
    const auto privateKey = get(setting::privateKey);
    const auto certificate = get(setting::certificate);
    const auto fingerprint = get(setting::fingerprint);
    if (!privateKey || !certificate || !fingerprint) {
        // Can happen after clear(), which removes the three entries; initialize() is what creates
        // them again.
        throw StoreError("The preferences store holds no complete security context");
    }
    return StoredSecurityContext{*privateKey, *certificate, *fingerprint};
}

QCoro::Task<> PersistenceService::store(SettingsChange change) {
    m_store->writeTogether([&] { change.writeTo(*m_store); });
    co_return;
}

QCoro::Task<> PersistenceService::setFavorites(QList<FavoriteDevice> value) {
    m_favorites.write(value);
    co_return;
}

QCoro::Task<> PersistenceService::setReceiveHistory(HistoryList value) {
    // write() compares with the rows already read. Against an unread history it would find no old
    // rows, insert every entry as new and leave the stored ones in place.
    history().write(value);
    co_return;
}

void PersistenceService::prependReceiveHistory(const Shared<HistoryEntry>& entry) {
    history().prepend(entry);
}

void PersistenceService::spliceReceiveHistory(const std::optional<Shared<HistoryEntry>>& front,
                                              const std::vector<qsizetype>& removedAt) {
    // The indices must ascend because splice() removes from the back: for {1, 3} it takes out 3
    // first, so 1 still names the same entry.
    history().splice(front, removedAt);
}

WindowGeometry PersistenceService::getWindowGeometry() const {
    WindowGeometry geometry;
    const auto width = get(setting::windowWidth);
    const auto height = get(setting::windowHeight);
    // Half a pair counts as none: a width without a height leaves the size unset.
    if (width && height) geometry.size = QSizeF(*width, *height);
    const auto x = get(setting::windowX);
    const auto y = get(setting::windowY);
    if (x && y) geometry.position = QPointF(*x, *y);
    return geometry;
}

QString PersistenceService::defaultUploadPath() const {
    return QDir::toNativeSeparators(QDir(m_directory).filePath(QStringLiteral("Inbox")));
}

QString PersistenceService::defaultDeviceName() const {
    const QString name = m_options.computerName ? m_options.computerName().trimmed() : QString();
    // A name of nothing but spaces is empty once trimmed, so it gives the alias fallback, "My
    // Device".
    return name.isEmpty() ? setting::alias.fallback : name;
}

QCoro::Task<> PersistenceService::clear() {
    m_store->clear();
    // The cached rows must go with the stored ones, or the next write would be worked out against
    // rows that no longer exist.
    m_favorites.reset();
    m_history.reset();
    // The emptied list already matches the store, so there is nothing left to read on first use.
    m_historyLoaded = true;
    co_return;
}

}  // namespace quendrel
