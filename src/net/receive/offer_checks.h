#pragma once

#include <variant>

#include <QString>

#include "core/records/favorite_device.h"
#include "core/records/wire_messages.h"
#include "net/server/http_request.h"
#include "net/server/pin_attempts.h"

namespace quendrel {

class FavoritesNotifier;
class SettingsNotifier;

// Whether an offer may open a receive session: it must come from a paired
// device that may upload, name files that can be stored, carry the receive
// PIN when one is set, and say what to do with files that exist. Keeps
// count of the wrong PINs each sender gave.
class OfferChecks {
public:
    OfferChecks(FavoritesNotifier& favorites, SettingsNotifier& settings);

    // The caller's certificate is that of a paired device.
    bool fromPairedDevice(const HttpRequest& request) const;
    // The paired device that makes the offer, or the answer that refuses it.
    std::variant<HttpAnswer, FavoriteDevice> check(const PreUploadRequestDto& offer,
                                                   const HttpRequest& request);

    PinAttempts& pinAttempts() { return m_pinAttempts; }

private:
    std::variant<HttpAnswer, FavoriteDevice> pairedSender(const PreUploadRequestDto& offer,
                                                          const HttpRequest& request) const;
    std::optional<HttpAnswer> checkPassword(const PreUploadRequestDto& offer,
                                            const QString& sender);
    std::optional<HttpAnswer> checkExisting(const PreUploadRequestDto& offer,
                                            const FavoriteDevice& paired) const;

    FavoritesNotifier& m_favorites;
    SettingsNotifier& m_settings;
    PinAttempts m_pinAttempts;
};

}  // namespace quendrel
