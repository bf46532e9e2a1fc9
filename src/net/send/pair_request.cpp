/*
 * Pairs this device with another one: it may ask the person first, then sends a request pinned to
 * the other device's fingerprint, waits for the answer and stores the device with the pair id that
 * came back. The record to store is built before the request and supplies the id that is offered,
 * but it reaches the favorites only after an answer with status 200 and a readable body. Each wait
 * is followed by a check that both notifiers still exist, and every outcome after that is shown
 * through one helper.
 */
#include "net/send/pair_request.h"

#include <QPointer>

#include "core/records/record_json.h"
#include "core/records/wire_messages.h"
#include "core/state/favorites_notifier.h"
#include "core/state/logs_notifier.h"
#include "core/util/uuid.h"
#include "net/client/api_route.h"
#include "net/client/http_clients.h"
#include "net/send/send_presentation.h"

namespace quendrel {

namespace {

// A device counts as known when its fingerprint matches a favorite, whatever its address. A known
// one keeps its alias and its permissions, while address, port and model come from the device as
// it is now. The id is new in both cases, and pairId stays unset until the other side has
// answered.
FavoriteDevice candidateFor(const Device& device, const QList<FavoriteDevice>& favorites) {
    const FavoriteDevice* existing = nullptr;
    for (const FavoriteDevice& f : favorites) {
        if (f.fingerprint == device.fingerprint) {
            existing = &f;
            break;
        }
    }
    return FavoriteDevice{
        .id = timeBasedUuid(),
        .fingerprint = device.fingerprint,
        .ip = device.ip,
        .port = device.port,
        .alias = existing ? existing->alias : device.alias,
        .deviceType = device.deviceType,
        .deviceModel = device.deviceModel,
        .allowUpload = existing ? existing->allowUpload : true,
        .allowOverwrite = existing ? existing->allowOverwrite : true,
        .hideDevice = existing ? existing->hideDevice : false,
        .editedAlias = existing ? existing->editedAlias : std::nullopt,
    };
}

RegisterDto describe(const Device& self) {
    return RegisterDto{
        .alias = self.alias,
        .deviceModel = self.deviceModel,
        .deviceType = self.deviceType,
        .fingerprint = self.fingerprint,
        .port = self.port,
    };
}

// A request still waiting there is news, not a failure.
PairingNews failureNews(const std::exception& error, const QString& name) {
    // Status 0 stands for a failure without an HTTP answer, such as a lost connection, or for an
    // exception of another type. Both reach the default case, which carries a description because
    // the status alone says too little.
    const auto* failed = dynamic_cast<const RequestError*>(&error);
    const int status = failed && failed->answer() ? failed->answer()->status : 0;
    switch (status) {
        case 403:
            return {.kind = PairingNews::Kind::declined, .name = name, .status = status};
        case 409:
            return {.kind = PairingNews::Kind::busy, .name = name, .status = status};
        case 429:
            return {.kind = PairingNews::Kind::awaitingApproval, .name = name, .status = status};
        default:
            return {.kind = PairingNews::Kind::failed,
                    .name = name,
                    .status = status,
                    .described = describeRequestError(error)};
    }
}

// None when the body is not a JSON object or does not decode.
std::optional<PairDto> pairAnswer(const ClientResponse& response) {
    if (const Json* json = response.json(); json && json->is_object()) {
        try {
            return fromJson<PairDto>(*json);
        } catch (const std::exception&) {
        }
    }
    // Also reached when decoding threw: the caller treats an unreadable body and a missing one
    // alike.
    return std::nullopt;
}

}  // namespace

// The device is taken by value, so the coroutine holds its own copy across the waits.
QCoro::Task<> sendPairRequest(PairingServices services, Device device, bool askFirst) {
    // The services outlive the request but these two, which go with the program's state.
    const QPointer<LogsNotifier> logs(&services.logs);
    const QPointer<FavoritesNotifier> favorites(&services.favorites);
    SendPresentation* presentation = services.presentation;
    // Both pointers turn null when their notifier is destroyed, so this must be asked again after
    // each co_await before anything in services is used.
    const auto owned = [&] { return logs && favorites; };
    const auto tell = [&](PairingNews news) {
        if (owned() && presentation) presentation->pairing(std::move(news));
    };

    if (askFirst && presentation) {
        auto asked = presentation->askToPair(device);
        const bool goOn = co_await std::move(asked);
        if (!owned() || !goOn) co_return;
    }

    FavoriteDevice candidate = candidateFor(device, favorites->value());
    // Taken now because candidate is moved into the store action before the last news is told.
    const QString name = candidate.displayName();
    logs->addLog(QStringLiteral("[TCP] Sending /PAIR to ") + device.alias + QStringLiteral(", ") +
                 device.ip);
    tell({.kind = PairingNews::Kind::sent, .name = name});

    const HttpClients clients = makeHttpClients(services.security.value());
    // The candidate's fresh id travels as the proposed pair id; the answer's pair id replaces it
    // in what is stored.
    ClientRequest request{
        .method = "POST",
        .url = buildUrl(device, ApiRoute::pair),
        .peer = PeerCheck::pinnedTo(device.fingerprint),
        .body =
            toJson(PairDto{.info = describe(services.thisDevice.value()), .pairId = candidate.id}),
        .cancelToken = std::make_shared<CancelToken>(),
    };
    // The handler only records what went wrong. Logging and telling wait until after the ownership
    // check, since the notifiers may have gone during the request.
    std::optional<ClientResponse> response;
    QString failureLog;
    PairingNews failure;
    try {
        ClientResponse answered = co_await clients.longClient->send(std::move(request));
        response = std::move(answered);
    } catch (const std::exception& e) {
        failureLog = describeRequestError(e);
        failure = failureNews(e, name);
    }
    if (!owned()) co_return;

    if (!response) {
        logs->addLog(QStringLiteral("[TCP] Error while pairing with ") + device.alias +
                     QStringLiteral(": ") + failureLog);
        tell(std::move(failure));
        co_return;
    }

    logs->addLog(QStringLiteral("[TCP] Pairing response from ") + device.alias +
                 QStringLiteral(": ") + QString::number(response->status));
    // Covers an answer that send() returned without throwing but whose status is not 200; statuses
    // that arrive as exceptions were sorted in failureNews.
    if (response->status != 200) {
        tell({.kind = PairingNews::Kind::refusedWithStatus,
              .name = name,
              .status = response->status});
        co_return;
    }
    const std::optional<PairDto> answer = pairAnswer(*response);
    if (!answer) {
        tell({.kind = PairingNews::Kind::invalidAnswer, .name = name});
        co_return;
    }
    candidate.pairId = answer->pairId;
    AddFavoriteAction store{std::move(candidate)};
    // An exception from storing leaves the coroutine here, so the paired news is told only once
    // the dispatch has completed.
    co_await favorites->dispatch(std::move(store));
    tell({.kind = PairingNews::Kind::paired, .name = name});
}

}  // namespace quendrel
