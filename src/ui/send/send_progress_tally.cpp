/*
 * Answers how far the session to a given address has come from cached byte sums. progressTo()
 * finds the session and lets tallyOf() reuse or rebuild its sums; fileProgressed() then corrects
 * them by the difference of one file. Sums are built on demand, so progress of an uncounted
 * session needs no work.
 */
#include "ui/send/send_progress_tally.h"

#include <cmath>

#include "core/state/progress_notifier.h"

namespace quendrel {

std::optional<double> SendProgressTally::progressTo(const OrderedMap<SendSessionState>& sessions,
                                                    const QString& ip) {
    for (const auto& [id, session] : sessions) {
        // The first session in map order with this address decides; later ones to the same device
        // are not added in.
        if (session.target.ip != ip) continue;
        const Tally& tally = tallyOf(session);
        // The total is 0 before any file has a token and when the accepted files are all empty;
        // this avoids dividing by it.
        return tally.total == 0
                   ? 0.0
                   : static_cast<double>(tally.sent) / static_cast<double>(tally.total);
    }
    return std::nullopt;
}

const SendProgressTally::Tally& SendProgressTally::tallyOf(const SendSessionState& session) {
    const auto found = m_tallies.constFind(session.sessionId);
    if (found != m_tallies.cend() && found->status == session.status &&
        found->fileCount == session.files.size()) {
        return *found;
    }
    Tally tally{.status = session.status, .fileCount = session.files.size()};
    for (const auto& [fileId, file] : session.files) {
        if (!file.token) continue;  // refused, or not answered yet
        const double p = m_progress.progress(session.sessionId, file.file.id);
        const qint64 sent = std::llround(p * static_cast<double>(file.file.size));
        tally.sentOf.insert(file.file.id, sent);
        tally.sent += sent;
        tally.total += file.file.size;
    }
    // The reference points into the hash, so it must be used before the hash changes again.
    return *m_tallies.insert(session.sessionId, std::move(tally));
}

void SendProgressTally::fileProgressed(const OrderedMap<SendSessionState>& sessions,
                                       const QString& sessionId, const QString& fileId) {
    const auto tally = m_tallies.find(sessionId);
    if (tally == m_tallies.end()) return;  // counted in full when asked for
    const auto counted = tally->sentOf.find(fileId);
    if (counted == tally->sentOf.end()) return;  // a file that does not count
    const SendSessionState* session = sessions.find(sessionId);
    const SendingFile* file = session ? session->files.find(fileId) : nullptr;
    if (!file) {
        // The session or the file is gone, so the whole tally is dropped and counted anew at the
        // next question.
        m_tallies.erase(tally);
        return;
    }
    const double p = m_progress.progress(sessionId, fileId);
    const qint64 sent = std::llround(p * static_cast<double>(file->file.size));
    // Adds the difference: a file of 1000 bytes going from 0.25 to 0.4 adds 400 - 250 = 150.
    // Rounding as tallyOf() does keeps `sent` equal to the sum of `sentOf`.
    tally->sent += sent - *counted;
    *counted = sent;
}

void SendProgressTally::keepOnly(const OrderedMap<SendSessionState>& sessions) {
    for (auto it = m_tallies.begin(); it != m_tallies.end();) {
        if (sessions.contains(it.key())) {
            ++it;
        } else {
            it = m_tallies.erase(it);
        }
    }
}

}  // namespace quendrel
