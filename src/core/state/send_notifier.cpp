/*
 * Holds the outgoing sessions and changes them in two ways: putSession() and update() hand a new
 * map to replace(), while changeSession() and changeFile() work inside edit() and report whether
 * anything changed. A session ends through closeSession(), which drops it and then its progress,
 * or through cancelSendSession(), which also cancels its token. cancelSessionByReceiver() only
 * marks the session and cancels the token. In both cancels the state is changed first, since
 * cancelling can resume waiting code at once.
 */
#include "core/state/send_notifier.h"

#include <QDateTime>

#include "core/state/progress_notifier.h"
#include "core/util/uuid.h"

namespace quendrel {

OrderedMap<SendSessionState> updateSession(const OrderedMap<SendSessionState>& sessions,
                                           const QString& sessionId, const SessionChange& change) {
    const SendSessionState* current = sessions.find(sessionId);
    // For an unknown id the change is given an empty optional and may still return a session,
    // which is then added under that id.
    std::optional<SendSessionState> next =
        change(current ? std::optional<SendSessionState>(*current) : std::nullopt);
    if (!next) return sessions;
    OrderedMap<SendSessionState> changed = sessions;
    changed.insert(sessionId, std::move(*next));
    return changed;
}

SendingFile newSendingFile(const CrossFile& file, bool onlyFile) {
    std::optional<QString> preview;
    // A text that has only a path gets no preview. Bytes that are not valid UTF-8 are still
    // decoded, with replacement characters.
    if (onlyFile && file.fileType == FileType::text && file.bytes)
        preview = QString::fromUtf8(*file.bytes);
    return SendingFile{
        .file =
            FileDto{
                .id = randomUuid(),
                .fileName = file.name,
                .size = file.size,
                .fileType = file.fileType,
                .preview = preview,
                .timestamp = file.timestamp
                                 ? std::optional<qint64>(file.timestamp->toMSecsSinceEpoch())
                                 : std::nullopt,
                .fingerprint = file.fingerprint,
                .alias = file.alias,
            },
        .status = FileStatus::queue,
        .thumbnail = file.thumbnail,
        .path = file.path,
        .bytes = file.bytes,
    };
}

SendNotifier::SendNotifier(ProgressNotifier& progress, QObject* parent)
    : Holder(OrderedMap<SendSessionState>{}, parent), m_progress(progress) {}

std::optional<SendSessionState> SendNotifier::session(const QString& sessionId) const {
    const SendSessionState* found = value().find(sessionId);
    if (!found) return std::nullopt;
    return *found;
}

void SendNotifier::putSession(SendSessionState session) {
    OrderedMap<SendSessionState> next = value();
    // Copied before the session is moved into the map, as the id could not be relied on
    // afterwards.
    const QString id = session.sessionId;
    next.insert(id, std::move(session));
    replace(std::move(next));
}

void SendNotifier::update(const QString& sessionId, const SessionChange& change) {
    replace(updateSession(value(), sessionId, change));
}

void SendNotifier::changeSession(const QString& sessionId,
                                 const std::function<void(SendSessionState&)>& change) {
    edit([&](OrderedMap<SendSessionState>& sessions) {
        SendSessionState* session = sessions.find(sessionId);
        if (!session) return false;
        // The change works on a copy, so that the old state is still there to compare with.
        SendSessionState next = *session;
        change(next);
        if (next == *session) return false;
        *session = std::move(next);
        return true;
    });
}

void SendNotifier::changeFile(const QString& sessionId, const QString& fileId,
                              const std::function<void(SendingFile&)>& change,
                              std::shared_ptr<CancelToken> cancelToken) {
    // Judged on the held value first, so that a step that changes nothing copies nothing.
    const SendSessionState* held = value().find(sessionId);
    if (!held) return;
    const SendingFile* current = held->files.find(fileId);
    std::optional<SendingFile> next;
    // For a missing file `next` stays empty, but a new token is still handed to the session.
    if (current) {
        SendingFile changed = *current;
        change(changed);
        if (!(changed == *current)) next = std::move(changed);
    }
    // An empty token means that the old one stays, and the same token given again counts as no
    // change.
    const bool newToken = cancelToken && cancelToken != held->cancelToken;
    if (!next && !newToken) return;
    edit([&](OrderedMap<SendSessionState>& sessions) {
        // Looked up again because `held` and `current` are read-only pointers into value(), while
        // the change needs the map that edit() hands out.
        SendSessionState* session = sessions.find(sessionId);
        if (!session) return false;
        if (next) {
            if (SendingFile* file = session->files.find(fileId)) *file = std::move(*next);
        }
        if (newToken) session->cancelToken = std::move(cancelToken);
        return true;
    });
}

void SendNotifier::closeSession(const QString& sessionId) {
    // A second close of the same session ends here, without another signal about its progress.
    if (!value().contains(sessionId)) return;
    OrderedMap<SendSessionState> next = value();
    next.remove(sessionId);
    replace(std::move(next));
    // Its progress goes after it: a watcher told of the progress alone would
    // count the whole session again.
    m_progress.removeSessionProgress(sessionId);
}

void SendNotifier::cancelSessionByReceiver(const QString& sessionId) {
    // This copy shares the token, so the token can still be cancelled below even if a watcher
    // closes the session during update().
    const std::optional<SendSessionState> found = session(sessionId);
    if (!found) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    update(sessionId, [now](const std::optional<SendSessionState>& s) {
        std::optional<SendSessionState> next = s;
        if (next) {
            next->status = SessionStatus::canceledByReceiver;
            next->endTime = now;
        }
        return next;
    });
    // Last: the request's awaiter resumes inside the cancel and must find
    // the session marked already.
    if (found->cancelToken) found->cancelToken->cancel();
}

QCoro::Task<> SendNotifier::startSendSession(std::optional<FavoriteDevice> favorite,
                                             QList<CrossFile> files, Device target) {
    (void)favorite;
    (void)files;
    (void)target;
    // Makes this a coroutine that finishes at once, so a caller that awaits it simply goes on.
    co_return;
}

void SendNotifier::cancelSendSession(const QString& sessionId) {
    const std::optional<SendSessionState> found = session(sessionId);
    if (!found) return;
    // The session goes before its request is cancelled, so code that resumes inside the cancel
    // finds it gone and its late changes do nothing.
    closeSession(sessionId);
    if (found->cancelToken) found->cancelToken->cancel();
}

QCoro::Task<> SendNotifier::cancelAllSessions() {
    // Calls the virtual function, so a derived class's own cancel runs for each session.
    for (const QString& id : value().keys()) cancelSendSession(id);
    co_return;
}

QCoro::Task<> SendNotifier::sendPairRequest(Device device, bool askFirst) {
    (void)device;
    (void)askFirst;
    co_return;
}

}  // namespace quendrel
