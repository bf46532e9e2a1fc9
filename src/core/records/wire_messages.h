#pragma once

// The JSON bodies that devices exchange besides a device's self-description.

#include <optional>

#include <QString>

#include "core/records/file_dto.h"
#include "core/records/ordered_map.h"
#include "core/records/record.h"
#include "core/records/register_dto.h"

namespace quendrel {

// Body of a pairing request and of the answer that accepts it.
struct PairDto {
    RegisterDto info;
    QString pairId;  // the sender's id for its entry about the receiver

    static constexpr const char* recordName = "PairDto";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("info", &PairDto::info),
            field("pairId", &PairDto::pairId),
        };
        return f;
    }
};

struct NotifyDto {
    QString pairId;
    qint64 code = 0;
    std::optional<QString> text;

    static constexpr const char* recordName = "NotifyDto";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("pairId", &NotifyDto::pairId),
            field("code", &NotifyDto::code),
            field("text", &NotifyDto::text),
        };
        return f;
    }
};

struct PreUploadRequestDto {
    QString pairId;
    OrderedMap<FileDto> files;  // keyed by file id, in the sender's order
    // The key has three s on both sides of the protocol.
    std::optional<QString> passswordHash;
    std::optional<bool> overwriteFiles;

    static constexpr const char* recordName = "PreUploadRequestDto";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("pairId", &PreUploadRequestDto::pairId),
            field("files", &PreUploadRequestDto::files),
            field("passswordHash", &PreUploadRequestDto::passswordHash),
            field("overwriteFiles", &PreUploadRequestDto::overwriteFiles),
        };
        return f;
    }
};

struct PreUploadResponseDto {
    QString sessionId;
    OrderedMap<QString> files;  // file id -> upload token

    static constexpr const char* recordName = "PreUploadResponseDto";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("sessionId", &PreUploadResponseDto::sessionId),
            field("files", &PreUploadResponseDto::files),
        };
        return f;
    }
};

}  // namespace quendrel
