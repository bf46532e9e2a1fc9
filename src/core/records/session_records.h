/*
 * Holds the live state of both directions of a transfer as plain structs. A session owns a map of
 * per-file entries, and the server state owns at most one receive session. Each struct also
 * carries a name and a tuple of field descriptors, so generic code can go through its fields
 * without knowing the type. Copying a struct copies its file entries but shares its handles, so
 * two copies of a session still reach the same answer channel or cancel token.
 */
#pragma once

// A transfer while it runs, seen from either side. Memory only.

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "core/records/device.h"
#include "core/records/enums.h"
#include "core/records/file_dto.h"
#include "core/records/handles.h"
#include "core/records/ordered_map.h"
#include "core/records/record.h"

namespace quendrel {

// One incoming file, which starts out queued. The optional members keep "no value" apart from an
// empty text, so check that one is set before reading it.
struct ReceivingFile {
    FileDto file;
    FileStatus status = FileStatus::queue;
    std::optional<QString> token;
    std::optional<QString> desiredName;
    std::optional<QString> path;
    std::optional<QString> errorMessage;
    // Set with a failed status: the person is told this, not the file system's own text.
    std::optional<ReceiveFailure> failure;

    static constexpr const char* recordName = "ReceivingFile";
    static const auto& fields() {
        // Built on the first call and returned by reference afterwards. A new member needs its own
        // entry here, because code that goes through the tuple cannot see a member that is not
        // listed.
        static const auto f = std::tuple{
            field("file", &ReceivingFile::file),
            field("status", &ReceivingFile::status),
            field("token", &ReceivingFile::token),
            field("desiredName", &ReceivingFile::desiredName),
            field("path", &ReceivingFile::path),
            field("errorMessage", &ReceivingFile::errorMessage),
            field("failure", &ReceivingFile::failure),
        };
        return f;
    }
};

struct ReceiveSessionState {
    QString sessionId;
    SessionStatus status = SessionStatus::waiting;
    Device sender;
    // Map equality ignores order, so rearranging the entries alone does not count as a change.
    OrderedMap<ReceivingFile> files;
    // Start and end are optional separately, so a session that has begun but not finished can hold
    // the first alone.
    std::optional<qint64> startTime;
    std::optional<qint64> endTime;
    QString destinationDirectory;
    // The value traits compare handles by pointer, so swapping in another channel counts as a
    // change even if every other field stays the same.
    std::shared_ptr<AnswerChannel> responseHandler;
    // Only when the request asked for it and the sender may overwrite.
    bool overwriteFiles = false;

    static constexpr const char* recordName = "ReceiveSessionState";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("sessionId", &ReceiveSessionState::sessionId),
            field("status", &ReceiveSessionState::status),
            field("sender", &ReceiveSessionState::sender),
            field("files", &ReceiveSessionState::files),
            field("startTime", &ReceiveSessionState::startTime),
            field("endTime", &ReceiveSessionState::endTime),
            field("destinationDirectory", &ReceiveSessionState::destinationDirectory),
            field("responseHandler", &ReceiveSessionState::responseHandler),
            field("overwriteFiles", &ReceiveSessionState::overwriteFiles),
        };
        return f;
    }
};

struct ServerState {
    std::shared_ptr<ServerHandle> httpServer;
    QString alias;
    int port = 0;
    // Empty while there is no receive session. Since this is a single optional, storing a second
    // session replaces the first.
    std::optional<ReceiveSessionState> session;
    // Pairing state sits beside the session, not inside it, so it can be held while no session
    // exists.
    std::optional<QString> pairFingerprint;
    std::shared_ptr<AnswerChannel> pairResponseHandler;

    static constexpr const char* recordName = "ServerState";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("httpServer", &ServerState::httpServer),
            field("alias", &ServerState::alias),
            field("port", &ServerState::port),
            field("session", &ServerState::session),
            field("pairFingerprint", &ServerState::pairFingerprint),
            field("pairResponseHandler", &ServerState::pairResponseHandler),
        };
        return f;
    }
};

// Byte contents show as their length in the text form.
struct SendingFile {
    FileDto file;
    FileStatus status = FileStatus::queue;
    std::optional<QString> token;
    // In text, 2048 bytes read as "2048", an empty array as "0" and a missing one as "null", so
    // the last two stay distinct.
    std::optional<QByteArray> thumbnail;
    // Both this and `bytes` are optional and the struct does not enforce which one is set, so a
    // reader has to check.
    std::optional<QString> path;
    std::optional<QByteArray> bytes;
    std::optional<QString> errorMessage;
    // Set with a failed status when the cause is known: the person is told this, not the
    // request's own text.
    std::optional<SendFailure> failure;

    static constexpr const char* recordName = "SendingFile";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("file", &SendingFile::file),
            field("status", &SendingFile::status),
            field("token", &SendingFile::token),
            field("thumbnail", &SendingFile::thumbnail),
            field("path", &SendingFile::path),
            field("bytes", &SendingFile::bytes),
            field("errorMessage", &SendingFile::errorMessage),
            field("failure", &SendingFile::failure),
        };
        return f;
    }
};

struct SendSessionState {
    QString sessionId;
    // Separate from `sessionId` and optional, so a session can exist before it has a remote id.
    std::optional<QString> remoteSessionId;
    SessionStatus status = SessionStatus::waiting;
    Device target;
    OrderedMap<SendingFile> files;
    std::optional<qint64> startTime;
    std::optional<qint64> endTime;
    std::shared_ptr<CancelToken> cancelToken;
    std::optional<QString> errorMessage;

    static constexpr const char* recordName = "SendSessionState";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("sessionId", &SendSessionState::sessionId),
            field("remoteSessionId", &SendSessionState::remoteSessionId),
            field("status", &SendSessionState::status),
            field("target", &SendSessionState::target),
            field("files", &SendSessionState::files),
            field("startTime", &SendSessionState::startTime),
            field("endTime", &SendSessionState::endTime),
            field("cancelToken", &SendSessionState::cancelToken),
            field("errorMessage", &SendSessionState::errorMessage),
        };
        return f;
    }
};

}  // namespace quendrel
