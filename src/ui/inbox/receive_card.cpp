#include "ui/inbox/receive_card.h"

#include <cmath>

#include "ui/common/formatting.h"

namespace quendrel {

ReceiveCardFigures receiveCardFigures(const ReceiveSessionState& session,
                                      const QHash<QString, double>& progress,
                                      const QList<FavoriteDevice>& favorites) {
    ReceiveCardFigures card;
    card.senderName = session.sender.alias;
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
        card.received += std::llround(progress.value(file.file.id, 0.0) * size);
    }

    card.fraction = card.total > 0 ? double(card.received) / double(card.total) : 0.0;
    card.percent = static_cast<int>(std::lround(card.fraction * 100));
    card.positionText =
        QString::number(card.done + 1) + QStringLiteral(" of ") + QString::number(card.fileCount);
    card.bytesText =
        formatFileSize(card.received) + QStringLiteral(" of ") + formatFileSize(card.total);
    if (session.status == SessionStatus::finishedWithErrors)
        card.failures = sessionFailures(session);
    return card;
}

}  // namespace quendrel
