#pragma once

#include <memory>

#include <QDir>
#include <QTemporaryDir>

#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"

namespace quendrel::bench {

// A settings store in a throwaway folder under `parent` (on the disk the
// benchmark is meant to measure), with a fixed identity: no key is made.
struct BenchStore {
    QTemporaryDir dir;
    std::unique_ptr<PersistenceService> service;

    BenchStore(const QString& parent, const QString& name)
        : dir(QDir(parent).filePath(name + QStringLiteral("-XXXXXX"))) {
        PersistenceOptions options;
        options.directory = dir.path();
        options.makeIdentity = [] { return StoredSecurityContext{"k", "c", "f"}; };
        service = blockingWait(PersistenceService::initialize(options));
    }
};

}  // namespace quendrel::bench
