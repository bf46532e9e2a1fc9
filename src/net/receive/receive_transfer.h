#pragma once

#include <memory>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include "core/records/session_records.h"
#include "net/http/http_request.h"
#include "net/receive/receive_reports.h"
#include "net/receive/stall_limit.h"
#include "net/receive/stall_watch.h"

namespace quendrel {

class LogsNotifier;
class ProgressNotifier;
class ServerNotifier;

// One accepted offer, from the pre-upload that opened it to its end. The session's files are
// kept in the server holder's value; this keeps what only the receiving side knows of them
// (the sender's quiet time, the uploads whose bodies are being read, the paths its files took)
// and ends the session through finish(), whoever ends it. It goes once its end is closed.
class ReceiveTransfer : public QObject {
    Q_OBJECT
public:
    struct Services {
        ServerNotifier& server;
        ProgressNotifier& progress;
        LogsNotifier& logs;
        // Null: nobody to tell how the session went.
        ReceiveReports* reports = nullptr;
    };

    enum class End {
        // Every file of it is done, received or failed.
        lastFileDone,
        canceledBySender,
        // Nothing arrived from the sender for the stall limit.
        senderSilent,
        // The person closed the session, or cancelled it (the sender was told).
        closedByReceiver,
    };

    ReceiveTransfer(Services services, QString sessionId, std::chrono::milliseconds stallLimit,
                    QObject* parent = nullptr);

    const QString& sessionId() const { return m_sessionId; }
    // The session's files may come from now on: the sender's quiet time starts.
    void watchSender();
    void noteActivity();
    // The upload of this file is being read, through `request`.
    void uploadStarted(const QString& fileId, const std::shared_ptr<HttpRequest>& request);
    void uploadEnded(const QString& fileId, const std::shared_ptr<HttpRequest>& request);
    // The paths the session's files are written to or were, which none of its later files
    // overwrites.
    const QSet<QString>& paths() const { return m_paths; }
    void tookPath(const QString& path) { m_paths.insert(path); }
    // Whether every file of the session is done.
    bool allDone(const ReceiveSessionState& session);
    void publishProgress(const QString& fileId, double fraction);

    // The one end of the session: the stall watch stops, the uploads are forgotten (a silent
    // sender's are cut), and the end is published. An end on the sender's side closes the
    // session after the answer that caused it and then tells the person; the receiver's
    // closes it at once. Only the first end counts; a receiver's close after it only closes
    // sooner.
    void finish(End end);
    // Whether it ended and only its close or its report is still to come.
    bool ending() const { return m_ending; }

private:
    // The session while it is the one held, read in place.
    const ReceiveSessionState* held() const;
    void checkStall();
    // Marks what the silent sender left undone as failed.
    void failUnfinished(const ReceiveSessionState& session);
    ReceiveOutcome outcome(End end, const ReceiveSessionState& session) const;
    void close();

    Services m_services;
    QString m_sessionId;
    StallWatch m_stall;
    // The uploads whose bodies are being read, by file id.
    QHash<QString, std::weak_ptr<HttpRequest>> m_running;
    QSet<QString> m_paths;
    // How many files, from the first, allDone found done: a done file stays done.
    qsizetype m_doneFiles = 0;
    bool m_ending = false;
};

}  // namespace quendrel
