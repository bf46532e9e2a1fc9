#include "ui/pairing/pairing_actions.h"

#include "core/state/favorites_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/state_container.h"

namespace quendrel {

PairingActions PairingActions::of(StateContainer& container) {
    return PairingActions{
        .store =
            [&container](FavoriteDevice device) {
                return container.favoritesProvider().dispatch(AddFavoriteAction{std::move(device)});
            },
        .respond =
            [&container](bool accepted) {
                container.serverProvider().respondToPairRequest(accepted);
            },
        .bindRespond = [&container] { return container.serverProvider().pairRequestResponder(); },
    };
}

PairingActions PairingActions::forWaitingRequest() const {
    PairingActions bound = *this;
    if (bindRespond) bound.respond = bindRespond();
    return bound;
}

}  // namespace quendrel
