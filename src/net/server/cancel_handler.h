#pragma once

#include <memory>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "net/http/http_request.h"
#include "net/server/peer_hooks.h"

namespace quendrel {

class LogsNotifier;
class ReceiveSession;

// The "cancel" route: the sender of the open receive session ends it, or,
// with no session open, the receiver of one of this device's uploads ends
// that one.
class CancelHandler : public QObject {
    Q_OBJECT
public:
    CancelHandler(LogsNotifier& logs, ReceiveSession& receiving, PeerHooks hooks,
                  QObject* parent = nullptr);

    QCoro::Task<HttpAnswer> handleCancel(std::shared_ptr<HttpRequest> request);

private:
    // The receiver of this device's upload with that remote session id ends it.
    HttpAnswer cancelByReceiver(const QString& ip, const std::optional<QString>& sessionId);

    LogsNotifier& m_logs;
    ReceiveSession& m_receiving;
    PeerHooks m_hooks;
};

}  // namespace quendrel
