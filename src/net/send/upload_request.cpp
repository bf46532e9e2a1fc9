/*
 * Turns one file of a session into a POST request for the upload route, with the session, file and
 * token in the query and the file as a streamed body. Building it opens a file on disk, so an
 * unreadable path throws here, before anything is sent.
 */
#include "net/send/upload_request.h"

#include "core/records/ordered_map.h"
#include "net/client/api_route.h"
#include "net/client/request_error.h"
#include "net/send/upload_body.h"

namespace quendrel {

namespace {

// The path is preferred when a file has both sources.
ByteStreamBody bodyOf(const SendingFile& file) {
    if (file.path) return UploadBody::fromFile(*file.path, file.file.size);
    if (file.bytes) return UploadBody::fromBytes(*file.bytes);
    throw RequestError(RequestError::Kind::other,
                       QStringLiteral("The file has neither a path nor its bytes"));
}

}  // namespace

ClientRequest uploadRequest(const Device& target, const std::optional<QString>& remoteSessionId,
                            const SendingFile& file, std::shared_ptr<CancelToken> token,
                            SendProgress onProgress, std::shared_ptr<ClientConnection> connection) {
    OrderedMap<QString> query;
    // Without a remote session id the parameter is left out, not sent empty.
    if (remoteSessionId) query.insert(QStringLiteral("sessionId"), *remoteSessionId);
    query.insert(QStringLiteral("fileId"), file.file.id);
    query.insert(QStringLiteral("token"), file.token.value_or(QString()));
    ClientRequest request{
        .method = "POST",
        .url = buildUrl(target, ApiRoute::upload, query),
        .peer = PeerCheck::pinnedTo(target.fingerprint),
        .body = bodyOf(file),
        .headers = {{"Content-Length", QByteArray::number(file.file.size)},
                    {"Content-Type", mimeTypeOf(file.file).toUtf8()}},
        .cancelToken = std::move(token),
        .onProgress = std::move(onProgress),
        .connection = std::move(connection),
    };
    return request;
}

}  // namespace quendrel
