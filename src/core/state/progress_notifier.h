#pragma once

#include <QHash>
#include <QString>

#include "core/state/holder.h"

namespace quendrel {

// The progress (0 to 1) of every moving file, by session id and file id,
// in either direction. Watchers are told of every write and read again; a
// watcher that keeps a figure over many files also hears which file moved,
// just before.
class ProgressNotifier : public HolderBase {
    Q_OBJECT
public:
    using HolderBase::HolderBase;

    void setProgress(const QString& sessionId, const QString& fileId, double progress);
    void removeSessionProgress(const QString& sessionId);
    // 0 for a session or file that has published nothing.
    double progress(const QString& sessionId, const QString& fileId) const;
    QHash<QString, double> sessionProgress(const QString& sessionId) const;

signals:
    void fileProgressed(const QString& sessionId, const QString& fileId);
    void sessionProgressRemoved(const QString& sessionId);

private:
    QHash<QString, QHash<QString, double>> m_progress;
};

}  // namespace quendrel
