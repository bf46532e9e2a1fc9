/*
 * Turns a receive session's state, its files' progress and the favorites into the figures of one
 * card. One pass over the files gathers the counts, byte sums and current name. The fraction,
 * percent and texts are derived from those sums, so they come after the loop.
 */
#include "ui/inbox/receive_card.h"

#include <algorithm>
#include <cmath>

#include "i18n/locale_settings.h"
#include "translations.h"
#include "ui/common/formatting.h"

namespace quendrel {

ReceiveCardFigures receiveCardFigures(const ReceiveSessionState& session,
                                      const QHash<QString, double>& progress,
                                      const QList<FavoriteDevice>& favorites) {
    ReceiveCardFigures card;
    card.senderName = session.sender.alias;
    // The first favorite with the sender's fingerprint wins; with no match the alias stays.
    for (const FavoriteDevice& device : favorites) {
        if (device.fingerprint == session.sender.fingerprint) {
            card.senderName = device.displayName();
            break;
        }
    }

    bool currentFound = false;
    for (const auto& entry : session.files) {
        const ReceivingFile& file = entry.second;
        const qint64 size = file.file.size;
        if (file.status != FileStatus::skipped) {
            ++card.fileCount;
            card.total += size;
        }
        if (file.status == FileStatus::finished || file.status == FileStatus::failed) ++card.done;
        if (file.status == FileStatus::sending && !currentFound) {
            currentFound = true;
            card.current = file.desiredName.value_or(QString());
        }
        // A file without a progress entry adds 0. Rounding is per file: 0.5 of 3 bytes adds 2.
        card.received += std::llround(progress.value(file.file.id, 0.0) * size);
    }

    card.fraction = card.total > 0 ? double(card.received) / double(card.total) : 0.0;
    card.percent = static_cast<int>(std::lround(card.fraction * 100));
    // The file under way; once the last is done it stays the last, never one past the total.
    const int position = std::min(card.done + 1, card.fileCount);
    const auto& words = currentTranslations().common();
    // With 3 files, 1 done gives position 2, and 3 done gives min(4, 3) = 3; with no files it is
    // 0.
    card.positionText = words.positionOfTotal({.position = position, .total = card.fileCount});
    card.bytesText = words.amountOfTotal(
        {.amount = formatFileSize(card.received), .total = formatFileSize(card.total)});
    if (session.status == SessionStatus::finishedWithErrors)
        card.failures = sessionFailures(session);
    return card;
}

}  // namespace quendrel
