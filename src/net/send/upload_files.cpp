/*
 * Carries one send session from its first upload to its close. uploadFiles walks the files in
 * order, marks each one that has a token as sending, builds its request, awaits the client and
 * records the file as finished or failed. The session kept by the notifier is the shared state: a
 * status other than sending, looked at before each file and again after the loop, ends the work.
 * Otherwise the results are counted from that session and shown, the session is closed, and the
 * receiver is told if a file with a token did not finish.
 */
#include "send/upload_files.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>

#include "client/api_route.h"
#include "client/http_client.h"
#include "locale_settings.h"
#include "platform/dialog_service.h"
#include "send/receiver_cancel.h"
#include "send/upload_body.h"
#include "state/logs_notifier.h"
#include "state/progress_notifier.h"
#include "state/selected_files_notifier.h"
#include "state/send_notifier.h"
#include "state/settings_notifier.h"
#include "state/state_container.h"
#include "util/detached.h"

namespace quendrel {

namespace {

// Progress is published at most this often per file, and never in its
// first interval: watchers repaint on every write.
constexpr qint64 progressIntervalMs = 100;

// One change per step of a file: each one copies the session and tells every watcher.
std::function<void(SendSessionState&)> changeFile(const QString& fileId, FileStatus status,
                                                  std::optional<QString> errorMessage,
                                                  std::shared_ptr<CancelToken> token = {}) {
    return [fileId, status, errorMessage = std::move(errorMessage),
            token = std::move(token)](SendSessionState& session) {
        // A session that no longer lists the file is left as it is, apart from the token below.
        if (SendingFile* file = session.files.find(fileId)) {
            file->status = status;
            file->errorMessage = errorMessage;
        }
        // The change made after an upload passes no token, so the session keeps the last one until
        // the next file replaces it.
        if (token) session.cancelToken = token;
    };
}

// A path wins when a file has both. The throw, like one from opening the path, happens inside the
// try block of uploadFiles, so it fails this file and the loop goes on.
ByteStreamBody bodyOf(const SendingFile& file) {
    if (file.path) return UploadBody::fromFile(*file.path, file.file.size);
    if (file.bytes) return UploadBody::fromBytes(*file.bytes);
    throw RequestError(RequestError::Kind::other,
                       QStringLiteral("The file has neither a path nor its bytes"));
}

ClientRequest uploadRequest(const Device& target, const std::optional<QString>& remoteSessionId,
                            const SendingFile& file, std::shared_ptr<CancelToken> token,
                            SendProgress onProgress, std::shared_ptr<ClientConnection> connection) {
    OrderedMap<QString> query;
    if (remoteSessionId) query.insert(QStringLiteral("sessionId"), *remoteSessionId);
    query.insert(QStringLiteral("fileId"), file.file.id);
    // uploadFiles skips files without a token, so its requests do not use the empty fallback.
    query.insert(QStringLiteral("token"), file.token.value_or(QString()));
    // The size in Content-Length is the one fromFile gets as the body's length, so for a file on
    // disk the header and the body state the same number.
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

// Takes its arguments by value because it runs on after tellTheOutcome has returned. The container
// may be gone by the time the sheet closes, hence the guarded pointer.
QCoro::Task<> showSummary(QPointer<StateContainer> owner, DialogService* dialogs, QString alias,
                          int sent, int failed, qint64 totalBytes, qint64 elapsedMs) {
    auto shown = dialogs->uploadSummary(alias, sent, failed, totalBytes, elapsedMs);
    const std::optional<bool> closed = co_await std::move(shown);
    // Comparing the optional with true leaves the selection alone both for false and for no
    // answer.
    if (owner && closed == true) owner->selectedFilesProvider().clearSelection();
}

// Shows either the summary sheet or one snack bar, and nothing when there is no mounted navigator
// to show it on.
void tellTheOutcome(StateContainer& container, const SendSessionState& session, int sent,
                    int failed) {
    DialogService* dialogs = container.dialogService();
    if (!dialogs || !dialogs->navigatorMounted()) return;
    const QString alias = session.target.alias;
    if (container.settingsProvider().value().uploadInfo) {
        // Only what arrived: a file that failed early would otherwise inflate the speed.
        qint64 totalBytes = 0;
        for (const auto& [id, file] : session.files) {
            if (file.status == FileStatus::finished) totalBytes += file.file.size;
        }
        // A missing end time counts as now, and a missing start time as the end, which gives 0
        // instead of a huge span. A start of 1000 and an end of 4500 give 3500 ms.
        const qint64 end = session.endTime.value_or(QDateTime::currentMSecsSinceEpoch());
        const qint64 elapsed = end - session.startTime.value_or(end);
        // The session closes now; the sheet stays until the person closes it.
        startDetached(showSummary(QPointer<StateContainer>(&container), dialogs, alias, sent,
                                  failed, totalBytes, elapsed),
                      QStringLiteral("Upload"), QStringLiteral("Showing the upload summary"));
        return;
    }
    const TranslationsUploadNotices& texts = currentTranslations().uploadNotices();
    // One failure is enough for the error text, which counts only the failures: 3 sent and 1
    // failed shows the message for a single failed file.
    if (failed == 0) {
        dialogs->showInfoSnackBar(sent == 1 ? texts.uploadedTo(alias)
                                            : texts.countUploadedTo({.n = sent, .name = alias}));
    } else {
        dialogs->showErrorSnackBar(failed == 1
                                       ? texts.failedToUploadTo(alias)
                                       : texts.countFailedToUploadTo({.name = alias, .n = failed}));
    }
}

}  // namespace

QCoro::Task<> uploadFiles(StateContainer& container, QString sessionId,
                          std::shared_ptr<const HttpClient> client, Device target,
                          OrderedMap<SendingFile> files,
                          std::shared_ptr<ClientConnection> connection) {
    // The container or a notifier can be destroyed while the coroutine is suspended in send. These
    // pointers turn null then, so they are tested again after the await, and the container is
    // reached through owner from here on.
    const QPointer<StateContainer> owner(&container);
    const QPointer<SendNotifier> sessions(&container.sendSessionsProvider());
    const QPointer<ProgressNotifier> progress(&container.progressProvider());
    const std::optional<SendSessionState> started = sessions->session(sessionId);
    if (!started) co_return;
    const std::optional<QString> remoteSessionId = started->remoteSessionId;
    const qint64 startTime = QDateTime::currentMSecsSinceEpoch();
    // The change works on the session as it is now, not on the copy in started, and hands back an
    // empty optional if the session has gone.
    sessions->update(sessionId, [startTime](const std::optional<SendSessionState>& current) {
        std::optional<SendSessionState> next = current;
        if (next) next->startTime = startTime;
        return next;
    });

    // Made once, before the loop, so that the files share one connection even when the caller had
    // none to pass on.
    if (!connection) connection = std::make_shared<ClientConnection>();
    bool anyFailed = false;
    for (const auto& [fileId, file] : files) {
        if (!file.token) continue;
        if (!owner || !sessions || !progress) co_return;
        // Read afresh for each file, since the status may have changed during the previous upload.
        // The break leads to the checks after the loop, which close a canceled session.
        const std::optional<SendSessionState> current = sessions->session(sessionId);
        if (!current || current->status != SessionStatus::sending) break;

        owner->logsProvider().addLog(QStringLiteral("[TCP] Uploading ") + file.file.fileName +
                                     QStringLiteral(" to ") + target.alias + QStringLiteral(", ") +
                                     target.ip);
        // Each file gets its own token, put into the session together with the sending status, so
        // that whoever holds the session can reach the request under way.
        auto token = std::make_shared<CancelToken>();
        sessions->changeSession(sessionId,
                                changeFile(fileId, FileStatus::sending, std::nullopt, token));

        // Shared so that copies of the callback measure the same interval, and because a lambda
        // that is not mutable could not restart a timer it held by value.
        auto stopwatch = std::make_shared<QElapsedTimer>();
        stopwatch->start();
        SendProgress onProgress = [progress, stopwatch, sessionId, fileId](qint64 sent,
                                                                           qint64 total) {
            // With reports at 40, 90 and 130 ms the first two are dropped and the third is
            // published; the next can follow at 230 ms. The test on total also keeps the division
            // from meeting zero.
            if (stopwatch->elapsed() < progressIntervalMs || !progress || total <= 0) return;
            stopwatch->restart();
            progress->setProgress(sessionId, fileId, double(sent) / double(total));
        };

        std::optional<QString> error;
        try {
            // Built inside the try block because opening the file can already throw. The
            // connection is copied, not moved, as the next file needs it too.
            ClientRequest request = uploadRequest(target, remoteSessionId, file, token,
                                                  std::move(onProgress), connection);
            co_await client->send(std::move(request));
            // The last report may have fallen within the interval and been dropped, so the full
            // value is written here.
            if (progress) progress->setProgress(sessionId, fileId, 1.0);
        } catch (const std::exception& e) {
            error = describeRequestError(e);
        }
        if (!owner || !sessions) co_return;
        if (error) {
            owner->logsProvider().addLog(QStringLiteral("[TCP] Error while uploading ") +
                                         file.file.fileName + QStringLiteral(": ") + *error);
            anyFailed = true;
        }
        // On success error is empty, which also clears any message the file had before.
        sessions->changeSession(
            sessionId,
            changeFile(fileId, error ? FileStatus::failed : FileStatus::finished, error));
    }

    if (!owner || !sessions) co_return;
    const std::optional<SendSessionState> ended = sessions->session(sessionId);
    if (!ended) co_return;
    // Reached after a break and also when the status changed during the last file, which no
    // further pass of the loop would notice. No outcome is shown in this case.
    if (ended->status != SessionStatus::sending) {
        owner->logsProvider().addLog(QStringLiteral("[TCP] Uploading was canceled"));
        sessions->closeSession(sessionId);
        co_return;
    }
    // Files without a token were never uploaded and do not affect allSent. With one file finished,
    // one failed and one left without a token, sent is 1, failed is 1 and allSent is false.
    int sent = 0;
    int failed = 0;
    bool allSent = true;
    for (const auto& [id, file] : ended->files) {
        if (file.status == FileStatus::finished) ++sent;
        if (file.status == FileStatus::failed) ++failed;
        if (file.token && file.status != FileStatus::finished) allSent = false;
    }
    // ended is a copy, so it can still be handed to tellReceiverOfCancel once the session is
    // closed.
    tellTheOutcome(*owner, *ended, sent, failed);
    sessions->closeSession(sessionId);
    // A file that failed here may never have reached the receiver, which
    // would wait for it: it is told that nothing more comes.
    if (!allSent) tellReceiverOfCancel(*owner, *ended);
    owner->logsProvider().addLog(anyFailed
                                     ? QStringLiteral("[TCP] Uploading finished with errors")
                                     : QStringLiteral("[TCP] Uploading finished successfully"));
}

}  // namespace quendrel
