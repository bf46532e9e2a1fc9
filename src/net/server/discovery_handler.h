#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/device_info.h"
#include "core/state/view_holder.h"
#include "net/http/http_request.h"
#include "net/server/peer_hooks.h"
#include "net/server/server_identity.h"

namespace quendrel {

class FavoritesNotifier;
class LogsNotifier;

// The routes through which devices find each other: "info" describes this
// device (and asks back a caller that announced itself), "hello" learns of
// the caller and follows a paired device to its new address.
class DiscoveryHandler : public QObject {
    Q_OBJECT
public:
    struct Services {
        LogsNotifier& logs;
        FavoritesNotifier& favorites;
        ViewHolder<DeviceInfo>& deviceInfo;
    };

    DiscoveryHandler(Services services, PeerHooks hooks, QObject* parent = nullptr);

    QCoro::Task<HttpAnswer> handleInfo(std::shared_ptr<HttpRequest> request, ServerIdentity self);
    QCoro::Task<HttpAnswer> handleHello(std::shared_ptr<HttpRequest> request, ServerIdentity self);

private:
    QCoro::Task<> followUpAnnounce(QString ip, int port);

    Services m_services;
    PeerHooks m_hooks;
};

}  // namespace quendrel
