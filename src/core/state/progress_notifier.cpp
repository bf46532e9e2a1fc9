/*
 * Keeps the figures in a hash of hashes and, on a write or a removal, changes the hash first, then
 * emits the specific signal and last the general one, so a slot that reads back finds the new
 * state.
 */
#include "core/state/progress_notifier.h"

namespace quendrel {

void ProgressNotifier::setProgress(const QString& sessionId, const QString& fileId,
                                   double progress) {
    m_progress[sessionId].insert(fileId, progress);
    emit fileProgressed(sessionId, fileId);
    emit changed();
}

void ProgressNotifier::removeSessionProgress(const QString& sessionId) {
    m_progress.remove(sessionId);
    emit sessionProgressRemoved(sessionId);
    emit changed();
}

double ProgressNotifier::progress(const QString& sessionId, const QString& fileId) const {
    return m_progress.value(sessionId).value(fileId, 0.0);
}

QHash<QString, double> ProgressNotifier::sessionProgress(const QString& sessionId) const {
    return m_progress.value(sessionId);
}

}  // namespace quendrel
