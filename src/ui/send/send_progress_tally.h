#pragma once

#include <optional>

#include <QHash>
#include <QString>

#include "core/records/ordered_map.h"
#include "core/records/session_records.h"

namespace quendrel {

class ProgressNotifier;

// How far each send session has come (as `sendTargetProgress` tells it), kept up to date file
// by file: a tile's bar moves with every file of a session of 10,000 without a walk over all
// of them. A session is counted in full when first asked for and again whenever its status or
// its number of files changed (the receiver's answer hands out the tokens with the status).
class SendProgressTally {
public:
    explicit SendProgressTally(const ProgressNotifier& progress) : m_progress(progress) {}

    std::optional<double> progressTo(const OrderedMap<SendSessionState>& sessions,
                                     const QString& ip);
    // One file's progress was written.
    void fileProgressed(const OrderedMap<SendSessionState>& sessions, const QString& sessionId,
                        const QString& fileId);
    void forget(const QString& sessionId) { m_tallies.remove(sessionId); }
    // Drops the sessions that are gone.
    void keepOnly(const OrderedMap<SendSessionState>& sessions);

private:
    struct Tally {
        SessionStatus status = SessionStatus::waiting;
        qsizetype fileCount = 0;
        qint64 total = 0;
        qint64 sent = 0;
        // What each accepted file adds to `sent`.
        QHash<QString, qint64> sentOf;
    };
    const Tally& tallyOf(const SendSessionState& session);

    const ProgressNotifier& m_progress;
    QHash<QString, Tally> m_tallies;
};

}  // namespace quendrel
