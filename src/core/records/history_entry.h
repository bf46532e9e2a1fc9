#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "core/records/enums.h"
#include "core/records/record.h"
#include "core/records/shared.h"

namespace quendrel {

// A received file in the Inbox, one entry of the stored list "files".
struct HistoryEntry {
    QString id;
    QString fileName;  // relative to the receive folder
    FileType fileType = FileType::other;
    qint64 fileSize = 0;
    QDateTime timestamp;  // UTC
    std::optional<QString> fingerprint;
    std::optional<QString> alias;
    bool unread = true;

    static constexpr const char* recordName = "HistoryEntry";
    static const auto& fields() {
        using H = HistoryEntry;
        static const auto f = std::tuple{
            field("id", &H::id),
            field("fileName", &H::fileName),
            field("fileType", &H::fileType),
            field("fileSize", &H::fileSize),
            field("timestamp", &H::timestamp),
            field("fingerprint", &H::fingerprint),
            field("alias", &H::alias),
            field("unread", &H::unread).withDefault(true),
        };
        return f;
    }
};

// The received-files history, newest first; it grows without bound, so its
// entries are shared between the copies of the list.
using HistoryList = QList<Shared<HistoryEntry>>;

}  // namespace quendrel
