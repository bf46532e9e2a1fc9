/*
 * Holds one file picked for sending and lists its members by name, so that generic record code can
 * walk them. A new member takes part only once fields() lists it too.
 */
#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "core/records/enums.h"
#include "core/records/record.h"

namespace quendrel {

// A file selected for sending: on disk (`path`) or held in memory (`bytes`).
struct CrossFile {
    QString name;
    FileType fileType = FileType::other;
    qint64 size = 0;
    std::optional<QByteArray> thumbnail;
    // Nothing here checks which of path and bytes is set, so a reader has to test both.
    std::optional<QString> path;
    std::optional<QByteArray> bytes;
    std::optional<QDateTime> timestamp;
    std::optional<QString> fingerprint;
    std::optional<QString> alias;

    static constexpr const char* recordName = "CrossFile";
    static const auto& fields() {
        using C = CrossFile;
        // Built on the first call and then shared, so the returned reference stays valid.
        static const auto f = std::tuple{
            field("name", &C::name),
            field("fileType", &C::fileType),
            field("size", &C::size),
            field("thumbnail", &C::thumbnail),
            field("path", &C::path),
            field("bytes", &C::bytes),
            field("timestamp", &C::timestamp).hiddenInText(),
            field("fingerprint", &C::fingerprint).hiddenInText(),
            field("alias", &C::alias).hiddenInText(),
        };
        return f;
    }
};

}  // namespace quendrel
