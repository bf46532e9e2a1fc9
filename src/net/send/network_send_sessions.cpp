#include "send/network_send_sessions.h"

#include <vector>

#include <QPointer>
#include <QTimer>

#include "client/api_route.h"
#include "client/http_clients.h"
#include "locale_settings.h"
#include "platform/dialog_service.h"
#include "records/record_json.h"
#include "records/wire_messages.h"
#include "security/security_context.h"
#include "send/pair_request.h"
#include "send/receiver_cancel.h"
#include "send/upload_files.h"
#include "state/logs_notifier.h"
#include "state/nearby_devices_notifier.h"
#include "state/settings_notifier.h"
#include "state/state_container.h"
#include "util/detached.h"
#include "util/uuid.h"

namespace quendrel {

namespace {

// How long the message about an unpaired device stays alone before the
// pairing request follows it.
constexpr int pairAfterUnpairedMs = 2000;

std::optional<QString> answerMessage(const ClientResponse& answer) {
    if (const Json* json = answer.json()) {
        if (json->is_object() && json->contains("message") && (*json)["message"].is_string())
            return QString::fromStdString((*json)["message"].get<std::string>());
        return std::nullopt;
    }
    if (const QString* text = answer.text()) return *text;
    return std::nullopt;
}

}  // namespace

NetworkSendSessions::NetworkSendSessions(StateContainer& container, QObject* parent)
    : SendNotifier(container.progressProvider(), parent), m_container(container) {}

QCoro::Task<> NetworkSendSessions::startSendSession(std::optional<FavoriteDevice> favorite,
                                                    QList<CrossFile> files, Device target) {
    const QPointer<NetworkSendSessions> self(this);
    DialogService* dialogs = m_container.dialogService();

    std::optional<QString> running;
    for (const auto& [id, session] : value()) {
        if (session.target.ip == target.ip) {
            running = id;
            break;
        }
    }
    if (running) {
        if (!dialogs) co_return;
        auto asked =
            dialogs->confirm(currentTranslations().uploadNotices().cancelUploadQuestion(), {});
        const std::optional<bool> confirmed = co_await std::move(asked);
        if (self && confirmed == true) self->cancelSendSession(*running);
        co_return;
    }

    if (!favorite || !favorite->pairId) {
        co_await sendPairRequest(m_container, std::move(target), true);
        co_return;
    }

    if (files.isEmpty()) {
        // The picker is the interface's; the message leads to it.
        if (dialogs && dialogs->navigatorMounted()) {
            const Translations& t = currentTranslations();
            std::optional<DialogService::SnackBarAction> addFiles;
            if (const std::function<void()>& add = m_container.addFilesAction()) {
                addFiles = DialogService::SnackBarAction{.label = t.addFiles().addFiles(),
                                                         .onPressed = add};
            }
            dialogs->showInfoSnackBar(t.selection().noFilesSelected(), std::move(addFiles));
        }
        co_return;
    }

    co_await offerAndUpload(std::move(*favorite), std::move(files), std::move(target));
}

QCoro::Task<> NetworkSendSessions::offerAndUpload(FavoriteDevice favorite, QList<CrossFile> files,
                                                  Device target) {
    const QPointer<NetworkSendSessions> self(this);
    StateContainer& container = m_container;
    DialogService* dialogs = container.dialogService();
    const auto present = [&] { return self && dialogs && dialogs->navigatorMounted(); };
    const QString name = favorite.displayName();

    const std::shared_ptr<const HttpClient> client =
        makeHttpClients(container.securityProvider().value()).longClient;
    const auto token = std::make_shared<CancelToken>();
    // One connection carries the offer and every file: a handshake per file
    // would cost more than a small file's bytes.
    const auto connection = std::make_shared<ClientConnection>();
    const QString sessionId = randomUuid();
    SendSessionState session{
        .sessionId = sessionId,
        .status = SessionStatus::waiting,
        .target = target,
        .cancelToken = token,
    };
    PreUploadRequestDto offer{.pairId = *favorite.pairId};
    for (const CrossFile& file : files) {
        SendingFile sending = newSendingFile(file, files.size() == 1);
        const QString id = sending.file.id;
        offer.files.insert(id, sending.file);
        session.files.insert(id, std::move(sending));
    }
    putSession(session);

    std::optional<bool> overwrite;
    if (container.settingsProvider().value().overwriteExisting) overwrite = true;
    std::optional<QString> pin;
    bool firstAttempt = true;

    std::optional<ClientResponse> response;
    while (!response) {
        if (!self) co_return;
        container.logsProvider().addLog(QStringLiteral("[TCP] Sending /PRE-UPLOAD to ") +
                                        target.alias + QStringLiteral(", ") + target.ip);
        std::optional<ClientRequest> request;
        try {
            offer.passswordHash = pin ? std::optional<QString>(hashPassword(*pin)) : std::nullopt;
            offer.overwriteFiles = overwrite;
            request.emplace(ClientRequest{
                .method = "POST",
                .url = buildUrl(target, ApiRoute::preUpload),
                .peer = PeerCheck::pinnedTo(target.fingerprint),
                .body = toJson(offer),
                .cancelToken = token,
                .connection = connection,
            });
        } catch (const std::exception& e) {
            if (present()) dialogs->showErrorSnackBar(describeRequestError(e));
            closeSession(sessionId);
            co_return;
        }

        std::exception_ptr failure;
        try {
            ClientResponse answered = co_await client->send(std::move(*request));
            response = std::move(answered);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        if (response) break;

        QString described;
        std::optional<ClientResponse> refusal;
        RequestError::Kind kind = RequestError::Kind::other;
        try {
            std::rethrow_exception(failure);
        } catch (const RequestError& e) {
            described = describeRequestError(e);
            refusal = e.answer();
            kind = e.kind();
        } catch (const std::exception& e) {
            described = describeRequestError(e);
        }
        container.logsProvider().addLog(described);
        const Translations& texts = currentTranslations();
        const int status = refusal ? refusal->status : 0;

        if (status == 423) {
            const std::optional<QString> message = answerMessage(*refusal);
            std::optional<QString> typed;
            if (dialogs) {
                const QString hint = firstAttempt ? texts.peerNotices().isLocked(name)
                                                  : texts.password().incorrectPassword();
                auto asked = dialogs->pin(hint, !firstAttempt,
                                          message && message->startsWith(QStringLiteral("PIN")));
                typed = co_await std::move(asked);
                if (!self) co_return;
            }
            firstAttempt = false;
            if (!typed) {
                if (present())
                    dialogs->showInfoSnackBar(
                        currentTranslations().uploadNotices().uploadCanceled());
                closeSession(sessionId);
                co_return;
            }
            pin = typed;
            continue;
        }
        if (status == 428) {
            if (present()) {
                auto asked = dialogs->overwriteFiles(answerMessage(*refusal));
                overwrite = co_await std::move(asked);
                if (!self) co_return;
            }
            if (!overwrite) {
                if (present())
                    dialogs->showInfoSnackBar(
                        currentTranslations().uploadNotices().uploadCanceled());
                closeSession(sessionId);
                co_return;
            }
            continue;
        }

        closeSession(sessionId);
        QString error = described;
        if (status == 401) {
            error = texts.peerNotices().peerUnpairedDevice(name);
            QPointer<StateContainer> owner(&container);
            QTimer::singleShot(pairAfterUnpairedMs, this, [owner, target] {
                if (!owner) return;
                startDetached(owner, sendPairRequest(*owner, target, true), QStringLiteral("Send"),
                              QStringLiteral("Asking to pair again"));
            });
        } else if (status == 403) {
            error = texts.peerNotices().peerNoUploadPermission(name);
        } else if (status == 409) {
            error = texts.peerNotices().peerBusy(name);
        } else if (!refusal && kind == RequestError::Kind::connection) {
            auto checking = container.nearbyDevicesProvider().recheckDevice(target);
            const bool answers = co_await std::move(checking);
            if (!self) co_return;
            if (!answers) error = currentTranslations().peerNotices().isOffline(name);
        }
        if (present()) dialogs->showErrorSnackBar(error);
        co_return;
    }

    OrderedMap<QString> accepted;
    if (response->status != 204) {
        std::optional<PreUploadResponseDto> answer;
        QString decodeError = QStringLiteral("The answer is not a JSON object");
        if (const Json* json = response->json(); json && json->is_object()) {
            try {
                answer = fromJson<PreUploadResponseDto>(*json);
            } catch (const std::exception& e) {
                decodeError = describeRequestError(e);
            }
        }
        if (!answer) {
            update(sessionId, [decodeError](const std::optional<SendSessionState>& s) {
                std::optional<SendSessionState> next = s;
                if (next) {
                    next->status = SessionStatus::finishedWithErrors;
                    next->errorMessage = decodeError;
                }
                return next;
            });
            closeSession(sessionId);
            co_return;
        }
        const QString remoteId = answer->sessionId;
        update(sessionId, [remoteId](const std::optional<SendSessionState>& s) {
            std::optional<SendSessionState> next = s;
            if (next) next->remoteSessionId = remoteId;
            return next;
        });
        accepted = answer->files;
    }

    if (accepted.isEmpty()) {
        update(sessionId, [](const std::optional<SendSessionState>& s) {
            std::optional<SendSessionState> next = s;
            if (next) next->status = SessionStatus::finished;
            return next;
        });
        closeSession(sessionId);
        co_return;
    }

    const std::optional<SendSessionState> offered = this->session(sessionId);
    if (!offered) co_return;  // cancelled meanwhile
    OrderedMap<SendingFile> handed;
    for (const auto& [id, file] : offered->files) {
        SendingFile next = file;
        if (const QString* fileToken = accepted.find(id)) {
            next.token = *fileToken;
        } else {
            next.status = FileStatus::skipped;
        }
        handed.insert(id, std::move(next));
    }
    update(sessionId, [handed](const std::optional<SendSessionState>& s) {
        std::optional<SendSessionState> next = s;
        if (next) {
            next->files = handed;
            next->status = SessionStatus::sending;
        }
        return next;
    });
    co_await uploadFiles(container, sessionId, client, target, handed, connection);
}

void NetworkSendSessions::cancelSendSession(const QString& sessionId) {
    const std::optional<SendSessionState> found = session(sessionId);
    if (!found) return;
    // Gone before its request is cancelled: whatever awaited that request
    // resumes inside the cancel and must find the session closed.
    closeSession(sessionId);
    tellReceiverOfCancel(m_container, *found);
    if (found->cancelToken) found->cancelToken->cancel();
}

QCoro::Task<> NetworkSendSessions::cancelAllSessions() {
    std::vector<QCoro::Task<>> told;
    // Closing a session replaces the map.
    const OrderedMap<SendSessionState> running = value();
    for (const auto& [id, found] : running) {
        // A receiver that cancelled knows already.
        if (found.status == SessionStatus::canceledByReceiver) continue;
        closeSession(id);
        told.push_back(cancelAtReceiver(m_container, found));
        if (found.cancelToken) found.cancelToken->cancel();
    }
    // The requests run side by side; each is bounded by the short client.
    for (QCoro::Task<>& request : told) co_await std::move(request);
}

}  // namespace quendrel
