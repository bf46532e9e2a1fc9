#pragma once

#include <memory>

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "locale/locale_state.h"
#include "store/persistence_service.h"
#include "util/blocking_wait.h"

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
};

}  // namespace quendrel::testing
