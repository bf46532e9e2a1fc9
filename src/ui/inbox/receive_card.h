#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "core/records/favorite_device.h"
#include "core/records/session_records.h"
#include "net/receive/receive_failure.h"

namespace quendrel {

// What the card of a receive session shows.
struct ReceiveCardFigures {
    QString senderName;    // the paired device's name for the sender, else the sender's alias
    QString current;       // desiredName of the first file that is sending, or ""
    int fileCount = 0;     // n: files not skipped
    int done = 0;          // finished or failed
    qint64 received = 0;   // sum of round(progress * size) over all files
    qint64 total = 0;      // sizes of the files not skipped
    double fraction = 0;   // received / total, 0 when total is 0
    int percent = 0;       // round(fraction * 100), halves away from zero
    QString positionText;  // min(done + 1, n) + " of " + n, in the locale's words
    QString bytesText;     // formatFileSize(received) + " of " + formatFileSize(total), likewise
    // Once the session has ended with failed files: how many and why.
    std::optional<SessionFailures> failures;
    bool operator==(const ReceiveCardFigures&) const = default;
};

// `progress`: file id -> fraction 0..1, as ProgressNotifier::sessionProgress gives it.
ReceiveCardFigures receiveCardFigures(const ReceiveSessionState& session,
                                      const QHash<QString, double>& progress,
                                      const QList<FavoriteDevice>& favorites);

}  // namespace quendrel
