#pragma once

#include <memory>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <qcoro/qcorotask.h>

#include "core/locale/locale_state.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"

namespace quendrel::testing {

// A throwaway application-data folder with a cheap, fixed identity so that
// tests do not generate RSA keys they never use.
struct StoreFixture {
    QTemporaryDir dir;
    LocaleState locale;
    int identitiesMade = 0;

    StoreFixture() {
        locale.setDeviceLocaleSource([] { return QStringLiteral("en-US"); });
    }

    QString storePath() const { return dir.filePath(QLatin1String(PersistenceService::fileName)); }

    PersistenceOptions options(Platform platform = Platform::linux) {
        PersistenceOptions o;
        o.directory = dir.path();
        o.platform = platform;
        o.computerName = [] { return QStringLiteral("workstation"); };
        o.makeIdentity = [this] {
            ++identitiesMade;
            const QString n = QString::number(identitiesMade);
            return StoredSecurityContext{"key" + n, "cert" + n, "fingerprint" + n};
        };
        o.locale = &locale;
        return o;
    }

    std::unique_ptr<PersistenceService> open(Platform platform = Platform::linux) {
        return blockingWait(PersistenceService::initialize(options(platform)));
    }

    // From now on the database refuses to write or remove the entry `key`, as a disk that
    // fails in the middle of a commit would. False when the rule could not be made.
    bool refuseWritesOf(const QString& key) const {
        sqlite3* db = nullptr;
        bool made = sqlite3_open(QFile::encodeName(storePath()).constData(), &db) == SQLITE_OK;
        for (const char* when : {"INSERT", "DELETE"}) {
            const QByteArray row = QByteArray(when) == "INSERT" ? "NEW" : "OLD";
            const QByteArray sql = "CREATE TRIGGER refuse_" + QByteArray(when) + " BEFORE " + when +
                                   " ON entries WHEN " + row + ".key = '" + key.toUtf8() +
                                   "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
            made =
                made && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        sqlite3_close(db);
        return made;
    }
};

}  // namespace quendrel::testing
