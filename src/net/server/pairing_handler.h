#pragma once

#include <memory>
#include <optional>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "core/records/device_info.h"
#include "core/records/favorite_device.h"
#include "core/records/wire_messages.h"
#include "core/state/view_holder.h"
#include "net/http/http_request.h"
#include "net/server/server_identity.h"

namespace quendrel {

class DialogService;
class FavoritesNotifier;
class LogsNotifier;
class ServerNotifier;
class SettingsNotifier;
class WindowControl;

// The routes between devices that pair: "pair" asks the person in front of
// this device and waits for the answer, "notify" takes a paired device's
// notice.
class PairingHandler : public QObject {
    Q_OBJECT
public:
    struct Services {
        // Holds the pairing request that waits.
        ServerNotifier& server;
        SettingsNotifier& settings;
        FavoritesNotifier& favorites;
        LogsNotifier& logs;
        ViewHolder<DeviceInfo>& deviceInfo;
        WindowControl& window;
        // Null: nobody to ask, so every request is declined.
        DialogService* dialogs = nullptr;
    };

    explicit PairingHandler(Services services, QObject* parent = nullptr);

    QCoro::Task<HttpAnswer> handlePair(std::shared_ptr<HttpRequest> request, ServerIdentity self);
    QCoro::Task<HttpAnswer> handleNotify(std::shared_ptr<HttpRequest> request);

    // Only the first answer to the waiting pairing request counts.
    void completePairResponse(bool accepted);

private:
    // The answer that refuses the request before the person is asked, if any.
    std::optional<HttpAnswer> refusePair(const PairDto& body, const HttpRequest& request) const;
    FavoriteDevice pairingCandidate(const PairDto& body, const QString& ip, int port,
                                    const QString& pairingId) const;

    Services m_services;
};

}  // namespace quendrel
