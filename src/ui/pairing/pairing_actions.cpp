/*
 * Ties storing and answering to the two notifiers, and can pin the answer to one request.
 */
#include "ui/pairing/pairing_actions.h"

#include "core/state/favorites_notifier.h"
#include "core/state/server_notifier.h"

namespace quendrel {

PairingActions PairingActions::of(FavoritesNotifier& favorites, ServerNotifier& server) {
    // The lambdas hold references, so both notifiers must outlive this object and each copy made
    // of it.
    return PairingActions{
        .store =
            [&favorites](FavoriteDevice device) {
                return favorites.dispatch(AddFavoriteAction{std::move(device)});
            },
        .respond = [&server](bool accepted) { server.respondToPairRequest(accepted); },
        .bindRespond = [&server] { return server.pairRequestResponder(); },
    };
}

PairingActions PairingActions::forWaitingRequest() const {
    PairingActions bound = *this;
    if (bindRespond) bound.respond = bindRespond();
    return bound;
}

}  // namespace quendrel
