#include "server/route_handlers.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include "locale_settings.h"
#include "log/logger.h"
#include "platform/dialog_service.h"
#include "platform/platform.h"
#include "platform/window_control.h"
#include "receive/file_saver.h"
#include "records/handles.h"
#include "records/record_json.h"
#include "records/wire_messages.h"
#include "server/json_response.h"
#include "server/router.h"
#include "state/favorites_notifier.h"
#include "state/logs_notifier.h"
#include "state/progress_notifier.h"
#include "state/receive_history_notifier.h"
#include "state/send_notifier.h"
#include "state/settings_notifier.h"
#include "state/state_container.h"
#include "store/persistence_service.h"
#include "util/detached.h"
#include "util/monotonic_clock.h"
#include "util/uuid.h"

namespace quendrel {

namespace {

const Logger serverLog{QStringLiteral("Server")};

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Secrets that a peer sends (tokens, password hashes) are compared without
// revealing through the time taken how much of them was right.
bool constantTimeEquals(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    if (x.size() != y.size()) return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < x.size(); ++i) {
        difference |= static_cast<unsigned char>(x[i] ^ y[i]);
    }
    return difference == 0;
}

HttpAnswer malformed() {
    return jsonResponse(400, QStringLiteral("Request body malformed"));
}

// The answer of a handler whose server went away while it waited; it goes
// nowhere, as the connection is gone with the server.
HttpAnswer serverGone() {
    return plainResponse(500, QByteArrayLiteral("Internal Server Error"));
}

// The whole body, or nothing when it broke off or went past `maxBytes`.
QCoro::Task<std::optional<QByteArray>> readWholeBody(std::shared_ptr<HttpRequest> request,
                                                     qint64 maxBytes) {
    try {
        co_return co_await request->readBody(maxBytes);
    } catch (const RequestBodyError&) {
        co_return std::nullopt;
    }
}

template <Record T>
QCoro::Task<std::optional<T>> readJsonBody(std::shared_ptr<HttpRequest> request,
                                           qint64 maxBytes = RouteHandlers::maxSmallJsonBodyBytes) {
    const std::optional<QByteArray> read = co_await readWholeBody(std::move(request), maxBytes);
    if (!read) co_return std::nullopt;
    const QByteArray& body = *read;
    try {
        co_return fromJsonText<T>(std::string_view(body.constData(), size_t(body.size())));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// An offer's files are read one by one as the text is parsed, so that the
// tree of one file at a time is all that stands beside the records.
QCoro::Task<std::optional<PreUploadRequestDto>> readOfferBody(std::shared_ptr<HttpRequest> request,
                                                              qint64 maxBytes) {
    std::optional<QByteArray> read = co_await readWholeBody(std::move(request), maxBytes);
    if (!read) co_return std::nullopt;
    QByteArray body = std::move(*read);
    try {
        OrderedMap<FileDto> files;
        const StreamedMember streamed{
            .name = "files",
            .take =
                [&files](std::string key, Json entry) {
                    if (files.size() >= RouteHandlers::maxOfferedFiles) {
                        throw RecordReadError("Too many files");
                    }
                    files.insert(QString::fromStdString(key), JsonTraits<FileDto>::fromJson(entry));
                },
        };
        const Json rest =
            parseJson(std::string_view(body.constData(), size_t(body.size())), streamed);
        body = QByteArray();
        PreUploadRequestDto offer = fromJson<PreUploadRequestDto>(rest);
        offer.files = std::move(files);
        co_return offer;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// The pairing page, open beside the waiting request. A page that closes
// without an answer (or cannot open) declines, so the request never waits
// for a page that is gone.
QCoro::Task<> showPairingPage(DialogService* dialogs, FavoriteDevice candidate,
                              std::shared_ptr<AnswerChannel> channel) {
    try {
        co_await dialogs->pairingRequest(std::move(candidate));
    } catch (...) {
        channel->send(false);
        throw;
    }
    channel->send(false);
}

QString fileNamesOf(const OrderedMap<FileDto>& files, const QString& separator) {
    QStringList names;
    for (const auto& [key, file] : files) names.append(file.fileName);
    return names.join(separator);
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

// A done file stays done, so the files before the first one that was not done at the last look
// need no second look: each file's end costs one step, not a walk over the session.
bool RouteHandlers::allDone(const ReceiveSessionState& session) {
    if (m_doneScan.sessionId != session.sessionId) m_doneScan = {session.sessionId, 0};
    qsizetype& done = m_doneScan.files;
    while (done < session.files.size() && isDone(session.files.entryAt(done).second.status)) {
        ++done;
    }
    return done == session.files.size();
}

RouteHandlers::RouteHandlers(RouteHandlerContext context, PeerHooks hooks,
                             CancelNotice notifyCancel, std::chrono::milliseconds stallLimit,
                             QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_hooks(std::move(hooks)),
      m_notifyCancel(std::move(notifyCancel)),
      m_stallLimit(stallLimit) {
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, &RouteHandlers::checkStall);
}

void RouteHandlers::addLog(const QString& text) const {
    ref().logsProvider().addLog(text);
}

RegisterDto RouteHandlers::selfDescription(const ServerIdentity& self) const {
    const DeviceInfo& info = ref().deviceInfoProvider().value();
    return RegisterDto{
        .alias = self.alias,
        .deviceModel = info.deviceModel,
        .deviceType = info.deviceType,
        .fingerprint = self.fingerprint,
        .port = self.port,
        .version = QString::fromLatin1(protocolVersion),
    };
}

std::optional<ReceiveSessionState> RouteHandlers::currentSession() const {
    const std::optional<ServerState> state = m_context.getStateOrNull();
    if (!state) return std::nullopt;
    return state->session;
}

bool RouteHandlers::fromPairedDevice(const HttpRequest& request) const {
    if (!request.peerFingerprint) return false;
    const QList<FavoriteDevice>& favorites = ref().favoritesProvider().value();
    return std::any_of(favorites.begin(), favorites.end(), [&](const FavoriteDevice& d) {
        return d.pairId && d.fingerprint == *request.peerFingerprint;
    });
}

bool RouteHandlers::stillSending(const QString& sessionId) const {
    const std::optional<ServerState>& state = ref().serverProvider().value();
    return state && state->session && state->session->sessionId == sessionId &&
           state->session->status == SessionStatus::sending;
}

void RouteHandlers::updateSession(const QString& sessionId,
                                  const std::function<void(ReceiveSessionState&)>& change) {
    const std::optional<ReceiveSessionState> session = currentSession();
    if (!session || session->sessionId != sessionId) return;
    m_context.setState([&](const std::optional<ServerState>& current) {
        std::optional<ServerState> next = current;
        if (next && next->session && next->session->sessionId == sessionId) change(*next->session);
        return next;
    });
}

void RouteHandlers::publishProgress(const QString& sessionId, const QString& fileId,
                                    double fraction) {
    // A closed session's progress is gone for good; writing it again would
    // bring back an entry that nobody removes.
    const std::optional<ReceiveSessionState> session = currentSession();
    if (!session || session->sessionId != sessionId) return;
    ref().progressProvider().setProgress(sessionId, fileId, fraction);
}

void RouteHandlers::closeReceiveSession() {
    const std::optional<ReceiveSessionState> session = currentSession();
    if (session) closeSession(session->sessionId);
}

void RouteHandlers::closeSession(const QString& sessionId) {
    const std::optional<ReceiveSessionState> session = currentSession();
    if (!session || session->sessionId != sessionId) return;
    m_context.setState([&](const std::optional<ServerState>& current) {
        std::optional<ServerState> next = current;
        if (next) next->session.reset();
        return next;
    });
    m_stallTimer.stop();
    m_runningUploads.clear();
    ref().progressProvider().removeSessionProgress(sessionId);
}

void RouteHandlers::watchSession() {
    m_runningUploads.clear();
    m_lastActivity = monotonicMs();
    m_stallTimer.start(m_stallLimit);
}

void RouteHandlers::noteActivity() {
    m_lastActivity = monotonicMs();
}

void RouteHandlers::checkStall() {
    const std::optional<ReceiveSessionState> session = currentSession();
    if (!session || session->status != SessionStatus::sending) return;
    // Bytes move the deadline without touching the timer, which would cost
    // a restart per piece.
    const qint64 quiet = monotonicMs() - m_lastActivity;
    if (quiet < m_stallLimit.count()) {
        m_stallTimer.start(std::chrono::milliseconds(m_stallLimit.count() - quiet));
        return;
    }
    endStalledSession(*session);
}

void RouteHandlers::endStalledSession(const ReceiveSessionState& session) {
    const QString id = session.sessionId;
    const QString reason = QString::fromLatin1(senderStoppedText);
    addLog(QStringLiteral("[TCP] Nothing arrived from %1, %2 for %3 s: ending the session")
               .arg(session.sender.alias, session.sender.ip,
                    QString::number(m_stallLimit.count() / 1000.0)));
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
    if (const std::optional<ReceiveSessionState> ended = currentSession()) {
        if (ended->sessionId == id) finishSessionLater(*ended);
    }
}

void RouteHandlers::cancelReceiveSession() {
    const std::optional<ReceiveSessionState> session = currentSession();
    if (!session) return;
    if (m_notifyCancel) {
        try {
            m_notifyCancel(session->sender, session->sessionId);
        } catch (const std::exception& e) {
            serverLog.fine(QStringLiteral("Could not tell the sender: %1").arg(e.what()));
        }
    }
    closeSession(session->sessionId);
}

void RouteHandlers::completePairResponse(bool accepted) {
    const std::optional<ServerState> state = m_context.getStateOrNull();
    if (!state || !state->pairResponseHandler) return;
    state->pairResponseHandler->send(accepted);
}

void RouteHandlers::showToast(const QString& text) const {
    DialogService* dialogs = ref().dialogService();
    if (dialogs && dialogs->navigatorMounted()) dialogs->showInfoSnackBar(text);
}

void RouteHandlers::showError(const QString& text) const {
    DialogService* dialogs = ref().dialogService();
    if (dialogs && dialogs->navigatorMounted()) dialogs->showErrorSnackBar(text);
}

// --- info, hello, pair, notify --------------------------------------------

QCoro::Task<HttpAnswer> RouteHandlers::handleInfo(std::shared_ptr<HttpRequest> request,
                                                  ServerIdentity self) {
    if (request->queryValue(QStringLiteral("deviceId")) == self.fingerprint) {
        co_return jsonResponse(412, QStringLiteral("Self-discovered"));
    }
    if (request->hasQuery(QStringLiteral("announce"))) {
        const QString ip = request->remoteIp;
        addLog(QStringLiteral("[TCP] Received /INFO from ") + ip);
        const int port = self.port;
        QTimer::singleShot(0, this, [this, ip, port] {
            startDetached(this, followUpAnnounce(ip, port), QStringLiteral("Server"),
                          QStringLiteral("Asking back a device that announced itself"));
        });
    }
    co_return jsonResponse(200, std::nullopt, toJson(selfDescription(self)));
}

QCoro::Task<> RouteHandlers::followUpAnnounce(QString ip, int port) {
    if (m_hooks.isKnownAddress && m_hooks.isKnownAddress(ip)) co_return;
    if (!m_hooks.requestDevice) co_return;
    const QPointer<RouteHandlers> alive(this);
    // The caller's own port is not known from its request; it is asked on ours.
    const std::optional<Device> device = co_await m_hooks.requestDevice(ip, port, false);
    if (!alive || !device) co_return;
    if (m_hooks.registerDevice) m_hooks.registerDevice(*device);
}

QCoro::Task<HttpAnswer> RouteHandlers::handleHello(std::shared_ptr<HttpRequest> request,
                                                   ServerIdentity self) {
    const QPointer<RouteHandlers> alive(this);
    const std::optional<RegisterDto> body = co_await readJsonBody<RegisterDto>(request);
    if (!alive) co_return serverGone();
    if (!body) co_return malformed();
    if (body->fingerprint == self.fingerprint) {
        co_return jsonResponse(412, QStringLiteral("Self-discovered"));
    }
    if (!body->version.startsWith(u'F')) co_return jsonResponse(405, QStringLiteral("Not allowed"));

    const QString ip = request->remoteIp;
    addLog(QStringLiteral("[TCP] Received /HELLO from %1, %2").arg(body->alias, ip));
    // Only a caller whose certificate is the one it describes is taken for
    // that device: anyone else could move a paired device's address.
    if (request->peerFingerprint == body->fingerprint) {
        const Device device = deviceFromRegisterDto(*body, ip, self.port);
        if (m_hooks.registerDevice) m_hooks.registerDevice(device);
        UpdateFavoriteAddressAction update{
            .fingerprint = device.fingerprint,
            .alias = device.alias,
            .ip = device.ip,
            .port = device.port,
        };
        try {
            co_await ref().favoritesProvider().dispatch(std::move(update));
        } catch (const std::exception& e) {
            if (alive) {
                serverLog.warning(QStringLiteral("Could not update a paired device's address"),
                                  QString::fromUtf8(e.what()));
            }
        }
        if (!alive) co_return serverGone();
    }
    co_return jsonResponse(200, std::nullopt, toJson(selfDescription(self)));
}

QCoro::Task<HttpAnswer> RouteHandlers::handlePair(std::shared_ptr<HttpRequest> request,
                                                  ServerIdentity self) {
    const QPointer<RouteHandlers> alive(this);
    const std::optional<PairDto> body = co_await readJsonBody<PairDto>(request);
    if (!alive) co_return serverGone();
    if (!body) co_return malformed();
    const RegisterDto info = body->info;
    // The person is asked only about the device that is really calling.
    if (request->peerFingerprint != info.fingerprint) {
        co_return jsonResponse(403, QStringLiteral("Certificate does not match"));
    }
    const std::optional<ServerState> state = m_context.getStateOrNull();
    if (state && state->pairResponseHandler) {
        const int status = state->pairFingerprint == info.fingerprint ? 429 : 409;
        co_return jsonResponse(status, QStringLiteral("Blocked by another session"));
    }
    if (!info.version.startsWith(u'F')) co_return jsonResponse(405, QStringLiteral("Not allowed"));

    const QList<FavoriteDevice>& favorites = ref().favoritesProvider().value();
    const auto existingIt =
        std::find_if(favorites.begin(), favorites.end(),
                     [&](const FavoriteDevice& d) { return d.fingerprint == info.fingerprint; });
    const std::optional<FavoriteDevice> existing =
        existingIt == favorites.end() ? std::nullopt : std::optional(*existingIt);
    const bool pairedBefore =
        std::any_of(favorites.begin(), favorites.end(), [&](const FavoriteDevice& d) {
            return d.fingerprint == info.fingerprint && d.pairId.has_value();
        });
    if (ref().settingsProvider().value().blockUnpaired && !pairedBefore) {
        co_return jsonResponse(404, QStringLiteral("Not available"));
    }

    const QString ip = request->remoteIp;
    addLog(QStringLiteral("[TCP] Received /PAIR from %1, %2").arg(info.alias, ip));
    auto channel = std::make_shared<AnswerChannel>();
    const std::optional<ServerState> pending =
        m_context.setState([&](const std::optional<ServerState>& current) {
            std::optional<ServerState> next = current;
            if (next) {
                next->pairFingerprint = info.fingerprint;
                next->pairResponseHandler = channel;
            }
            return next;
        });
    if (isDesktop()) bringWindowToFront(ref().windowControl());

    const QString pairingId = timeBasedUuid();
    FavoriteDevice candidate{
        .id = pairingId,
        .fingerprint = info.fingerprint,
        .ip = ip,
        .port = info.port.value_or(self.port),
        .alias = info.alias,
        .deviceType = info.deviceType.value_or(DeviceType::unknown),
        .deviceModel = info.deviceModel,
        .pairId = body->pairId,
        .allowUpload = existing ? existing->allowUpload : true,
        .allowOverwrite = existing ? existing->allowOverwrite : true,
        .hideDevice = existing ? existing->hideDevice : false,
        .editedAlias = existing ? existing->editedAlias : std::nullopt,
    };
    // A caller that has gone can take no answer: the request ends, and
    // other devices may ask again.
    request->whenCallerGone([channel, ip] {
        if (channel->answer()) return;
        serverLog.fine(QStringLiteral("The pairing request from %1 was given up").arg(ip));
        channel->send(false);
    });
    DialogService* dialogs = ref().dialogService();
    if (pending && dialogs && dialogs->navigatorMounted()) {
        startDetached(this, showPairingPage(dialogs, std::move(candidate), channel),
                      QStringLiteral("Server"), QStringLiteral("Showing the pairing request"));
    } else {
        // Nobody could answer: no screen to ask on, or no server to wait in.
        channel->send(false);
    }

    auto answer = channel->awaitAnswer();
    const bool accepted = co_await answer;
    if (!alive) co_return serverGone();
    m_context.setState([&](const std::optional<ServerState>& current) {
        std::optional<ServerState> next = current;
        if (next && next->pairResponseHandler == channel) {
            next->pairFingerprint.reset();
            next->pairResponseHandler.reset();
        }
        return next;
    });
    if (!accepted) {
        addLog(QStringLiteral("[TCP] Declined pairing with %1, %2").arg(info.alias, ip));
        co_return jsonResponse(403, QStringLiteral("Pairing request declined"));
    }
    addLog(QStringLiteral("[TCP] Approved pairing with %1, %2").arg(info.alias, ip));
    co_return jsonResponse(200, std::nullopt,
                           toJson(PairDto{.info = selfDescription(self), .pairId = pairingId}));
}

QCoro::Task<HttpAnswer> RouteHandlers::handleNotify(std::shared_ptr<HttpRequest> request) {
    const QPointer<RouteHandlers> alive(this);
    const std::optional<NotifyDto> body = co_await readJsonBody<NotifyDto>(request);
    if (!alive) co_return serverGone();
    if (!body) co_return malformed();
    addLog(QStringLiteral("[TCP] Received /NOTIFY:%1 from %2")
               .arg(QString::number(body->code), request->remoteIp));
    const QList<FavoriteDevice>& favorites = ref().favoritesProvider().value();
    const auto paired = std::find_if(favorites.begin(), favorites.end(),
                                     [&](const FavoriteDevice& d) { return d.id == body->pairId; });
    if (paired == favorites.end() || !paired->pairId ||
        request->peerFingerprint != paired->fingerprint) {
        co_return jsonResponse(401, QStringLiteral("Unpaired devices"));
    }
    co_return jsonResponse(200, QStringLiteral("OK"));
}

// --- receive session ---------------------------------------------------------

QCoro::Task<HttpAnswer> RouteHandlers::handlePreUpload(std::shared_ptr<HttpRequest> request) {
    const QPointer<RouteHandlers> alive(this);
    const QString ip = request->remoteIp;
    addLog(QStringLiteral("[TCP] Received /PRE-UPLOAD from ") + ip);
    const HttpAnswer busy = jsonResponse(409, QStringLiteral("Blocked by another session"));
    if (currentSession()) co_return busy;

    const qint64 limit = fromPairedDevice(*request) ? maxOfferBodyBytes : maxSmallJsonBodyBytes;
    const std::optional<PreUploadRequestDto> body = co_await readOfferBody(request, limit);
    if (!alive) co_return serverGone();
    if (!body) co_return malformed();

    const QList<FavoriteDevice>& favorites = ref().favoritesProvider().value();
    const auto pairedIt =
        std::find_if(favorites.begin(), favorites.end(),
                     [&](const FavoriteDevice& d) { return d.id == body->pairId; });
    // The pair id says which device this claims to be; its certificate must agree.
    if (pairedIt == favorites.end() || !pairedIt->pairId ||
        request->peerFingerprint != pairedIt->fingerprint) {
        co_return jsonResponse(401, QStringLiteral("Unpaired devices"));
    }
    const FavoriteDevice paired = *pairedIt;
    if (!paired.allowUpload) co_return jsonResponse(403, QStringLiteral("No permission to upload"));
    if (body->files.isEmpty()) co_return jsonResponse(400, QStringLiteral("No files selected"));
    for (const auto& [key, file] : body->files) {
        try {
            checkOfferedNameBounds(file.fileName);
        } catch (const FileSaverError& e) {
            serverLog.fine(QStringLiteral("Refusing an offer from %1: %2").arg(ip, e.message()));
            co_return jsonResponse(400, QStringLiteral("Invalid file name"));
        }
    }

    const SettingsState& settings = ref().settingsProvider().value();
    if (settings.passwordHash) {
        const QString sender = paired.fingerprint;
        // A sender that guessed wrong too often is not even checked until
        // its lock-out ends.
        if (const qint64 wait = m_pinAttempts.lockedFor(sender); wait > 0) {
            co_return jsonResponse(
                429,
                QStringLiteral("Too many attempts, try again in %1 s").arg((wait + 999) / 1000));
        }
        if (!body->passswordHash) {
            co_return jsonResponse(423, settings.passwordNum ? QStringLiteral("PIN required")
                                                             : QStringLiteral("Password required"));
        }
        if (!constantTimeEquals(*body->passswordHash, *settings.passwordHash)) {
            m_pinAttempts.failed(sender);
            co_return jsonResponse(423, settings.passwordNum ? QStringLiteral("PIN required")
                                                             : QStringLiteral("Password required"));
        }
        m_pinAttempts.succeeded(sender);
    }

    const QString folder = settings.uploadPath;
    QStringList existing;
    for (const auto& [key, file] : body->files) {
        if (offeredNameExists(folder, file.fileName)) existing.append(file.fileName);
    }
    if (!existing.isEmpty() && !body->overwriteFiles && paired.allowOverwrite) {
        co_return jsonResponse(428, existing.join(u'\n'));
    }
    // The body was awaited: another offer may have opened its session meanwhile.
    if (currentSession()) co_return busy;

    ReceiveSessionState session{
        .sessionId = randomUuid(),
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
        .destinationDirectory = folder,
        .overwriteFiles = body->overwriteFiles.value_or(false) && paired.allowOverwrite,
    };
    PreUploadResponseDto answer{.sessionId = session.sessionId};
    for (const auto& [key, file] : body->files) {
        ReceivingFile receiving{
            .file = file,
            .status = FileStatus::queue,
            .token = randomUuid(),
            // Made safe now, so that a name the file system would refuse
            // lands under a name it takes instead of failing at upload.
            .desiredName = safeOfferedName(file.fileName),
        };
        answer.files.insert(file.id, *receiving.token);
        session.files.insert(file.id, std::move(receiving));
    }
    m_context.setState([&](const std::optional<ServerState>& current) {
        std::optional<ServerState> next = current;
        if (next) next->session = session;
        return next;
    });
    watchSession();

    addLog(QStringLiteral("[TCP] Confirming upload from %1, %2 of %3")
               .arg(paired.alias, ip, fileNamesOf(body->files, QStringLiteral(", "))));
    const QString toast =
        currentTranslations().uploadNotices().peerUploadStarted(paired.displayName());
    QTimer::singleShot(0, this, [this, toast] { showToast(toast); });
    co_return jsonResponse(200, std::nullopt, toJson(answer));
}

QCoro::Task<HttpAnswer> RouteHandlers::handleUpload(std::shared_ptr<HttpRequest> request) {
    const QPointer<RouteHandlers> alive(this);
    const QString ip = request->remoteIp;
    addLog(QStringLiteral("[TCP] Received /UPLOAD from ") + ip);

    const std::optional<ReceiveSessionState> session = currentSession();
    if (!session) co_return jsonResponse(409, QStringLiteral("No session"));
    if (session->sender.ip != ip) {
        co_return jsonResponse(403, QStringLiteral("Invalid IP address: ") + ip);
    }
    if (session->status != SessionStatus::sending) {
        co_return jsonResponse(409, QStringLiteral("Recipient is in wrong state"));
    }
    const std::optional<QString> fileId = request->queryValue(QStringLiteral("fileId"));
    const std::optional<QString> token = request->queryValue(QStringLiteral("token"));
    const std::optional<QString> sessionId = request->queryValue(QStringLiteral("sessionId"));
    if (!fileId || !token || !sessionId) {
        co_return jsonResponse(400, QStringLiteral("Missing parameters"));
    }
    if (!constantTimeEquals(*sessionId, session->sessionId)) {
        co_return jsonResponse(403, QStringLiteral("Invalid session id"));
    }
    const ReceivingFile* receiving = session->files.find(*fileId);
    if (!receiving || !receiving->token || !constantTimeEquals(*receiving->token, *token)) {
        co_return jsonResponse(403, QStringLiteral("Invalid token"));
    }
    // Without its length a short body cannot be told from a whole one. The
    // token stays unused, so a sender may try again properly.
    if (!request->contentLength) co_return jsonResponse(411, QStringLiteral("Length required"));

    const QString id = session->sessionId;
    const QString key = *fileId;
    const FileDto offered = receiving->file;
    const QString desiredName = receiving->desiredName.value_or(offered.fileName);
    const bool overwrite = session->overwriteFiles;
    const QString folder = session->destinationDirectory;
    const QString senderAlias = session->sender.alias;
    const QString senderFingerprint = session->sender.fingerprint;

    updateSession(id, [&](ReceiveSessionState& s) {
        ReceivingFile* file = s.files.find(key);
        if (!file) return;
        file->status = FileStatus::sending;
        file->token.reset();
        if (!s.startTime) s.startTime = nowMs();
    });
    noteActivity();
    m_runningUploads.insert(key, request);

    QString destination;
    // The sub-folders made for this file; they go again when it fails.
    QStringList createdFolders;
    std::optional<QString> failure;
    ReceiveFailure cause = ReceiveFailure::notSaved;
    try {
        destination =
            co_await resolveDestinationPath(desiredName, overwrite, folder, &createdFolders);
        if (!alive) {
            if (!overwrite) releaseClaim(destination);
            co_return serverGone();
        }
        addLog(QStringLiteral("[TCP] Saving %1 to %2").arg(offered.fileName, destination));
        const qint64 size = offered.size;
        const FileWriteJob::ProgressCallback onProgress = [alive, id, key, size](qint64 written) {
            if (alive && size > 0) alive->publishProgress(id, key, double(written) / double(size));
        };
        const ChunkSource chunks = [request, alive,
                                    id]() -> QCoro::Task<std::optional<QByteArray>> {
            if (!alive) throw std::runtime_error("Upload cancelled");
            return alive->readUploadChunk(request, id);
        };
        const Destination kind = overwrite ? Destination::replace : Destination::claimed;
        destination = co_await saveStreamToFile(destination, onProgress, chunks, kind);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        cause = failureOf(e);
    }
    if (failure) removeCreatedFolders(createdFolders);
    if (!alive) co_return serverGone();
    if (const auto running = m_runningUploads.constFind(key);
        running != m_runningUploads.cend() && running->lock() == request) {
        m_runningUploads.erase(running);
    }

    if (!stillSending(id)) {
        // Cancelled or closed while the body came: nothing of it stays, unless it replaced a
        // file of that name (which is then gone either way).
        if (!failure && !overwrite) {
            QFile::remove(destination);
            removeCreatedFolders(createdFolders);
        }
        if (failure) {
            addLog(
                QStringLiteral("[TCP] Failed to save file %1: %2").arg(offered.fileName, *failure));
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
    if (!failure) {
        updateSession(id, [&](ReceiveSessionState& s) {
            if (ReceivingFile* file = s.files.find(key)) {
                file->status = FileStatus::finished;
                file->path = destination;
            }
        });
        addLog(QStringLiteral("[TCP] Saving file ") + offered.fileName);
    } else {
        updateSession(id, [&](ReceiveSessionState& s) {
            if (ReceivingFile* file = s.files.find(key)) {
                file->status = FileStatus::failed;
                file->errorMessage = *failure;
                file->failure = cause;
            }
        });
        addLog(QStringLiteral("[TCP] Failed to save file %1: %2").arg(offered.fileName, *failure));
    }
    publishProgress(id, key, 1.0);

    const std::optional<ReceiveSessionState> afterWrite = currentSession();
    if (afterWrite && afterWrite->sessionId == id) {
        // A file that was not written is not listed as received.
        if (!failure) {
            const std::optional<QString> alias = senderAlias;
            const QString listedName = relativeToUploadDir(destination, folder);
            const std::optional<QString> fingerprint = senderFingerprint;
            try {
                co_await ref().receiveHistoryProvider().addEntry(alias, listedName, offered.size,
                                                                 offered.fileType, fingerprint);
            } catch (const std::exception& e) {
                if (alive) {
                    serverLog.warning(QStringLiteral("Could not list a received file"),
                                      QString::fromUtf8(e.what()));
                }
            }
            if (!alive) co_return serverGone();
        }
        if (afterWrite->status == SessionStatus::sending && allDone(*afterWrite)) {
            const bool anyFailed = std::any_of(
                afterWrite->files.begin(), afterWrite->files.end(),
                [](const auto& entry) { return entry.second.status == FileStatus::failed; });
            updateSession(id, [&](ReceiveSessionState& s) {
                s.status = anyFailed ? SessionStatus::finishedWithErrors : SessionStatus::finished;
                s.endTime = nowMs();
            });
            finishSessionLater(*afterWrite);
        }
    }

    const std::optional<ReceiveSessionState> last = currentSession();
    const ReceivingFile* written = last && last->sessionId == id ? last->files.find(key) : nullptr;
    if (written && written->status == FileStatus::finished) co_return jsonResponse(200);
    co_return jsonResponse(500, QStringLiteral("Could not save file"));
}

void RouteHandlers::finishSessionLater(const ReceiveSessionState& ended) {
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
        if (isDesktop()) bringWindowToFront(ref().windowControl());
        if (anyFailed) {
            showError(message);
        } else {
            showToast(message);
        }
    });
}

QCoro::Task<std::optional<QByteArray>> RouteHandlers::readUploadChunk(
    std::shared_ptr<HttpRequest> request, QString sessionId) {
    // A session that was cancelled or closed meanwhile takes no more bytes: the sender may
    // never hear of the cancel and would otherwise leave the whole file behind.
    if (!stillSending(sessionId)) throw std::runtime_error("Upload cancelled");
    const QPointer<RouteHandlers> alive(this);
    std::optional<QByteArray> chunk = co_await request->readChunk();
    if (alive && chunk) alive->noteActivity();
    co_return chunk;
}

// --- cancel and show ---------------------------------------------------------

QCoro::Task<HttpAnswer> RouteHandlers::handleCancel(std::shared_ptr<HttpRequest> request) {
    const QString ip = request->remoteIp;
    addLog(QStringLiteral("[TCP] Received /CANCEL from ") + ip);
    const std::optional<QString> sessionId = request->queryValue(QStringLiteral("sessionId"));
    const HttpAnswer refused = jsonResponse(403, QStringLiteral("No permission"));

    if (const std::optional<ReceiveSessionState> session = currentSession()) {
        if (session->sender.ip != ip || !sessionId ||
            !constantTimeEquals(*sessionId, session->sessionId) ||
            session->status != SessionStatus::sending) {
            co_return refused;
        }
        const QString id = session->sessionId;
        updateSession(id, [](ReceiveSessionState& s) {
            s.status = SessionStatus::canceledBySender;
            s.endTime = nowMs();
        });
        const QString toast =
            currentTranslations().uploadNotices().peerUploadCanceled(session->sender.alias);
        QTimer::singleShot(0, this, [this, id, toast] {
            closeSession(id);
            showToast(toast);
        });
        co_return jsonResponse(200);
    }

    if (!sessionId) co_return refused;
    const OrderedMap<SendSessionState>& sends = ref().sendSessionsProvider().value();
    const auto own = std::find_if(sends.begin(), sends.end(), [&](const auto& entry) {
        const std::optional<QString>& remote = entry.second.remoteSessionId;
        return remote && constantTimeEquals(*remote, *sessionId);
    });
    if (own == sends.end() || own->second.target.ip != ip ||
        own->second.status != SessionStatus::sending) {
        co_return refused;
    }
    if (m_hooks.cancelSessionByReceiver) m_hooks.cancelSessionByReceiver(own->second.sessionId);
    co_return jsonResponse(200);
}

QCoro::Task<HttpAnswer> RouteHandlers::handleShow(std::shared_ptr<HttpRequest> request) {
    const std::optional<QString> token = request->queryValue(QStringLiteral("token"));
    const std::optional<QString> expected = ref().persistenceProvider().getInstanceToken();
    // Only a second start on this computer may ask: the token travels to
    // nobody else, and nobody else is believed to hold it.
    const bool local = QHostAddress(request->remoteIp).isLoopback();
    if (!local || !isDesktop() || !token || !expected || !constantTimeEquals(*token, *expected)) {
        co_return jsonResponse(403);
    }
    try {
        ref().windowControl().showWindow();
    } catch (const std::exception& e) {
        serverLog.fine(QStringLiteral("Could not show the window: %1").arg(e.what()));
    }
    co_return jsonResponse(200);
}

// --- routes ------------------------------------------------------------------

namespace {

QCoro::Task<HttpAnswer> answerNow(HttpAnswer answer) {
    co_return answer;
}

// A route whose handlers may be gone by the time a request arrives.
template <class Handle>
RouteHandler route(QPointer<RouteHandlers> target, Handle handle) {
    return [target, handle](std::shared_ptr<HttpRequest> request) {
        if (!target) return answerNow(serverGone());
        return handle(*target, std::move(request));
    };
}

QString routePath(const char* name) {
    return QStringLiteral("/korvit/quendrel/") + QLatin1String(name);
}

}  // namespace

void registerRoutes(RouteHandlers& handlers, std::shared_ptr<const ServerIdentity> identity,
                    Router& router) {
    const QPointer<RouteHandlers> target(&handlers);
    using Request = std::shared_ptr<HttpRequest>;
    router.add("GET", routePath("info"), route(target, [identity](RouteHandlers& h, Request r) {
                   return h.handleInfo(std::move(r), *identity);
               }));
    router.add("POST", routePath("hello"), route(target, [identity](RouteHandlers& h, Request r) {
                   return h.handleHello(std::move(r), *identity);
               }));
    router.add("POST", routePath("pair"), route(target, [identity](RouteHandlers& h, Request r) {
                   return h.handlePair(std::move(r), *identity);
               }));
    router.add("POST", routePath("notify"), route(target, [](RouteHandlers& h, Request r) {
                   return h.handleNotify(std::move(r));
               }));
    router.add("POST", routePath("pre-upload"), route(target, [](RouteHandlers& h, Request r) {
                   return h.handlePreUpload(std::move(r));
               }));
    router.add("POST", routePath("upload"), route(target, [](RouteHandlers& h, Request r) {
                   return h.handleUpload(std::move(r));
               }));
    router.add("POST", routePath("cancel"), route(target, [](RouteHandlers& h, Request r) {
                   return h.handleCancel(std::move(r));
               }));
    router.add("POST", routePath("show"), route(target, [](RouteHandlers& h, Request r) {
                   return h.handleShow(std::move(r));
               }));
}

}  // namespace quendrel
