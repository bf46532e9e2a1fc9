#pragma once

#include <memory>
#include <variant>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/favorite_device.h"
#include "core/records/wire_messages.h"
#include "net/http/http_request.h"
#include "net/http/pin_attempts.h"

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
    OfferChecks(const OfferChecks&) = delete;
    OfferChecks& operator=(const OfferChecks&) = delete;

    // The caller's certificate is that of a paired device.
    bool fromPairedDevice(const HttpRequest& request) const;
    // The paired device that makes the offer, or the answer that refuses it. The checks of
    // every file of a large offer run off the event loop (runOfferWork), so the offer may
    // have lost its sender's pairing or permission meanwhile: that is checked again after
    // them. The answer is serverGone() when this object went meanwhile.
    QCoro::Task<std::variant<HttpAnswer, FavoriteDevice>> check(
        PreUploadRequestDto offer, std::shared_ptr<const HttpRequest> request);
    // The paired device of the offer while it still may upload, or the answer that refuses it.
    std::variant<HttpAnswer, FavoriteDevice> pairedUploader(const PreUploadRequestDto& offer,
                                                            const HttpRequest& request) const;

    PinAttempts& pinAttempts() { return m_pinAttempts; }

private:
    std::variant<HttpAnswer, FavoriteDevice> pairedSender(const PreUploadRequestDto& offer,
                                                          const HttpRequest& request) const;
    std::optional<HttpAnswer> checkPassword(const PreUploadRequestDto& offer,
                                            const QString& sender);
    QCoro::Task<std::optional<HttpAnswer>> checkExisting(PreUploadRequestDto offer,
                                                         FavoriteDevice paired) const;

    FavoritesNotifier& m_favorites;
    SettingsNotifier& m_settings;
    PinAttempts m_pinAttempts;
    // Tells a check that awaited work off the loop whether this object is still there.
    std::shared_ptr<const OfferChecks*> m_self = std::make_shared<const OfferChecks*>(this);
};

}  // namespace quendrel
