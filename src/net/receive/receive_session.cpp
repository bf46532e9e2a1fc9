#include "net/receive/receive_session.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotimer.h>

#include "core/log/logger.h"
#include "core/platform/dialog_service.h"
#include "core/platform/platform.h"
#include "core/platform/window_control.h"
#include "core/records/record_json.h"
#include "core/state/logs_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/receive_history_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/util/detached.h"
#include "core/util/uuid.h"
#include "i18n/locale_settings.h"
#include "net/http/json_response.h"
#include "net/http/request_body.h"
#include "net/http/secret_compare.h"
#include "net/receive/file_saver.h"
#include "net/receive/offer_body.h"
#include "net/receive/offer_work.h"

namespace quendrel {

namespace {

const Logger serverLog{QStringLiteral("Server")};

// A session of this many files took tens of MiB in small pieces; once it
// ended the allocator keeps them, scattered among live ones, for good.
constexpr qsizetype largeSessionFiles = 10'000;

// Returns the free pages of every heap to the system (the offer was read on
// a worker thread, whose heap is another), in a few milliseconds.
void giveFreedMemoryBack() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Frees the files of a large session that ended, and then gives their memory back, on a
// worker thread: 200,000 records are millions of small blocks, a stretch of a few hundred
// milliseconds to free. A copy elsewhere that still holds them frees them where it goes.
void freeOffLoop(OrderedMap<ReceivingFile> files) {
    auto dropping = [files = std::move(files)]() mutable {
        files = {};
        giveFreedMemoryBack();
    };
    // Nobody waits for it.
    const QFuture<void> freeing = QtConcurrent::run(std::move(dropping));
}

// A session's files and the answer that hands out their tokens.
struct OpenedFiles {
    OrderedMap<ReceivingFile> files;
    HttpAnswer answer;
};

// Pure work on the offer alone: it may run on any thread.
OpenedFiles openFiles(const QString& sessionId, const OrderedMap<FileDto>& offered) {
    OpenedFiles opened;
    PreUploadResponseDto answer{.sessionId = sessionId};
    for (const auto& [key, file] : offered) {
        ReceivingFile receiving{
            .file = file,
            .status = FileStatus::queue,
            .token = randomUuid(),
            // Made safe now, so that a name the file system would refuse
            // lands under a name it takes instead of failing at upload.
            .desiredName = safeOfferedName(file.fileName),
        };
        answer.files.insert(file.id, *receiving.token);
        opened.files.insert(file.id, std::move(receiving));
    }
    opened.answer = jsonResponse(200, std::nullopt, toJson(answer));
    return opened;
}

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

HttpAnswer busy() {
    return jsonResponse(409, QStringLiteral("Blocked by another session"));
}

// The names as far as a log line shows them: an offer of 200,000 files
// would otherwise build megabytes of text to cut.
QString fileNamesOf(const OrderedMap<FileDto>& files, const QString& separator) {
    QString names;
    for (const auto& [key, file] : files) {
        if (!names.isEmpty()) names += separator;
        names += file.fileName;
        if (names.size() > LogsNotifier::maxEntryLength) break;
    }
    return names;
}

// What the person is told of a file that failed: the file system's text is
// for the log.
ReceiveFailure failureOf(const std::exception& error) {
    if (const auto* saving = dynamic_cast<const FileSaverError*>(&error)) return saving->cause();
    if (dynamic_cast<const RequestBodyError*>(&error)) return ReceiveFailure::senderStopped;
    return ReceiveFailure::notSaved;
}

const char* const senderStoppedText = "The sender stopped sending";

}  // namespace

ReceiveSession::ReceiveSession(Services services, CancelNotice notifyCancel,
                               std::chrono::milliseconds stallLimit, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_notifyCancel(std::move(notifyCancel)),
      m_checks(services.favorites, services.settings),
      m_stall(stallLimit) {
    connect(&m_stall, &StallWatch::due, this, &ReceiveSession::checkStall);
    m_unpairedMinute.setSingleShot(true);
    m_unpairedMinute.setInterval(60'000);
    connect(&m_unpairedMinute, &QTimer::timeout, this, &ReceiveSession::logUnpairedOffers);
}

// --- the offer -----------------------------------------------------------------

QCoro::Task<HttpAnswer> ReceiveSession::handlePreUpload(std::shared_ptr<HttpRequest> request) {
    const QPointer<ReceiveSession> alive(this);
    logOfferArrival(*request);
    if (heldSession()) co_return busy();
    const auto callerGone = std::make_shared<bool>(false);
    request->whenCallerGone([callerGone] { *callerGone = true; });

    const qint64 limit =
        m_checks.fromPairedDevice(*request) ? maxOfferBodyBytes : maxSmallJsonBodyBytes;
    std::optional<PreUploadRequestDto> body =
        co_await readOfferBody(request, limit, maxOfferedFiles);
    if (!alive) co_return serverGone();
    if (!body) co_return malformedBody();

    std::variant<HttpAnswer, FavoriteDevice> checked;
    {
        // The checks' copy of the offer goes with them: the work that builds the session is
        // then the last to hold its records, and frees them where it runs.
        QCoro::Task<std::variant<HttpAnswer, FavoriteDevice>> checking =
            m_checks.check(*body, request);
        checked = co_await std::move(checking);
    }
    if (!alive) co_return serverGone();
    if (const auto* refused = std::get_if<HttpAnswer>(&checked)) co_return *refused;
    // The body was awaited: another offer may have opened its session meanwhile.
    if (heldSession()) co_return busy();
    QCoro::Task<HttpAnswer> opening = openSession(
        std::move(*body), std::get<FavoriteDevice>(checked), std::move(request), callerGone);
    co_return co_await std::move(opening);
}

void ReceiveSession::logOfferArrival(const HttpRequest& request) {
    if (!m_checks.fromPairedDevice(request) && m_unpairedMinute.isActive()) {
        ++m_unpairedOffers;
        return;
    }
    if (!m_checks.fromPairedDevice(request)) m_unpairedMinute.start();
    addLog(QStringLiteral("[TCP] Received /PRE-UPLOAD from ") + request.remoteIp);
}

void ReceiveSession::logUnpairedOffers() {
    if (m_unpairedOffers == 0) return;
    addLog(QStringLiteral("[TCP] Received %1 more /PRE-UPLOAD from unpaired devices in the last "
                          "minute")
               .arg(std::exchange(m_unpairedOffers, 0)));
    m_unpairedMinute.start();
}

QCoro::Task<HttpAnswer> ReceiveSession::openSession(PreUploadRequestDto offer,
                                                    FavoriteDevice paired,
                                                    std::shared_ptr<HttpRequest> request,
                                                    std::shared_ptr<const bool> callerGone) {
    const QPointer<ReceiveSession> alive(this);
    const QString ip = request->remoteIp;
    const QString sessionId = randomUuid();
    const qsizetype count = offer.files.size();
    // The line names as many files as it shows, taken before the files go to the work below.
    const QString names = fileNamesOf(offer.files, QStringLiteral(", "));
    // The work frees the offer's records where it runs.
    auto build = [sessionId, offered = std::exchange(offer.files, {})] {
        return openFiles(sessionId, offered);
    };
    QCoro::Task<OpenedFiles> building = runOfferWork(count, std::move(build));
    OpenedFiles opened = co_await std::move(building);
    if (!alive) co_return serverGone();
    // Nobody is left to upload into the session: its sender went, and its connection with it
    // when the server stopped.
    if (*callerGone || !m_services.server.value()) co_return serverGone();
    if (heldSession()) co_return busy();
    const std::variant<HttpAnswer, FavoriteDevice> sender =
        m_checks.pairedUploader(offer, *request);
    if (const auto* refused = std::get_if<HttpAnswer>(&sender)) co_return *refused;
    paired = std::get<FavoriteDevice>(sender);

    ReceiveSessionState session{
        .sessionId = sessionId,
        .status = SessionStatus::sending,
        .sender =
            Device{
                .ip = ip,
                .port = paired.port,
                .fingerprint = paired.fingerprint,
                .alias = paired.displayName(),
                .deviceModel = paired.deviceModel,
                .deviceType = paired.deviceType,
            },
        .files = std::move(opened.files),
        .destinationDirectory = m_services.settings.value().uploadPath,
        .overwriteFiles = offer.overwriteFiles.value_or(false) && paired.allowOverwrite,
    };
    m_services.server.setState([&](const std::optional<ServerState>& current) {
        std::optional<ServerState> next = current;
        if (next) next->session = std::move(session);
        return next;
    });
    m_runningUploads.clear();
    m_sessionDestinations.clear();
    m_stall.start();

    addLog(
        QStringLiteral("[TCP] Confirming upload from %1, %2 of %3").arg(paired.alias, ip, names));
    const QString toast =
        currentTranslations().uploadNotices().peerUploadStarted(paired.displayName());
    QTimer::singleShot(0, this, [this, toast] { showToast(toast); });
    co_return std::move(opened.answer);
}

// --- the uploads ---------------------------------------------------------------

QCoro::Task<HttpAnswer> ReceiveSession::handleUpload(std::shared_ptr<HttpRequest> request) {
    const QPointer<ReceiveSession> alive(this);
    addLog(QStringLiteral("[TCP] Received /UPLOAD from ") + request->remoteIp);
    std::variant<HttpAnswer, Upload> checked = checkUpload(*request);
    if (const auto* refused = std::get_if<HttpAnswer>(&checked)) co_return *refused;
    const Upload upload = std::get<Upload>(std::move(checked));

    markStarted(upload, request);
    const std::optional<WrittenFile> written = co_await writeUpload(request, upload);
    if (!alive || !written) co_return serverGone();
    forgetRunning(upload.fileId, request);
    if (!stillSending(upload.sessionId)) {
        co_return co_await dropCancelled(request, upload, *written);
    }
    recordOutcome(upload, *written);
    HttpAnswer answer = uploadAnswer(upload);
    startDetached(this, listAndEnd(upload, *written), QStringLiteral("Server"),
                  QStringLiteral("listing a received file"));
    co_return answer;
}

std::variant<HttpAnswer, ReceiveSession::Upload> ReceiveSession::checkUpload(
    const HttpRequest& request) const {
    const QString ip = request.remoteIp;
    const ReceiveSessionState* session = heldSession();
    if (!session) return jsonResponse(409, QStringLiteral("No session"));
    if (session->sender.ip != ip) {
        return jsonResponse(403, QStringLiteral("Invalid IP address: ") + ip);
    }
    // The certificate that made the offer, as with every request of a paired device: another
    // program at the sender's address has none of it.
    if (request.peerFingerprint != session->sender.fingerprint) {
        return jsonResponse(403, QStringLiteral("Invalid certificate"));
    }
    if (session->status != SessionStatus::sending) {
        return jsonResponse(409, QStringLiteral("Recipient is in wrong state"));
    }
    const std::optional<QString> fileId = request.queryValue(QStringLiteral("fileId"));
    const std::optional<QString> token = request.queryValue(QStringLiteral("token"));
    const std::optional<QString> sessionId = request.queryValue(QStringLiteral("sessionId"));
    if (!fileId || !token || !sessionId) {
        return jsonResponse(400, QStringLiteral("Missing parameters"));
    }
    if (!constantTimeEquals(*sessionId, session->sessionId)) {
        return jsonResponse(403, QStringLiteral("Invalid session id"));
    }
    const ReceivingFile* receiving = session->files.find(*fileId);
    if (!receiving || !receiving->token || !constantTimeEquals(*receiving->token, *token)) {
        return jsonResponse(403, QStringLiteral("Invalid token"));
    }
    // Without its length a short body cannot be told from a whole one. The
    // token stays unused, so a sender may try again properly.
    if (!request.contentLength) return jsonResponse(411, QStringLiteral("Length required"));
    return Upload{
        .sessionId = session->sessionId,
        .fileId = *fileId,
        .offered = receiving->file,
        .desiredName = receiving->desiredName.value_or(receiving->file.fileName),
        .overwrite = session->overwriteFiles,
        .folder = session->destinationDirectory,
        .senderAlias = session->sender.alias,
        .senderFingerprint = session->sender.fingerprint,
    };
}

void ReceiveSession::markStarted(const Upload& upload,
                                 const std::shared_ptr<HttpRequest>& request) {
    updateSession(upload.sessionId, [&](ReceiveSessionState& s) {
        ReceivingFile* file = s.files.find(upload.fileId);
        if (!file) return;
        file->status = FileStatus::sending;
        file->token.reset();
        if (!s.startTime) s.startTime = nowMs();
    });
    m_stall.noteActivity();
    m_runningUploads.insert(upload.fileId, request);
}

QCoro::Task<std::optional<ReceiveSession::WrittenFile>> ReceiveSession::writeUpload(
    std::shared_ptr<HttpRequest> request, Upload upload) {
    const QPointer<ReceiveSession> alive(this);
    WrittenFile written;
    Destination kind = upload.overwrite ? Destination::replace : Destination::claimed;
    try {
        // A body of another length than the offer said is a cut or a changed file: nothing of
        // it is written, so it can never be listed as the file that was offered.
        if (request->contentLength != upload.offered.size) {
            throw FileSaverError(QStringLiteral("The upload has %1 bytes, the offer said %2")
                                     .arg(request->contentLength.value_or(0))
                                     .arg(upload.offered.size),
                                 ReceiveFailure::sizeMismatch);
        }
        written.destination = co_await resolveDestinationPath(
            upload.desiredName, upload.overwrite, upload.folder, &written.createdFolders);
        if (alive && kind == Destination::replace &&
            alive->m_sessionDestinations.contains(written.destination)) {
            // Overwriting is for the files that were there before the session: a second file of
            // the same name in it lands under a free name instead of replacing the first.
            const qsizetype slash = written.destination.lastIndexOf(u'/');
            auto freeing = findFreePath(written.destination.left(slash),
                                        written.destination.mid(slash + 1), m_sessionDestinations);
            written.destination = co_await std::move(freeing);
            kind = Destination::claimed;
        }
        if (!alive) {
            if (kind == Destination::claimed) releaseClaim(written.destination);
            co_return std::nullopt;
        }
        m_sessionDestinations.insert(written.destination);
        addLog(QStringLiteral("[TCP] Saving %1 to %2")
                   .arg(upload.offered.fileName, written.destination));
        const QString id = upload.sessionId;
        const QString key = upload.fileId;
        const qint64 size = upload.offered.size;
        const FileWriteJob::ProgressCallback onProgress = [alive, id, key, size](qint64 bytes) {
            if (alive && size > 0) alive->publishProgress(id, key, double(bytes) / double(size));
        };
        const ChunkSource chunks = [request, alive,
                                    id]() -> QCoro::Task<std::optional<QByteArray>> {
            if (!alive) throw std::runtime_error("Upload cancelled");
            return alive->readUploadChunk(request, id);
        };
        written.destination = co_await saveStreamToFile(written.destination, onProgress, chunks,
                                                        kind, upload.offered.size);
        if (alive) alive->m_sessionDestinations.insert(written.destination);
    } catch (const std::exception& e) {
        written.failure = QString::fromUtf8(e.what());
        written.cause = failureOf(e);
    }
    if (written.failure) removeCreatedFolders(written.createdFolders);
    co_return written;
}

void ReceiveSession::forgetRunning(const QString& fileId,
                                   const std::shared_ptr<HttpRequest>& request) {
    if (const auto running = m_runningUploads.constFind(fileId);
        running != m_runningUploads.cend() && running->lock() == request) {
        m_runningUploads.erase(running);
    }
}

QCoro::Task<HttpAnswer> ReceiveSession::dropCancelled(std::shared_ptr<HttpRequest> request,
                                                      Upload upload, WrittenFile written) {
    const QPointer<ReceiveSession> alive(this);
    // Nothing of it stays, unless it replaced a file of that name (which is then gone either
    // way).
    if (!written.failure && !upload.overwrite) {
        QFile::remove(written.destination);
        removeCreatedFolders(written.createdFolders);
    }
    if (written.failure) {
        addLog(QStringLiteral("[TCP] Failed to save file %1: %2")
                   .arg(upload.offered.fileName, *written.failure));
    }
    // The rest of the body is read and dropped, so the sender learns of the cancel from
    // its notice rather than from this answer, and does not go on to its next file.
    try {
        while (co_await request->readChunk()) {
        }
    } catch (const std::exception&) {
    }
    if (!alive) co_return serverGone();
    co_return jsonResponse(500, QStringLiteral("Server is in invalid state"));
}

void ReceiveSession::recordOutcome(const Upload& upload, const WrittenFile& written) {
    if (!written.failure) {
        updateSession(upload.sessionId, [&](ReceiveSessionState& s) {
            if (ReceivingFile* file = s.files.find(upload.fileId)) {
                file->status = FileStatus::finished;
                file->path = written.destination;
            }
        });
        addLog(QStringLiteral("[TCP] Saving file ") + upload.offered.fileName);
    } else {
        updateSession(upload.sessionId, [&](ReceiveSessionState& s) {
            if (ReceivingFile* file = s.files.find(upload.fileId)) {
                file->status = FileStatus::failed;
                file->errorMessage = *written.failure;
                file->failure = written.cause;
            }
        });
        addLog(QStringLiteral("[TCP] Failed to save file %1: %2")
                   .arg(upload.offered.fileName, *written.failure));
    }
    publishProgress(upload.sessionId, upload.fileId, 1.0);
}

QCoro::Task<> ReceiveSession::listAndEnd(Upload upload, WrittenFile written) {
    const QPointer<ReceiveSession> alive(this);
    const ReceiveSessionState* afterWrite = heldSession();
    if (!afterWrite || afterWrite->sessionId != upload.sessionId) co_return;
    // The session as it was before the entry was awaited decides whether it ends here; only
    // the last file's end needs all of it.
    std::optional<ReceiveSessionState> ended;
    if (afterWrite->status == SessionStatus::sending && allDone(*afterWrite)) ended = *afterWrite;
    // A file that was not written is not listed as received.
    if (!written.failure) {
        const std::optional<QString> alias = upload.senderAlias;
        const QString listedName = relativeToUploadDir(written.destination, upload.folder);
        const std::optional<QString> fingerprint = upload.senderFingerprint;
        // From the next loop turn, after the answer went out: the store's commit then runs
        // while the sender gets its next file ready, not while it waits for this answer.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!alive) co_return;
        try {
            co_await m_services.history.addEntry(alias, listedName, upload.offered.size,
                                                 upload.offered.fileType, fingerprint);
        } catch (const std::exception& e) {
            if (alive) {
                serverLog.warning(QStringLiteral("Could not list a received file"),
                                  QString::fromUtf8(e.what()));
            }
        }
        if (!alive) co_return;
    }
    if (ended) {
        // A session cancelled or closed while its last file was being listed had its end then.
        const ReceiveSessionState* now = heldSession();
        if (!now || now->sessionId != upload.sessionId || now->status != SessionStatus::sending) {
            co_return;
        }
        const bool anyFailed = std::any_of(
            ended->files.begin(), ended->files.end(),
            [](const auto& entry) { return entry.second.status == FileStatus::failed; });
        updateSession(upload.sessionId, [&](ReceiveSessionState& s) {
            s.status = anyFailed ? SessionStatus::finishedWithErrors : SessionStatus::finished;
            s.endTime = nowMs();
        });
        finishSessionLater(*ended);
    }
}

HttpAnswer ReceiveSession::uploadAnswer(const Upload& upload) const {
    const ReceiveSessionState* last = heldSession();
    const ReceivingFile* written =
        last && last->sessionId == upload.sessionId ? last->files.find(upload.fileId) : nullptr;
    if (written && written->status == FileStatus::finished) return jsonResponse(200);
    return jsonResponse(500, QStringLiteral("Could not save file"));
}

QCoro::Task<std::optional<QByteArray>> ReceiveSession::readUploadChunk(
    std::shared_ptr<HttpRequest> request, QString sessionId) {
    // A session that was cancelled or closed meanwhile takes no more bytes: the sender may
    // never hear of the cancel and would otherwise leave the whole file behind.
    if (!stillSending(sessionId)) throw std::runtime_error("Upload cancelled");
    const QPointer<ReceiveSession> alive(this);
    std::optional<QByteArray> chunk = co_await request->readChunk();
    if (alive && chunk) alive->m_stall.noteActivity();
    co_return chunk;
}

// --- the end of the session ----------------------------------------------------

std::optional<HttpAnswer> ReceiveSession::cancelBySender(const HttpRequest& request) {
    const ReceiveSessionState* session = heldSession();
    if (!session) return std::nullopt;
    const std::optional<QString> sessionId = request.queryValue(QStringLiteral("sessionId"));
    if (session->sender.ip != request.remoteIp || !sessionId ||
        !constantTimeEquals(*sessionId, session->sessionId) ||
        session->status != SessionStatus::sending) {
        return jsonResponse(403, QStringLiteral("No permission"));
    }
    const QString id = session->sessionId;
    const QString toast =
        currentTranslations().uploadNotices().peerUploadCanceled(session->sender.alias);
    updateSession(id, [](ReceiveSessionState& s) {
        s.status = SessionStatus::canceledBySender;
        s.endTime = nowMs();
    });
    QTimer::singleShot(0, this, [this, id, toast] {
        closeSession(id);
        showToast(toast);
    });
    return jsonResponse(200);
}

void ReceiveSession::closeReceiveSession() {
    if (const ReceiveSessionState* session = heldSession()) {
        const QString id = session->sessionId;
        closeSession(id);
    }
}

void ReceiveSession::cancelReceiveSession() {
    const ReceiveSessionState* session = heldSession();
    if (!session) return;
    const Device sender = session->sender;
    const QString id = session->sessionId;
    if (m_notifyCancel) {
        try {
            m_notifyCancel(sender, id);
        } catch (const std::exception& e) {
            serverLog.fine(QStringLiteral("Could not tell the sender: %1").arg(e.what()));
        }
    }
    closeSession(id);
}

void ReceiveSession::closeSession(const QString& sessionId) {
    const ReceiveSessionState* session = heldSession();
    if (!session || session->sessionId != sessionId) return;
    std::optional<OrderedMap<ReceivingFile>> large;
    if (session->files.size() >= largeSessionFiles) large = session->files;
    m_services.server.setState([&](const std::optional<ServerState>& current) {
        std::optional<ServerState> next = current;
        if (next) next->session.reset();
        return next;
    });
    m_stall.stop();
    m_runningUploads.clear();
    m_services.progress.removeSessionProgress(sessionId);
    if (large) freeOffLoop(std::move(*large));
}

void ReceiveSession::finishSessionLater(const ReceiveSessionState& ended) {
    const int finished =
        static_cast<int>(std::count_if(ended.files.begin(), ended.files.end(), [](const auto& e) {
            return e.second.status == FileStatus::finished;
        }));
    const QString alias = ended.sender.alias;
    // A file that failed is never counted as uploaded: the message is then about the failures.
    const std::optional<SessionFailures> failures = sessionFailures(ended);
    const bool anyFailed = failures.has_value();
    const QString message = anyFailed ? describeSessionFailures(alias, *failures)
                                      : currentTranslations().uploadNotices().peerUploadedFiles(
                                            {.name = alias, .n = finished});
    const QString sessionId = ended.sessionId;
    QTimer::singleShot(0, this, [this, sessionId, message, anyFailed] {
        closeSession(sessionId);
        if (isDesktop()) bringWindowToFront(m_services.window);
        if (anyFailed) {
            showError(message);
        } else {
            showToast(message);
        }
    });
}

// A done file stays done, so the files before the first one that was not done at the last look
// need no second look: each file's end costs one step, not a walk over the session.
bool ReceiveSession::allDone(const ReceiveSessionState& session) {
    if (m_doneScan.sessionId != session.sessionId) m_doneScan = {session.sessionId, 0};
    qsizetype& done = m_doneScan.files;
    while (done < session.files.size() && isDone(session.files.entryAt(done).second.status)) {
        ++done;
    }
    return done == session.files.size();
}

void ReceiveSession::checkStall() {
    const ReceiveSessionState* session = heldSession();
    if (!session || session->status != SessionStatus::sending) return;
    if (!m_stall.expired()) return;
    // A copy: ending the session changes the one held.
    endStalledSession(ReceiveSessionState(*session));
}

void ReceiveSession::endStalledSession(const ReceiveSessionState& session) {
    const QString id = session.sessionId;
    const QString reason = QString::fromLatin1(senderStoppedText);
    addLog(QStringLiteral("[TCP] Nothing arrived from %1, %2 for %3 s: ending the session")
               .arg(session.sender.alias, session.sender.ip,
                    QString::number(m_stall.limit().count() / 1000.0)));
    QStringList unfinished;
    for (const auto& [key, file] : session.files) {
        if (!isDone(file.status)) unfinished.append(key);
    }
    updateSession(id, [&](ReceiveSessionState& s) {
        for (const QString& key : unfinished) {
            if (ReceivingFile* file = s.files.find(key)) {
                file->status = FileStatus::failed;
                file->errorMessage = reason;
                file->failure = ReceiveFailure::senderStopped;
            }
        }
        s.status = SessionStatus::finishedWithErrors;
        s.endTime = nowMs();
    });
    for (const QString& key : unfinished) {
        publishProgress(id, key, 1.0);
        // A file being written says so itself once its body gives up.
        if (!m_runningUploads.contains(key)) {
            addLog(QStringLiteral("[TCP] Failed to save file %1: %2")
                       .arg(session.files.find(key)->file.fileName, reason));
        }
    }
    // Their partial files go now, not when the connection gives up.
    for (const std::weak_ptr<HttpRequest>& running : std::exchange(m_runningUploads, {})) {
        if (const std::shared_ptr<HttpRequest> request = running.lock()) {
            request->abandonBody(reason);
        }
    }
    if (const ReceiveSessionState* ended = heldSession()) {
        if (ended->sessionId == id) finishSessionLater(*ended);
    }
}

// --- the session's state -------------------------------------------------------

bool ReceiveSession::stillSending(const QString& sessionId) const {
    const std::optional<ServerState>& state = m_services.server.value();
    return state && state->session && state->session->sessionId == sessionId &&
           state->session->status == SessionStatus::sending;
}

const ReceiveSessionState* ReceiveSession::heldSession() const {
    return m_services.server.openSession();
}

void ReceiveSession::updateSession(const QString& sessionId,
                                   const std::function<void(ReceiveSessionState&)>& change) {
    m_services.server.changeSession(sessionId, change);
}

void ReceiveSession::publishProgress(const QString& sessionId, const QString& fileId,
                                     double fraction) {
    // A closed session's progress is gone for good; writing it again would
    // bring back an entry that nobody removes.
    const ReceiveSessionState* session = heldSession();
    if (!session || session->sessionId != sessionId) return;
    m_services.progress.setProgress(sessionId, fileId, fraction);
}

void ReceiveSession::addLog(const QString& text) const {
    m_services.logs.addLog(text);
}

void ReceiveSession::showToast(const QString& text) const {
    DialogService* dialogs = m_services.dialogs;
    if (dialogs && dialogs->navigatorMounted()) dialogs->showInfoSnackBar(text);
}

void ReceiveSession::showError(const QString& text) const {
    DialogService* dialogs = m_services.dialogs;
    if (dialogs && dialogs->navigatorMounted()) dialogs->showErrorSnackBar(text);
}

}  // namespace quendrel
