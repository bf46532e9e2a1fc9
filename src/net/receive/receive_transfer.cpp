#include "net/receive/receive_transfer.h"

#include <algorithm>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QDateTime>
#include <QStringList>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "core/state/logs_notifier.h"
#include "core/state/progress_notifier.h"
#include "core/state/server_notifier.h"

namespace quendrel {

namespace {

// A session of this many files took tens of MiB in small pieces; once it
// ended the allocator keeps them, scattered among live ones, for good.
constexpr qsizetype largeSessionFiles = 10'000;

const char* const senderStoppedText = "The sender stopped sending";

// Returns the free pages of every heap to the system (the offer was read on
// a worker thread, whose heap is another), in a few milliseconds.
void giveFreedMemoryBack() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Frees the files of a large session that ended, and then gives their memory back, on a
// worker thread: 200,000 records are millions of small blocks, a stretch of a few hundred
// milliseconds to free. A copy elsewhere that still holds them frees them where it goes.
void freeOffLoop(OrderedMap<ReceivingFile> files) {
    auto dropping = [files = std::move(files)]() mutable {
        files = {};
        giveFreedMemoryBack();
    };
    // Nobody waits for it.
    const QFuture<void> freeing = QtConcurrent::run(std::move(dropping));
}

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

ReceiveTransfer::ReceiveTransfer(Services services, QString sessionId,
                                 std::chrono::milliseconds stallLimit, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_sessionId(std::move(sessionId)),
      m_stall(stallLimit) {
    connect(&m_stall, &StallWatch::due, this, &ReceiveTransfer::checkStall);
}

void ReceiveTransfer::watchSender() {
    m_stall.start();
}

void ReceiveTransfer::noteActivity() {
    m_stall.noteActivity();
}

void ReceiveTransfer::uploadStarted(const QString& fileId,
                                    const std::shared_ptr<HttpRequest>& request) {
    m_stall.noteActivity();
    m_running.insert(fileId, request);
}

void ReceiveTransfer::uploadEnded(const QString& fileId,
                                  const std::shared_ptr<HttpRequest>& request) {
    if (const auto running = m_running.constFind(fileId);
        running != m_running.cend() && running->lock() == request) {
        m_running.erase(running);
    }
}

// The files before the first one that was not done at the last look need no second look: each
// file's end costs one step, not a walk over the session.
bool ReceiveTransfer::allDone(const ReceiveSessionState& session) {
    while (m_doneFiles < session.files.size() &&
           isDone(session.files.entryAt(m_doneFiles).second.status)) {
        ++m_doneFiles;
    }
    return m_doneFiles == session.files.size();
}

void ReceiveTransfer::publishProgress(const QString& fileId, double fraction) {
    // A closed session's progress is gone for good; writing it again would
    // bring back an entry that nobody removes.
    if (!held()) return;
    m_services.progress.setProgress(m_sessionId, fileId, fraction);
}

// --- the end --------------------------------------------------------------------

void ReceiveTransfer::finish(End end) {
    const ReceiveSessionState* session = held();
    if (!session) return;
    const bool byReceiver = end == End::closedByReceiver;
    if (std::exchange(m_ending, true)) {
        if (byReceiver) close();
        return;
    }
    m_stall.stop();
    if (byReceiver) {
        close();
        deleteLater();
        return;
    }
    if (end == End::senderSilent) {
        // A copy: the change below changes the one held.
        failUnfinished(ReceiveSessionState(*session));
    } else {
        const bool anyFailed = std::any_of(
            session->files.begin(), session->files.end(),
            [](const auto& entry) { return entry.second.status == FileStatus::failed; });
        const SessionStatus status = end == End::canceledBySender ? SessionStatus::canceledBySender
                                     : anyFailed ? SessionStatus::finishedWithErrors
                                                 : SessionStatus::finished;
        m_services.server.changeSession(m_sessionId, [&](ReceiveSessionState& s) {
            s.status = status;
            s.endTime = nowMs();
        });
    }
    // A silent sender's partial files go now, not when its connection gives up; the others'
    // uploads see the session ended at their next piece.
    for (const std::weak_ptr<HttpRequest>& running : std::exchange(m_running, {})) {
        const std::shared_ptr<HttpRequest> request = running.lock();
        if (request && end == End::senderSilent) request->abandonBody(senderStoppedText);
    }
    const ReceiveSessionState* ended = held();
    if (!ended) {
        deleteLater();
        return;
    }
    const ReceiveOutcome told = outcome(end, *ended);
    QTimer::singleShot(0, this, [this, told] {
        close();
        if (m_services.reports) m_services.reports->sessionEnded(told);
        deleteLater();
    });
}

void ReceiveTransfer::failUnfinished(const ReceiveSessionState& session) {
    const QString reason = QString::fromLatin1(senderStoppedText);
    m_services.logs.addLog(
        QStringLiteral("[TCP] Nothing arrived from %1, %2 for %3 s: ending the session")
            .arg(session.sender.alias, session.sender.ip,
                 QString::number(m_stall.limit().count() / 1000.0)));
    QStringList unfinished;
    for (const auto& [key, file] : session.files) {
        if (!isDone(file.status)) unfinished.append(key);
    }
    m_services.server.changeSession(m_sessionId, [&](ReceiveSessionState& s) {
        for (const QString& key : unfinished) {
            if (ReceivingFile* file = s.files.find(key)) {
                file->status = FileStatus::failed;
                file->errorMessage = reason;
                file->failure = ReceiveFailure::senderStopped;
            }
        }
        s.status = SessionStatus::finishedWithErrors;
        s.endTime = nowMs();
    });
    for (const QString& key : unfinished) {
        publishProgress(key, 1.0);
        // A file being written says so itself once its body gives up.
        if (!m_running.contains(key)) {
            m_services.logs.addLog(QStringLiteral("[TCP] Failed to save file %1: %2")
                                       .arg(session.files.find(key)->file.fileName, reason));
        }
    }
}

ReceiveOutcome ReceiveTransfer::outcome(End end, const ReceiveSessionState& session) const {
    ReceiveOutcome told{.senderName = session.sender.alias};
    if (end == End::canceledBySender) {
        told.kind = ReceiveOutcome::Kind::canceledBySender;
        return told;
    }
    told.received = static_cast<int>(
        std::count_if(session.files.begin(), session.files.end(),
                      [](const auto& e) { return e.second.status == FileStatus::finished; }));
    // A file that failed is never counted as received: the person hears of the failures.
    if (const std::optional<SessionFailures> failures = sessionFailures(session)) {
        told.kind = ReceiveOutcome::Kind::failed;
        told.failures = *failures;
    }
    return told;
}

void ReceiveTransfer::checkStall() {
    const ReceiveSessionState* session = held();
    if (!session || session->status != SessionStatus::sending) return;
    if (!m_stall.expired()) return;
    finish(End::senderSilent);
}

void ReceiveTransfer::close() {
    const ReceiveSessionState* session = held();
    if (!session) return;
    std::optional<OrderedMap<ReceivingFile>> large;
    if (session->files.size() >= largeSessionFiles) large = session->files;
    m_services.server.setState([&](const std::optional<ServerState>& current) {
        std::optional<ServerState> next = current;
        if (next) next->session.reset();
        return next;
    });
    m_stall.stop();
    m_running.clear();
    m_services.progress.removeSessionProgress(m_sessionId);
    if (large) freeOffLoop(std::move(*large));
}

const ReceiveSessionState* ReceiveTransfer::held() const {
    const ReceiveSessionState* session = m_services.server.openSession();
    return session && session->sessionId == m_sessionId ? session : nullptr;
}

}  // namespace quendrel
