/*
 * Takes one selection of files to a receiver: it makes their records, sends the offer, matches the
 * answer to the files and uploads the accepted ones one after another. run() chains these stages;
 * a stage that returns none or false has ended the job already, or outlived it. The session in the
 * holder is the state they share: a cancel closes or marks it there, and the stages look it up
 * again after the loop has run. A cancel changes the session first and cancels the request's token
 * last, because the waiting stage resumes inside that call.
 */
#include "net/send/send_session_job.h"

#include <algorithm>
#include <iterator>

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include "core/records/record_json.h"
#include "core/security/security_context.h"
#include "core/state/logs_notifier.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/send_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/util/detached.h"
#include "core/util/loop_turns.h"
#include "core/util/uuid.h"
#include "net/client/api_route.h"
#include "net/client/client_connection.h"
#include "net/client/http_client.h"
#include "net/client/http_clients.h"
#include "net/send/offer_answer_reader.h"
#include "net/send/receiver_cancel.h"
#include "net/send/send_failure.h"
#include "net/send/send_presentation.h"
#include "net/send/upload_request.h"

namespace quendrel {

namespace {

// How long the message about an unpaired device stays alone before the
// pairing request follows it.
constexpr int pairAfterUnpairedMs = 2000;

// Progress is published at most this often per file, and never in its
// first interval: watchers repaint on every write.
constexpr qint64 progressIntervalMs = 100;

// A refusal of the offer by its status.
struct Refusal {
    // Looked up by refuseOffer(), which takes the first row that matches, so a status belongs in
    // one row.
    int status;
    OfferRefused::Reason reason;
    // The receiver no longer knows this device: it is asked to pair again.
    bool pairsAgain = false;
};

// A status without a row stays `failed`, told with the request's own description. 423 and 428 have
// none because offer() treats them as questions and never passes them on to refuseOffer().
const Refusal refusals[] = {
    {401, OfferRefused::Reason::unpaired, true},
    {403, OfferRefused::Reason::noPermission},
    {409, OfferRefused::Reason::busy},
};

// The receiver's own words: the string `message` of a JSON object, or else a plain text body as it
// is. JSON of another shape gives none, so {"message": 5} or a bare list is not shown as raw text.
std::optional<QString> answerMessage(const ClientResponse& answer) {
    if (const Json* json = answer.json()) {
        if (json->is_object() && json->contains("message") && (*json)["message"].is_string())
            return QString::fromStdString((*json)["message"].get<std::string>());
        return std::nullopt;
    }
    if (const QString* text = answer.text()) return *text;
    return std::nullopt;
}

// A file's step: its status, its error text or none, and why it failed when known.
std::function<void(SendingFile&)> toStatus(FileStatus status, std::optional<QString> errorMessage,
                                           std::optional<SendFailure> failure = std::nullopt) {
    // Captured by value, so the step does not depend on its caller's variables. All three fields
    // are written each time: a move to `sending` also clears an error left from before. The file's
    // token is not touched.
    return [status, errorMessage = std::move(errorMessage), failure](SendingFile& file) {
        file.status = status;
        file.errorMessage = errorMessage;
        file.failure = failure;
    };
}

// Why the first failed file of the session failed, when that is known.
std::optional<SendFailure> firstFailure(const SendSessionState& session) {
    // Goes by the map's order, not by time. A failed file without a known reason is passed over:
    // with a first failure of unknown reason and a second by a lost connection, the result is the
    // lost connection.
    for (const auto& [id, file] : session.files) {
        if (file.status == FileStatus::failed && file.failure) return file.failure;
    }
    return std::nullopt;
}

}  // namespace

// The client is built from the security context held at this moment and kept for the whole job.
// `favorite` is read twice here, for the name and for the pairId, and a missing pairId goes into
// the offer as an empty string.
SendSessionJob::SendSessionJob(SendSessionServices services, FavoriteDevice favorite,
                               QList<CrossFile> files, Device target, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_name(favorite.displayName()),
      m_sessionId(randomUuid()),
      m_target(std::move(target)),
      m_client(makeHttpClients(services.security.value()).longClient),
      // One connection carries the offer and every file: a handshake per file
      // would cost more than a small file's bytes.
      m_connection(std::make_shared<ClientConnection>()),
      m_token(std::make_shared<CancelToken>()),
      m_files(std::move(files)),
      m_offer(favorite.pairId.value_or(QString())) {}

SendSessionJob::~SendSessionJob() = default;

// A session its receiver cancelled still counts as open: cancelByReceiver() changes its status but
// leaves it in the holder.
bool SendSessionJob::open() const {
    return m_services.sessions.value().contains(m_sessionId);
}

QCoro::Task<bool> SendSessionJob::goOnAfterTurn(LoopTurns& turns) {
    // The pointer lives in the coroutine's frame, not in the job, so it can be tested after the
    // job was destroyed during the wait. Until that test has passed, no member may be touched. The
    // other coroutines here follow the same rule.
    const QPointer<SendSessionJob> self(this);
    co_await turns.giveTurn();
    if (!self) co_return false;
    if (!open()) {
        finish(Ending::cancelled);
        co_return false;
    }
    co_return true;
}

void SendSessionJob::withdraw() {
    m_services.sessions.closeSession(m_sessionId);
}

void SendSessionJob::finish(Ending ending, const SendSessionFailure& failure) {
    if (m_ended) return;
    // Set before the session is closed and the signal emitted, so that a call coming back here
    // from a watcher or a slot returns at once and no second signal follows.
    m_ended = true;
    withdraw();
    switch (ending) {
        case Ending::finished:
            emit finished();
            break;
        case Ending::failed:
            emit failed(failure);
            break;
        case Ending::cancelled:
            emit cancelled();
            break;
    }
}

// Nothing is finished here when a stage gives none or false: the stage did that itself, with the
// ending that fits. The test of `self` comes first each time, as the job may have been destroyed
// during the wait.
QCoro::Task<> SendSessionJob::run() {
    const QPointer<SendSessionJob> self(this);
    auto preparing = prepareFiles();
    const bool prepared = co_await std::move(preparing);
    if (!self || !prepared) co_return;
    // The setting answers the overwrite question in advance. Otherwise m_overwrite stays none in
    // the first offer, which leaves it to the receiver to ask with a 428.
    if (m_services.settings.value().overwriteExisting) m_overwrite = true;

    auto offering = offer();
    std::optional<ClientResponse> answer = co_await std::move(offering);
    if (!self || !answer) co_return;
    auto handing = handOver(std::move(*answer));
    std::optional<OrderedMap<SendingFile>> handed = co_await std::move(handing);
    if (!self || !handed) co_return;
    auto uploading = upload(std::move(*handed));
    co_await std::move(uploading);
}

QCoro::Task<bool> SendSessionJob::prepareFiles() {
    SendSessionState session{
        .sessionId = m_sessionId,
        .status = SessionStatus::waiting,
        .target = m_target,
        .cancelToken = m_token,
    };
    // The session goes into the holder without its files before the loop
    // first runs, so that a tap on the device meanwhile finds it; a
    // selection made in one slice is published once, whole.
    bool registered = false;
    // Gathered apart from the session, so the holder never shows a half-made list.
    OrderedMap<SendingFile> files;
    LoopTurns turns;
    const bool onlyFile = m_files.size() == 1;
    try {
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            if (turns.due()) {
                // Must come before the turn: goOnAfterTurn() takes a session missing from the
                // holder for a cancelled one and would end the job. A copy is put, and just once,
                // however many turns follow.
                if (!registered) m_services.sessions.putSession(session);
                registered = true;
                auto turning = goOnAfterTurn(turns);
                if (!co_await std::move(turning)) co_return false;
            }
            SendingFile sending = newSendingFile(m_files[i], onlyFile);
            m_offer.addFile(sending.file);
            // Copied before the record is moved, since the same call below uses both the id and
            // the record.
            const QString id = sending.file.id;
            files.insert(id, std::move(sending));
        }
    } catch (const std::exception& e) {
        // May come before the session was ever put; finish() then has nothing to close, but still
        // emits its signal.
        refuse(OfferRefused{.name = m_name, .described = describeRequestError(e)});
        co_return false;
    }
    // Three files read within one slice reach the watchers as a single write. A selection that
    // needed a turn takes two: the session without files, then all of them together. The last turn
    // ended with the session open and nothing has waited since, so it is still there to change.
    if (!registered) {
        session.files = std::move(files);
        m_services.sessions.putSession(std::move(session));
    } else {
        m_services.sessions.changeSession(
            m_sessionId, [&files](SendSessionState& current) { current.files = std::move(files); });
    }
    co_return true;
}

// Returns the receiver's answer once the offer is taken, or none when the job has ended. A
// receiver that refuses one PIN, takes the next and then asks about existing files gets four
// offers: 423, 423 again, 428, then the answer that is returned.
QCoro::Task<std::optional<ClientResponse>> SendSessionJob::offer() {
    const QPointer<SendSessionJob> self(this);
    while (true) {
        m_services.logs.addLog(QStringLiteral("[TCP] Sending /PRE-UPLOAD to ") + m_target.alias +
                               QStringLiteral(", ") + m_target.ip);
        std::optional<ClientRequest> request;
        try {
            // Worked out anew in each round, because a question answered in the round before may
            // have set m_pin. The offer's body is given the hash, not the PIN as typed.
            const std::optional<QString> passwordHash =
                m_pin ? std::optional<QString>(hashPassword(*m_pin)) : std::nullopt;
            // Built afresh for each round, since send() takes the request by move. The token and
            // the connection stay the same through all rounds, so a cancel reaches whichever offer
            // is running.
            request.emplace(ClientRequest{
                .method = "POST",
                .url = buildUrl(m_target, ApiRoute::preUpload),
                .peer = PeerCheck::pinnedTo(m_target.fingerprint),
                .body = m_offer.body(passwordHash, m_overwrite),
                .headers = OfferText::jsonHeaders(),
                .cancelToken = m_token,
                .connection = m_connection,
            });
        } catch (const std::exception& e) {
            refuse(OfferRefused{.name = m_name, .described = describeRequestError(e)});
            co_return std::nullopt;
        }

        // Carried out of the handler because C++ allows no co_await inside a catch block, and the
        // questions and the offline check below have to wait.
        std::exception_ptr failure;
        try {
            ClientResponse answered = co_await m_client->send(std::move(*request));
            co_return std::optional<ClientResponse>(std::move(answered));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return std::nullopt;
        OfferFailure failed = describeFailure(failure);
        m_services.logs.addLog(failed.described);

        // The receiver's questions: the offer goes again once the person answered.
        const int status = failed.status();
        // status() is 0 without an answer, so a match with either number also means that
        // failed.answer holds one and can be dereferenced.
        if (status == 423 || status == 428) {
            auto asking =
                status == 423 ? askForPin(*failed.answer) : askToOverwrite(*failed.answer);
            const bool answered = co_await std::move(asking);
            if (!self) co_return std::nullopt;
            // The answer now stands in m_pin or m_overwrite, where the next round's body picks it
            // up.
            if (answered) continue;
            endAtQuestion();
            co_return std::nullopt;
        }
        auto refusing = refuseOffer(std::move(failed));
        co_await std::move(refusing);
        co_return std::nullopt;
    }
}

// Throws the failure again to sort it by type. Only a RequestError brings an answer and a kind;
// another standard exception keeps status 0 and `other`, so refuseOffer() tells it as `failed`
// without checking whether the receiver is offline.
SendSessionJob::OfferFailure SendSessionJob::describeFailure(std::exception_ptr failure) {
    OfferFailure described;
    try {
        std::rethrow_exception(failure);
    } catch (const RequestError& e) {
        described.described = describeRequestError(e);
        described.answer = e.answer();
        described.kind = e.kind();
    } catch (const std::exception& e) {
        described.described = describeRequestError(e);
    }
    return described;
}

QCoro::Task<bool> SendSessionJob::askForPin(ClientResponse answer) {
    const QPointer<SendSessionJob> self(this);
    const std::optional<QString> message = answerMessage(answer);
    std::optional<QString> typed;
    if (SendPresentation* presentation = m_services.presentation) {
        // `again` is false for the first question and true from the second on. Digits are asked
        // for when the receiver's message begins with "PIN", in capitals; without a message the
        // question sets no such limit.
        auto asked = presentation->askForPin(PinQuestion{
            .name = m_name,
            .again = !m_firstAttempt,
            .digitsOnly = message && message->startsWith(QStringLiteral("PIN")),
        });
        typed = co_await std::move(asked);
        if (!self) co_return false;
    }
    m_firstAttempt = false;
    // Also the way out when there is no one to ask: the offer then ends as cancelled at the
    // question.
    if (!typed) co_return false;
    // Kept for the rest of the job, so an offer repeated for the overwrite question still carries
    // the PIN that was accepted.
    m_pin = typed;
    co_return true;
}

QCoro::Task<bool> SendSessionJob::askToOverwrite(ClientResponse answer) {
    const QPointer<SendSessionJob> self(this);
    if (SendPresentation* presentation = m_services.presentation) {
        auto asked = presentation->askToOverwrite(answerMessage(answer));
        const std::optional<bool> decided = co_await std::move(asked);
        if (!self) co_return false;
        // Both true and false are answers and send the offer again; a none from the person makes
        // this function return false, which ends the session.
        m_overwrite = decided;
    }
    co_return m_overwrite.has_value();
}

void SendSessionJob::endAtQuestion() {
    if (m_services.presentation) m_services.presentation->cancelledAtQuestion();
    finish(Ending::cancelled);
}

QCoro::Task<> SendSessionJob::refuseOffer(OfferFailure failure) {
    const QPointer<SendSessionJob> self(this);
    // Gone from the list at once: checking whether the receiver is offline may take a while.
    withdraw();
    // The session is closed by now, but the job has not ended: that is left to refuse() below,
    // whose finish() finds nothing to close and emits the signal.
    OfferRefused refused{.name = m_name, .described = failure.described};
    // A failure without an answer looks for status 0, which no row has, and so goes on to the
    // connection check.
    const Refusal* refusal = std::ranges::find(refusals, failure.status(), &Refusal::status);
    if (refusal != std::end(refusals)) {
        refused.reason = refusal->reason;
        if (refusal->pairsAgain) pairAgainLater();
    } else if (!failure.answer && failure.kind == RequestError::Kind::connection) {
        auto checking = m_services.nearby.recheckDevice(m_target);
        const bool answers = co_await std::move(checking);
        if (!self) co_return;
        if (!answers) refused.reason = OfferRefused::Reason::offline;
    }
    // A request given up is told like any other failure, but the job was cancelled.
    refuse(std::move(refused), failure.kind == RequestError::Kind::cancelled);
}

void SendSessionJob::refuse(OfferRefused refused, bool cancelled) {
    // Handed over as a copy, because the same record is moved into the failed() signal below.
    if (m_services.presentation) m_services.presentation->offerRefused(refused);
    if (cancelled) {
        finish(Ending::cancelled);
    } else {
        finish(Ending::failed, SendSessionFailure{.offer = std::move(refused)});
    }
}

void SendSessionJob::pairAgainLater() {
    // The job ends now: the sessions, which outlive it, ask.
    SendNotifier* sessions = &m_services.sessions;
    // Holds nothing of the job, which may be destroyed within the 2000 ms: the target is copied.
    // With `sessions` as the timer's context, Qt drops the call if they are destroyed first.
    QTimer::singleShot(pairAfterUnpairedMs, sessions, [sessions, target = m_target] {
        startDetached(sessions, sessions->sendPairRequest(target, true), QStringLiteral("Send"),
                      QStringLiteral("Asking to pair again"));
    });
}

// Marks the session with the error before finish() closes it, so its watchers see why it ended.
// The presentation is not called here: the message goes out with failed().
void SendSessionJob::failToDecode(const QString& decodeError) {
    m_services.sessions.update(m_sessionId,
                               [decodeError](const std::optional<SendSessionState>& s) {
                                   // A session closed meanwhile comes in as none and goes back as
                                   // none, so a late change does not bring it to life again. The
                                   // other updates of this kind keep to the same rule.
                                   std::optional<SendSessionState> next = s;
                                   if (next) {
                                       next->status = SessionStatus::finishedWithErrors;
                                       next->errorMessage = decodeError;
                                   }
                                   return next;
                               });
    finish(Ending::failed, SendSessionFailure{.offer = {.name = m_name, .described = decodeError}});
}

// Reads which files the receiver wants, as a map from file id to token. An empty map means that it
// wants none of them; none means that the job has ended or is gone.
QCoro::Task<std::optional<OrderedMap<QString>>> SendSessionJob::acceptedFiles(
    ClientResponse response) {
    // Settled before the body is looked at: a 204 needs no JSON, and handOver() ends the session
    // as finished.
    if (response.status == 204) co_return OrderedMap<QString>{};
    const Json* json = response.json();
    if (!json || !json->is_object()) {
        failToDecode(QStringLiteral("The answer is not a JSON object"));
        co_return std::nullopt;
    }
    std::optional<OfferAnswerReader> reader;
    std::optional<QString> decodeError;
    try {
        reader.emplace(*json);
        // A cancel while the tokens are read names the receiver's session.
        m_remoteSessionId = reader->answer().sessionId;
        // The answer was parsed in the stretch that ends here: the loop runs
        // before its tokens are read.
        LoopTurns turns;
        auto turning = goOnAfterTurn(turns);
        if (!co_await std::move(turning)) co_return std::nullopt;
        // One entry at a time, with a look at the clock between them, so that a long answer does
        // not hold up the loop. A cancel that arrives in a turn ends the reading there.
        while (!reader->atEnd()) {
            if (turns.due()) {
                auto again = goOnAfterTurn(turns);
                if (!co_await std::move(again)) co_return std::nullopt;
            }
            reader->readNext();
        }
    } catch (const std::exception& e) {
        decodeError = describeRequestError(e);
    }
    if (decodeError) {
        failToDecode(*decodeError);
        co_return std::nullopt;
    }
    // The holder learns the receiver's session id only now, after all tokens were read. For a
    // cancel before this point toldOfCancel() fills it in from m_remoteSessionId.
    const QString remoteId = reader->answer().sessionId;
    m_services.sessions.update(m_sessionId, [remoteId](const std::optional<SendSessionState>& s) {
        std::optional<SendSessionState> next = s;
        if (next) next->remoteSessionId = remoteId;
        return next;
    });
    co_return std::move(reader->answer().files);
}

QCoro::Task<std::optional<OrderedMap<SendingFile>>> SendSessionJob::handOver(
    ClientResponse response) {
    const QPointer<SendSessionJob> self(this);
    auto reading = acceptedFiles(std::move(response));
    const std::optional<OrderedMap<QString>> accepted = co_await std::move(reading);
    if (!self || !accepted) co_return std::nullopt;
    SendNotifier& sessions = m_services.sessions;
    if (accepted->isEmpty()) {
        sessions.update(m_sessionId, [](const std::optional<SendSessionState>& s) {
            std::optional<SendSessionState> next = s;
            if (next) next->status = SessionStatus::finished;
            return next;
        });
        finish(Ending::finished);
        co_return std::nullopt;
    }

    // Points into the holder, so it is used up before the loop gets another turn: the files are
    // copied out below and the pointer is not needed again.
    const SendSessionState* offered = sessions.value().find(m_sessionId);
    if (!offered) {
        finish(Ending::cancelled);
        co_return std::nullopt;
    }
    // Changed in place: the copy shares the session's entries until each is touched.
    OrderedMap<SendingFile> handed = offered->files;
    LoopTurns turns;
    for (qsizetype i = 0; i < handed.size(); ++i) {
        if (turns.due()) {
            auto turning = goOnAfterTurn(turns);
            if (!co_await std::move(turning)) co_return std::nullopt;
        }
        const QString id = handed.entryAt(i).first;
        SendingFile* file = handed.find(id);
        // Goes through the files that were offered, so an id in the answer that was not among them
        // has no effect. Of a, b and c with tokens for a and c, b becomes `skipped` and stays
        // without a token, by which upload() passes over it.
        if (const QString* fileToken = accepted->find(id)) {
            file->token = *fileToken;
        } else {
            file->status = FileStatus::skipped;
        }
    }
    // Its watchers count the whole session again: in a stretch of their own.
    if (turns.due()) {
        auto turning = goOnAfterTurn(turns);
        if (!co_await std::move(turning)) co_return std::nullopt;
    }
    // Files and status change in one write, so no watcher sees `sending` while the tokens are
    // still missing. The list is copied in, as it is also returned for upload() to go through.
    sessions.changeSession(m_sessionId, [&handed](SendSessionState& session) {
        session.files = handed;
        session.status = SessionStatus::sending;
    });
    co_return std::move(handed);
}

// A file that fails does not stop the others; a cancel from either side
// stops the loop before the next file.
QCoro::Task<> SendSessionJob::upload(OrderedMap<SendingFile> files) {
    const QPointer<SendSessionJob> self(this);
    const SendSessionState* started = m_services.sessions.value().find(m_sessionId);
    if (!started) {
        finish(Ending::cancelled);
        co_return;
    }
    // Copied before the update below changes the session that `started` points into.
    const std::optional<QString> remoteSessionId = started->remoteSessionId;
    const qint64 startTime = QDateTime::currentMSecsSinceEpoch();
    m_services.sessions.update(m_sessionId,
                               [startTime](const std::optional<SendSessionState>& current) {
                                   std::optional<SendSessionState> next = current;
                                   if (next) next->startTime = startTime;
                                   return next;
                               });

    bool anyFailed = false;
    std::optional<QString> connectionLost;
    // Walks its own list, which changes to the holder's session cannot disturb. Its statuses grow
    // old as the uploads go on, so the loop asks the holder whether to continue and takes only ids
    // and tokens from here.
    for (const auto& [fileId, file] : files) {
        if (!file.token) continue;
        const SendSessionState* current = m_services.sessions.value().find(m_sessionId);
        // Stops for a session that was closed as well as for one marked by the receiver;
        // endUploads() looks at it again and ends both as cancelled.
        if (!current || current->status != SessionStatus::sending) break;
        auto sending = uploadFile(remoteSessionId, file);
        const Uploaded uploaded = co_await std::move(sending);
        if (!self) co_return;
        if (!uploaded.sent) anyFailed = true;
        // The next file would wait as long again on the same silence.
        if (uploaded.failure == SendFailure::connectionLost) {
            connectionLost = uploaded.error;
            break;
        }
    }
    if (connectionLost) failTheRest(files, *connectionLost);
    endUploads(anyFailed, connectionLost.has_value());
}

void SendSessionJob::failTheRest(const OrderedMap<SendingFile>& files, const QString& error) {
    for (const auto& [fileId, file] : files) {
        if (!file.token) continue;
        const SendSessionState* current = m_services.sessions.value().find(m_sessionId);
        // The status is taken from the holder, as the one in `files` dates from before the
        // uploads. If a was sent, b lost the connection and c and d are still in `queue`, c and d
        // fail with b's error, and endUploads() counts 1 sent and 3 failed.
        const SendingFile* now = current ? current->files.find(fileId) : nullptr;
        if (!now || now->status != FileStatus::queue) continue;
        m_services.sessions.changeFile(
            m_sessionId, fileId, toStatus(FileStatus::failed, error, SendFailure::connectionLost));
    }
}

QCoro::Task<SendSessionJob::Uploaded> SendSessionJob::uploadFile(
    std::optional<QString> remoteSessionId, SendingFile file) {
    const QPointer<SendSessionJob> self(this);
    // The ids are copied out of the job, for the progress callback and for the lines that run
    // after the request before `self` is tested.
    const QString sessionId = m_sessionId;
    const QString fileId = file.file.id;
    m_services.logs.addLog(QStringLiteral("[TCP] Uploading ") + file.file.fileName +
                           QStringLiteral(" to ") + m_target.alias + QStringLiteral(", ") +
                           m_target.ip);
    // A token per request, named in the session, so that a cancel reaches this one.
    m_token = std::make_shared<CancelToken>();
    m_services.sessions.changeFile(sessionId, fileId, toStatus(FileStatus::sending, std::nullopt),
                                   m_token);

    // The request may report progress after this job is gone.
    const QPointer<ProgressNotifier> progress(&m_services.progress);
    auto stopwatch = std::make_shared<QElapsedTimer>();
    stopwatch->start();
    // Shared with the callback, which writes it with each report; after a failure it tells how
    // much had gone out.
    auto moved = std::make_shared<qint64>(0);
    SendProgress onProgress = [progress, stopwatch, moved, sessionId, fileId](qint64 sent,
                                                                              qint64 total) {
        *moved = sent;
        // The count above is stored even when nothing is published. With reports at 40, 90 and 130
        // ms only the last is published, and the next one not before 230 ms. A total of 0 or less
        // is left out, as it gives no fraction.
        if (stopwatch->elapsed() < progressIntervalMs || !progress || total <= 0) return;
        stopwatch->restart();
        progress->setProgress(sessionId, fileId, double(sent) / double(total));
    };

    std::optional<QString> error;
    std::optional<SendFailure> failure;
    try {
        // Built inside the try, so a request that cannot be made fails this file just as one that
        // breaks off does, and the loop in upload() goes on to the next.
        ClientRequest request = uploadRequest(m_target, remoteSessionId, file, m_token,
                                              std::move(onProgress), m_connection);
        // Set for uploads only; offer() leaves its request at the default.
        request.stallLimit = m_services.stallLimit;
        co_await m_client->send(std::move(request));
        // Published past the interval, since the last report may have been held back and would
        // leave the file short of full. The job may be gone here, so just the guarded pointer and
        // the copied ids are used.
        if (progress) progress->setProgress(sessionId, fileId, 1.0);
    } catch (const std::exception& e) {
        error = describeRequestError(e);
        failure = sendFailureOf(e);
    }
    // The empty result is not read: upload() tests its own pointer first and returns.
    if (!self) co_return Uploaded{};
    // A file that was sent counts with its whole size, a failed one with what was last reported:
    // 300 of 1000 bytes add 300.
    m_bytesMoved += error ? *moved : file.file.size;
    if (error) {
        m_services.logs.addLog(QStringLiteral("[TCP] Error while uploading ") + file.file.fileName +
                               QStringLiteral(": ") + *error);
    }
    m_services.sessions.changeFile(
        sessionId, fileId,
        toStatus(error ? FileStatus::failed : FileStatus::finished, error, failure));
    co_return Uploaded{.sent = !error, .failure = failure, .error = error};
}

void SendSessionJob::endUploads(bool anyFailed, bool connectionLost) {
    // A copy, which stays usable for the report and the message to the receiver whatever happens
    // to the holder's session.
    const std::optional<SendSessionState> ended = m_services.sessions.session(m_sessionId);
    if (!ended) {
        finish(Ending::cancelled);
        return;
    }
    if (ended->status != SessionStatus::sending) {
        m_services.logs.addLog(QStringLiteral("[TCP] Uploading was canceled"));
        finish(Ending::cancelled);
        return;
    }
    int sent = 0;
    int failed = 0;
    bool allSent = true;
    for (const auto& [id, file] : ended->files) {
        if (file.status == FileStatus::finished) ++sent;
        if (file.status == FileStatus::failed) ++failed;
        // Files without a token were never expected by the receiver and do not count. With three
        // accepted, two finished and one failed, this turns false and the receiver is told below.
        if (file.token && file.status != FileStatus::finished) allSent = false;
    }
    // A missing start time falls back to the end, which gives an elapsed time of 0 instead of one
    // counted from the epoch.
    const qint64 end = ended->endTime.value_or(QDateTime::currentMSecsSinceEpoch());
    UploadsEnded outcome{
        .alias = ended->target.alias,
        .sent = sent,
        .failed = failed,
        .bytesMoved = m_bytesMoved,
        .elapsedMs = end - ended->startTime.value_or(end),
        .firstFailure = firstFailure(*ended),
    };
    if (m_services.presentation) m_services.presentation->uploadsEnded(outcome);
    // A file that failed here may never have reached the receiver, which
    // would wait for it: it is told that nothing more comes.
    if (!allSent) tellReceiverOfCancel(m_services.logs, m_services.security, *ended);
    m_services.logs.addLog(anyFailed ? QStringLiteral("[TCP] Uploading finished with errors")
                                     : QStringLiteral("[TCP] Uploading finished successfully"));
    // Only a lost connection makes the session fail. A file that failed for another reason leaves
    // the ending `finished`, with its count in the outcome already reported.
    if (connectionLost) {
        finish(Ending::failed, SendSessionFailure{.uploads = std::move(outcome)});
    } else {
        finish(Ending::finished);
    }
}

SendSessionState SendSessionJob::toldOfCancel(const SendSessionState& session) const {
    SendSessionState told = session;
    // The id in the session comes first. The job's own copy fills the gap while the tokens are
    // still being read; before the offer was answered both are none.
    if (!told.remoteSessionId) told.remoteSessionId = m_remoteSessionId;
    return told;
}

// Emits nothing itself: the stage that was waiting finds the session closed and goes through
// finish().
void SendSessionJob::cancel() {
    const std::optional<SendSessionState> found = m_services.sessions.session(m_sessionId);
    if (!found) return;
    // Held locally, as the job may end inside token->cancel() and its members should not be needed
    // by then. For the same reason that call stands last.
    const std::shared_ptr<CancelToken> token = m_token;
    // Gone before its request is cancelled: whatever awaited that request
    // resumes inside the cancel and must find the session closed.
    withdraw();
    tellReceiverOfCancel(m_services.logs, m_services.security, toldOfCancel(*found));
    token->cancel();
}

void SendSessionJob::cancelByReceiver() {
    if (!open()) return;
    const std::shared_ptr<CancelToken> token = m_token;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Unlike in cancel(), the session stays in the holder, so that its watchers can see who gave
    // it up. endUploads() then finds a status other than `sending` and ends the job as cancelled.
    m_services.sessions.changeSession(m_sessionId, [now](SendSessionState& session) {
        session.status = SessionStatus::canceledByReceiver;
        session.endTime = now;
    });
    // Last: the request's awaiter resumes inside the cancel and must find
    // the session marked already.
    token->cancel();
}

QCoro::Task<> SendSessionJob::cancelAndTellReceiver() {
    // A copy, since the session is taken out of the holder before the receiver is told about it.
    const std::optional<SendSessionState> found = m_services.sessions.session(m_sessionId);
    // A receiver that cancelled knows already.
    if (!found || found->status == SessionStatus::canceledByReceiver) co_return;
    const std::shared_ptr<CancelToken> token = m_token;
    withdraw();
    // A QCoro task starts running when it is called, so the message is on its way before the token
    // is cancelled; the co_await below just waits for its end.
    auto telling = cancelAtReceiver(m_services.logs, m_services.security, toldOfCancel(*found));
    token->cancel();
    // This job may be gone once the receiver has answered.
    co_await std::move(telling);
}

}  // namespace quendrel
