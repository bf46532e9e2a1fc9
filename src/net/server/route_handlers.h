#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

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
    // JSON bodies are small; an offer of thousands of files stays far below.
    static constexpr qint64 maxJsonBodyBytes = 4 * 1024 * 1024;

    // Tells the sender of the open session that this device ended it; nobody
    // waits for the answer.
    using CancelNotice = std::function<void(const Device& sender, const QString& sessionId)>;

    RouteHandlers(RouteHandlerContext context, PeerHooks hooks, CancelNotice notifyCancel,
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
    void finishSessionLater(const QString& sessionId, const QString& senderAlias, int finished);
    QCoro::Task<> followUpAnnounce(QString ip, int port);
    // Whether every file of the session is done.
    bool allDone(const ReceiveSessionState& session);

    RouteHandlerContext m_context;
    PeerHooks m_hooks;
    CancelNotice m_notifyCancel;
    PinAttempts m_pinAttempts;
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
