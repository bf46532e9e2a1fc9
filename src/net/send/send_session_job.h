#pragma once

#include <exception>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/cross_file.h"
#include "core/records/device.h"
#include "core/records/enums.h"
#include "core/records/favorite_device.h"
#include "core/records/ordered_map.h"
#include "core/records/session_records.h"
#include "core/records/stored_security_context.h"
#include "core/records/wire_messages.h"
#include "core/state/holder.h"
#include "net/client/client_response.h"
#include "net/client/http_clients.h"
#include "net/client/request_error.h"
#include "net/send/offer_text.h"
#include "net/send/send_presentation.h"

namespace quendrel {

class CancelToken;
class ClientConnection;
class HttpClient;
class LogsNotifier;
class LoopTurns;
class NearbyDevicesNotifier;
class ProgressNotifier;
class SendNotifier;
class SendPresentation;
class SettingsNotifier;

// What a send session uses of the rest of the program; all of it outlives
// the session's job.
struct SendSessionServices {
    // Where the session is published, and asked to pair again after a 401.
    SendNotifier& sessions;
    ProgressNotifier& progress;
    LogsNotifier& logs;
    SettingsNotifier& settings;
    // Checks a receiver that could not be reached.
    NearbyDevicesNotifier& nearby;
    const ValueHolder<StoredSecurityContext>& security;
    // Null: nothing is shown to the person, and nothing asked.
    SendPresentation* presentation;
    // Tests shorten it.
    std::chrono::milliseconds stallLimit = connectionLostAfter;
};

// One send session to a paired device, from the offer of the files to the
// end of their uploads. It owns the session's connection, on which the
// offer and every file go, and the cancel token of the request that runs
// now. The offer is sent again for as long as the receiver asks a question
// (a PIN, whether to overwrite) that the person answers; a refusal ends the
// session with its message. The job is the only writer of its session in
// the holder, which the rest of the program reads; it ends through finish(),
// which closes the session and emits exactly one of its signals, unless the
// job is destroyed first.
class SendSessionJob : public QObject {
    Q_OBJECT
public:
    // `favorite` is the receiver as paired: its pairId goes with the offer.
    SendSessionJob(SendSessionServices services, FavoriteDevice favorite, QList<CrossFile> files,
                   Device target, QObject* parent = nullptr);
    ~SendSessionJob() override;

    const QString& sessionId() const { return m_sessionId; }

    // Publishes the session, offers the files and uploads what was accepted;
    // returns once the session is closed and one of the signals emitted.
    QCoro::Task<> run();
    // The sender gives up: the session goes, the receiver is told without
    // waiting for it, and the running request is cancelled.
    void cancel();
    // The same, returning once the receiver has been told (or could not be
    // reached), as when the program quits. A session its receiver cancelled
    // is left to end by itself.
    QCoro::Task<> cancelAndTellReceiver();
    // The receiver gave the session up: it is marked so and its running request
    // cancelled; the job ends once its upload loop sees that.
    void cancelByReceiver();

signals:
    // The session ran to its end: the files the receiver accepted were sent
    // (those that failed are marked in it), or it accepted none.
    void finished();
    // The offer was refused or could not be made, or its answer not read;
    // or an upload lost its connection, which ends the session.
    void failed(const SendSessionFailure& failure);
    // The person, this device or the receiver gave the session up. An offer
    // cut short so is still told to the person as a request that failed.
    void cancelled();

private:
    // Why the last offer failed.
    struct OfferFailure {
        QString described;
        std::optional<ClientResponse> answer;
        RequestError::Kind kind = RequestError::Kind::other;
        int status() const { return answer ? answer->status : 0; }
    };

    enum class Ending { finished, failed, cancelled };

    // Whether the session is still in the holder: the person may give it up
    // whenever the loop runs.
    bool open() const;
    // Gives the loop its turn; false when the job is gone by then, or its
    // session, which ends it as cancelled; on false the caller ends at once.
    QCoro::Task<bool> goOnAfterTurn(LoopTurns& turns);
    // Takes the session out of the holder; nothing when it is gone already.
    void withdraw();
    // The job's one way out: the session goes and the signal of `ending` is
    // emitted, once for the whole job.
    void finish(Ending ending, const SendSessionFailure& failure = {});
    // Ends the session as the person gave it up at one of the offer's questions.
    void endAtQuestion();

    // Makes the session's records and writes the offer, a slice at a time;
    // false when the job ended meanwhile.
    QCoro::Task<bool> prepareFiles();
    QCoro::Task<std::optional<ClientResponse>> offer();
    static OfferFailure describeFailure(std::exception_ptr failure);
    QCoro::Task<bool> askForPin(ClientResponse answer);
    QCoro::Task<bool> askToOverwrite(ClientResponse answer);
    QCoro::Task<> refuseOffer(OfferFailure failure);
    // Tells the person why the offer came to nothing, and ends the job.
    void refuse(OfferRefused refused, bool cancelled = false);
    void pairAgainLater();

    // The files with their tokens, published with the status `sending`;
    // none when the session ended.
    QCoro::Task<std::optional<OrderedMap<SendingFile>>> handOver(ClientResponse response);
    QCoro::Task<std::optional<OrderedMap<QString>>> acceptedFiles(ClientResponse response);
    void failToDecode(const QString& decodeError);

    // How one file's upload went: sent, or failed for a reason that may be known.
    struct Uploaded {
        bool sent = false;
        std::optional<SendFailure> failure;
        std::optional<QString> error;
    };

    QCoro::Task<> upload(OrderedMap<SendingFile> files);
    QCoro::Task<Uploaded> uploadFile(std::optional<QString> remoteSessionId, SendingFile file);
    // The accepted files not yet sent when the connection was lost fail with it.
    void failTheRest(const OrderedMap<SendingFile>& files, const QString& error);
    void endUploads(bool anyFailed, bool connectionLost);
    // The session as the receiver is told of a cancel: with the receiver's
    // session id as soon as its answer named it.
    SendSessionState toldOfCancel(const SendSessionState& session) const;

    SendSessionServices m_services;
    const QString m_name;
    const QString m_sessionId;
    const Device m_target;
    const std::shared_ptr<const HttpClient> m_client;
    const std::shared_ptr<ClientConnection> m_connection;
    std::shared_ptr<CancelToken> m_token;
    const QList<CrossFile> m_files;
    OfferText m_offer;
    std::optional<bool> m_overwrite;
    std::optional<QString> m_pin;
    std::optional<QString> m_remoteSessionId;
    // What the uploads handed to the socket: whole files, and the part of
    // each that failed.
    qint64 m_bytesMoved = 0;
    bool m_firstAttempt = true;
    bool m_ended = false;
};

}  // namespace quendrel
