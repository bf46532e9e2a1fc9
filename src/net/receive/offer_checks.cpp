#include "net/receive/offer_checks.h"

#include <algorithm>

#include <QStringList>

#include "core/log/logger.h"
#include "core/state/favorites_notifier.h"
#include "core/state/settings_notifier.h"
#include "net/receive/file_saver.h"
#include "net/server/json_response.h"
#include "net/server/secret_compare.h"

namespace quendrel {

namespace {

const Logger serverLog{QStringLiteral("Server")};

HttpAnswer passwordRequired(const SettingsState& settings) {
    return jsonResponse(423, settings.passwordNum ? QStringLiteral("PIN required")
                                                  : QStringLiteral("Password required"));
}

}  // namespace

OfferChecks::OfferChecks(FavoritesNotifier& favorites, SettingsNotifier& settings)
    : m_favorites(favorites), m_settings(settings) {}

bool OfferChecks::fromPairedDevice(const HttpRequest& request) const {
    if (!request.peerFingerprint) return false;
    const QList<FavoriteDevice>& favorites = m_favorites.value();
    return std::any_of(favorites.begin(), favorites.end(), [&](const FavoriteDevice& d) {
        return d.pairId && d.fingerprint == *request.peerFingerprint;
    });
}

std::variant<HttpAnswer, FavoriteDevice> OfferChecks::check(const PreUploadRequestDto& offer,
                                                            const HttpRequest& request) {
    std::variant<HttpAnswer, FavoriteDevice> sender = pairedSender(offer, request);
    if (std::holds_alternative<HttpAnswer>(sender)) return sender;
    const FavoriteDevice& paired = std::get<FavoriteDevice>(sender);
    if (!paired.allowUpload) return jsonResponse(403, QStringLiteral("No permission to upload"));
    if (offer.files.isEmpty()) return jsonResponse(400, QStringLiteral("No files selected"));
    for (const auto& [key, file] : offer.files) {
        try {
            checkOfferedNameBounds(file.fileName);
        } catch (const FileSaverError& e) {
            serverLog.fine(
                QStringLiteral("Refusing an offer from %1: %2").arg(request.remoteIp, e.message()));
            return jsonResponse(400, QStringLiteral("Invalid file name"));
        }
    }
    if (std::optional<HttpAnswer> refused = checkPassword(offer, paired.fingerprint)) {
        return *refused;
    }
    if (std::optional<HttpAnswer> refused = checkExisting(offer, paired)) return *refused;
    return sender;
}

std::variant<HttpAnswer, FavoriteDevice> OfferChecks::pairedSender(
    const PreUploadRequestDto& offer, const HttpRequest& request) const {
    const QList<FavoriteDevice>& favorites = m_favorites.value();
    const auto paired = std::find_if(favorites.begin(), favorites.end(),
                                     [&](const FavoriteDevice& d) { return d.id == offer.pairId; });
    // The pair id says which device this claims to be; its certificate must agree.
    if (paired == favorites.end() || !paired->pairId ||
        request.peerFingerprint != paired->fingerprint) {
        return jsonResponse(401, QStringLiteral("Unpaired devices"));
    }
    return *paired;
}

std::optional<HttpAnswer> OfferChecks::checkPassword(const PreUploadRequestDto& offer,
                                                     const QString& sender) {
    const SettingsState& settings = m_settings.value();
    if (!settings.passwordHash) return std::nullopt;
    // A sender that guessed wrong too often is not even checked until
    // its lock-out ends.
    if (const qint64 wait = m_pinAttempts.lockedFor(sender); wait > 0) {
        return jsonResponse(
            429, QStringLiteral("Too many attempts, try again in %1 s").arg((wait + 999) / 1000));
    }
    if (!offer.passswordHash) return passwordRequired(settings);
    if (!constantTimeEquals(*offer.passswordHash, *settings.passwordHash)) {
        m_pinAttempts.failed(sender);
        return passwordRequired(settings);
    }
    m_pinAttempts.succeeded(sender);
    return std::nullopt;
}

std::optional<HttpAnswer> OfferChecks::checkExisting(const PreUploadRequestDto& offer,
                                                     const FavoriteDevice& paired) const {
    QStringList names;
    names.reserve(offer.files.size());
    for (const auto& [key, file] : offer.files) names.append(file.fileName);
    const QStringList existing = existingOfferedNames(m_settings.value().uploadPath, names);
    if (!existing.isEmpty() && !offer.overwriteFiles && paired.allowOverwrite) {
        return jsonResponse(428, existing.join(u'\n'));
    }
    return std::nullopt;
}

}  // namespace quendrel
