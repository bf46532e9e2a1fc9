#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "receive/receive_failure.h"
#include "receive/stall_limit.h"
#include "records/device.h"
#include "records/register_dto.h"
#include "server/http_request.h"
#include "server/peer_hooks.h"
#include "server/pin_attempts.h"
#include "server/route_handler_context.h"

namespace quendrel {

class Router;
class StateContainer;

// The eight routes of the protocol and the receive session they run. One
// object per server holder; it reaches the state only through its context.
// A handler suspended in an await finds out through a guard whether this
// object still lives before it touches anything of it again.
class RouteHandlers : public QObject {
    Q_OBJECT
public:
    // A device's description, a pairing request or a notice: a few hundred
    // bytes. Every JSON body from a caller that is not paired has this cap,
    // so that all of them together hold little of the server.
    static constexpr qint64 maxSmallJsonBodyBytes = 64 * 1024;
    // An offer takes about 300 bytes a file: room for a gallery's "select
    // all" of well over 100,000 files, from a paired device only.
    static constexpr qint64 maxOfferBodyBytes = 64 * 1024 * 1024;
    // With the cap above, this bounds what reading one offer takes: every
    // file costs its record beside its text (about 200 MiB at the most).
    static constexpr qsizetype maxOfferedFiles = 200'000;

    // Tells the sender of the open session that this device ended it; nobody
    // waits for the answer.
    using CancelNotice = std::function<void(const Device& sender, const QString& sessionId)>;

    RouteHandlers(RouteHandlerContext context, PeerHooks hooks, CancelNotice notifyCancel,
                  std::chrono::milliseconds stallLimit = receiveStallLimit,
                  QObject* parent = nullptr);

    QCoro::Task<HttpAnswer> handleInfo(std::shared_ptr<HttpRequest> request, ServerIdentity self);
    QCoro::Task<HttpAnswer> handleHello(std::shared_ptr<HttpRequest> request, ServerIdentity self);
    QCoro::Task<HttpAnswer> handlePair(std::shared_ptr<HttpRequest> request, ServerIdentity self);
    QCoro::Task<HttpAnswer> handleNotify(std::shared_ptr<HttpRequest> request);
    QCoro::Task<HttpAnswer> handlePreUpload(std::shared_ptr<HttpRequest> request);
    QCoro::Task<HttpAnswer> handleUpload(std::shared_ptr<HttpRequest> request);
    QCoro::Task<HttpAnswer> handleCancel(std::shared_ptr<HttpRequest> request);
    QCoro::Task<HttpAnswer> handleShow(std::shared_ptr<HttpRequest> request);

    // Ends the open receive session at once and forgets its progress.
    void closeReceiveSession();
    // The receiver stops the upload: the sender is told, the session closed.
    void cancelReceiveSession();
    // Only the first answer to the waiting pairing request counts.
    void completePairResponse(bool accepted);

    // The wrong PINs and passwords each sender gave.
    PinAttempts& pinAttempts() { return m_pinAttempts; }

private:
    StateContainer& ref() const { return *m_context.ref; }
    // The caller's certificate is that of a paired device.
    bool fromPairedDevice(const HttpRequest& request) const;
    // The session with this id is open and receiving files.
    bool stillSending(const QString& sessionId) const;
    void addLog(const QString& text) const;
    RegisterDto selfDescription(const ServerIdentity& self) const;
    std::optional<ReceiveSessionState> currentSession() const;
    // Changes the open session only while it is the one with this id.
    void updateSession(const QString& sessionId,
                       const std::function<void(ReceiveSessionState&)>& change);
    void publishProgress(const QString& sessionId, const QString& fileId, double fraction);
    void closeSession(const QString& sessionId);
    void showToast(const QString& text) const;
    void showError(const QString& text) const;
    // Closes the ended session after the answer and tells the person how it went.
    void finishSessionLater(const ReceiveSessionState& ended);
    // The next piece of an upload's body, while its session still takes it.
    QCoro::Task<std::optional<QByteArray>> readUploadChunk(std::shared_ptr<HttpRequest> request,
                                                           QString sessionId);
    // The open session has just opened, or bytes of it arrived.
    void watchSession();
    void noteActivity();
    void checkStall();
    void endStalledSession(const ReceiveSessionState& session);
    QCoro::Task<> followUpAnnounce(QString ip, int port);
    // Whether every file of the session is done.
    bool allDone(const ReceiveSessionState& session);

    RouteHandlerContext m_context;
    PeerHooks m_hooks;
    CancelNotice m_notifyCancel;
    PinAttempts m_pinAttempts;
    std::chrono::milliseconds m_stallLimit;
    QTimer m_stallTimer;
    // On the monotonic clock, when the open session last received anything.
    qint64 m_lastActivity = 0;
    // Of the open session: the uploads whose bodies are being read, by file id.
    QHash<QString, std::weak_ptr<HttpRequest>> m_runningUploads;
    // How many files of the session, from its first, allDone found done.
    struct DoneScan {
        QString sessionId;
        qsizetype files = 0;
    };
    DoneScan m_doneScan;
};

// Registers the eight routes on the router, in the protocol's order. The
// identity is read at each request, so a port that is known only once the
// server is bound reaches the answers.
void registerRoutes(RouteHandlers& handlers, std::shared_ptr<const ServerIdentity> identity,
                    Router& router);

}  // namespace quendrel
