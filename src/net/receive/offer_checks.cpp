/*
 * Takes an offer through its refusals in a fixed order: pairing and upload permission, an empty
 * file list, the file names, the password, then files already on disk. check() drives the other
 * methods and stops at the first HttpAnswer, which is the reply to send. It awaits work twice, for
 * the names and for the disk, and after each await it makes sure this object still exists before
 * it uses a member. The count of wrong passwords in m_pinAttempts carries over from one offer to
 * the next.
 */
#include "net/receive/offer_checks.h"

#include <algorithm>

#include <QStringList>

#include "core/log/logger.h"
#include "core/state/favorites_notifier.h"
#include "core/state/settings_notifier.h"
#include "net/http/json_response.h"
#include "net/http/secret_compare.h"
#include "net/receive/file_saver.h"
#include "net/receive/offer_work.h"

namespace quendrel {

namespace {

const Logger serverLog{QStringLiteral("Server")};

// A missing and a wrong password get the same 423; passwordNum only picks the wording.
HttpAnswer passwordRequired(const SettingsState& settings) {
    return jsonResponse(423, settings.passwordNum ? QStringLiteral("PIN required")
                                                  : QStringLiteral("Password required"));
}

// Why the first name beyond the bounds is refused; none when every name is within them.
std::optional<QString> firstNameOutOfBounds(const OrderedMap<FileDto>& files) {
    for (const auto& [key, file] : files) {
        // Only a FileSaverError becomes a refusal; another exception leaves this function.
        try {
            checkOfferedNameBounds(file.fileName);
        } catch (const FileSaverError& e) {
            return e.message();
        }
    }
    return std::nullopt;
}

}  // namespace

OfferChecks::OfferChecks(FavoritesNotifier& favorites, SettingsNotifier& settings)
    : m_favorites(favorites), m_settings(settings) {}

// Needs the certificate alone, not the offer's pair id, so handlePreUpload can ask before the body
// is read and choose its size limit by it.
bool OfferChecks::fromPairedDevice(const HttpRequest& request) const {
    if (!request.peerFingerprint) return false;
    const QList<FavoriteDevice>& favorites = m_favorites.value();
    return std::any_of(favorites.begin(), favorites.end(), [&](const FavoriteDevice& d) {
        return d.pairId && d.fingerprint == *request.peerFingerprint;
    });
}

QCoro::Task<std::variant<HttpAnswer, FavoriteDevice>> OfferChecks::check(
    PreUploadRequestDto offer, std::shared_ptr<const HttpRequest> request) {
    // Taken before the first co_await, since m_self can no longer be read once this object is
    // gone; it expires with m_self.
    const std::weak_ptr<const OfferChecks*> alive = m_self;
    std::variant<HttpAnswer, FavoriteDevice> sender = pairedUploader(offer, *request);
    if (std::holds_alternative<HttpAnswer>(sender)) co_return sender;
    if (offer.files.isEmpty()) co_return jsonResponse(400, QStringLiteral("No files selected"));
    auto names = [files = offer.files] { return firstNameOutOfBounds(files); };
    // Made apart from the co_await, as g++ 12 destroys a lambda temporary in the awaited
    // expression twice.
    QCoro::Task<std::optional<QString>> naming = runOfferWork(offer.files.size(), std::move(names));
    const std::optional<QString> outOfBounds = co_await std::move(naming);
    if (alive.expired()) co_return serverGone();
    if (outOfBounds) {
        // The exact reason goes to the log, while the sender gets a general text.
        serverLog.fine(
            QStringLiteral("Refusing an offer from %1: %2").arg(request->remoteIp, *outOfBounds));
        co_return jsonResponse(400, QStringLiteral("Invalid file name"));
    }
    sender = pairedUploader(offer, *request);
    if (std::holds_alternative<HttpAnswer>(sender)) co_return sender;
    const FavoriteDevice paired = std::get<FavoriteDevice>(sender);
    // Asked before the look at the disk, so that only a sender that passed the password learns
    // which names exist there. Wrong guesses count against the certificate's fingerprint, not the
    // address.
    if (std::optional<HttpAnswer> refused = checkPassword(offer, paired.fingerprint)) {
        co_return *refused;
    }
    const std::optional<HttpAnswer> existing = co_await checkExisting(offer, paired);
    if (alive.expired()) co_return serverGone();
    if (existing) co_return *existing;
    // Looked up once more after the await, so the caller gets the favorite as it stands now, or a
    // refusal.
    co_return pairedUploader(offer, *request);
}

std::variant<HttpAnswer, FavoriteDevice> OfferChecks::pairedUploader(
    const PreUploadRequestDto& offer, const HttpRequest& request) const {
    std::variant<HttpAnswer, FavoriteDevice> sender = pairedSender(offer, request);
    if (const auto* paired = std::get_if<FavoriteDevice>(&sender); paired && !paired->allowUpload) {
        return jsonResponse(403, QStringLiteral("No permission to upload"));
    }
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
        // An unknown id, a favorite without a pair id and a missing or different certificate all
        // end here: an empty peerFingerprint never equals a string.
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
        // Rounded up to whole seconds, so a wait of 1 ms reads as 1 s and 1500 ms as 2 s, never 0
        // s.
        return jsonResponse(
            429, QStringLiteral("Too many attempts, try again in %1 s").arg((wait + 999) / 1000));
    }
    // An offer without a password is refused but not counted as a wrong guess.
    if (!offer.passswordHash) return passwordRequired(settings);
    if (!constantTimeEquals(*offer.passswordHash, *settings.passwordHash)) {
        m_pinAttempts.failed(sender);
        return passwordRequired(settings);
    }
    m_pinAttempts.succeeded(sender);
    return std::nullopt;
}

QCoro::Task<std::optional<HttpAnswer>> OfferChecks::checkExisting(PreUploadRequestDto offer,
                                                                  FavoriteDevice paired) const {
    // Only a sender that left the choice open is told of the files the offer would replace;
    // for any other, the look at the disk is not made.
    if (offer.overwriteFiles.has_value() || !paired.allowOverwrite) co_return std::nullopt;
    // The upload folder is read here, on the event loop's thread, and copied in with the files,
    // because the work may run on a worker thread and outlast this object.
    auto look = [folder = m_settings.value().uploadPath, files = offer.files] {
        QStringList names;
        names.reserve(files.size());
        for (const auto& [key, file] : files) names.append(file.fileName);
        return existingOfferedNames(folder, names);
    };
    QCoro::Task<QStringList> looking = runOfferWork(offer.files.size(), std::move(look));
    const QStringList existing = co_await std::move(looking);
    if (existing.isEmpty()) co_return std::nullopt;
    // One name per line. An offer repeated with overwriteFiles set, even to false, skips this
    // look.
    co_return jsonResponse(428, existing.join(u'\n'));
}

}  // namespace quendrel
