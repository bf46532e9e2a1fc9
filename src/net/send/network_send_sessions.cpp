/*
 * Runs each send as a job and keeps the job in a map by session id while it lasts. A start looks
 * for a session already going to the same address, then for a pairing, then for files, and only
 * then creates a job, registers it and awaits its run. Cancels go through the map, so an id
 * without a job does nothing. A job leaves the map through its own end signals.
 */
#include "net/send/network_send_sessions.h"

#include <vector>

#include "net/send/pair_request.h"
#include "net/send/send_session_job.h"

namespace quendrel {

NetworkSendSessions::NetworkSendSessions(SendSessionsServices services, QObject* parent)
    : SendNotifier(services.progress, parent), m_services(std::move(services)) {}

NetworkSendSessions::~NetworkSendSessions() = default;

QCoro::Task<> NetworkSendSessions::startSendSession(std::optional<FavoriteDevice> favorite,
                                                    QList<CrossFile> files, Device target) {
    const QPointer<NetworkSendSessions> self(this);
    SendPresentation* presentation = m_services.presentation.get();

    // Sessions are matched by address alone. The id is copied, since the sessions may change while
    // the person is being asked.
    std::optional<QString> running;
    for (const auto& [id, session] : value()) {
        if (session.target.ip == target.ip) {
            running = id;
            break;
        }
    }
    if (running) {
        if (!presentation) co_return;
        auto asked = presentation->confirmCancel();
        const bool confirmed = co_await std::move(asked);
        // The answer can come after this object is gone, so self is tested before it is used.
        if (self && confirmed) self->cancelSendSession(*running);
        co_return;
    }

    // The call ends with the pairing: the files are not sent afterwards, even when the receiver
    // agrees.
    if (!favorite || !favorite->pairId) {
        co_await sendPairRequest(std::move(target), true);
        co_return;
    }

    if (files.isEmpty()) {
        if (presentation) presentation->noFilesSelected();
        co_return;
    }

    auto* job = new SendSessionJob(
        SendSessionServices{
            .sessions = *this,
            .progress = m_services.progress,
            .logs = m_services.logs,
            .settings = m_services.settings,
            .nearby = m_services.nearby,
            .security = m_services.security,
            .presentation = presentation,
        },
        std::move(*favorite), std::move(files), std::move(target), this);
    const QString sessionId = job->sessionId();
    m_jobs.insert(sessionId, job);
    // Deletion is deferred because this runs inside a signal of the job, whose own code is still
    // on the stack.
    const auto forget = [this, job, sessionId] {
        m_jobs.remove(sessionId);
        job->deleteLater();
    };
    connect(job, &SendSessionJob::finished, this, forget);
    connect(job, &SendSessionJob::failed, this, forget);
    connect(job, &SendSessionJob::cancelled, this, forget);
    auto sending = job->run();
    co_await std::move(sending);
}

void NetworkSendSessions::cancelSendSession(const QString& sessionId) {
    if (SendSessionJob* job = m_jobs.value(sessionId)) job->cancel();
}

void NetworkSendSessions::cancelSessionByReceiver(const QString& sessionId) {
    if (SendSessionJob* job = m_jobs.value(sessionId)) job->cancelByReceiver();
}

QCoro::Task<> NetworkSendSessions::cancelAllSessions() {
    // A QCoro task starts when it is called, so each cancel is under way before the first one is
    // awaited.
    std::vector<QCoro::Task<>> told;
    // Giving a session up replaces the map.
    const OrderedMap<SendSessionState> running = value();
    for (const auto& [id, session] : running) {
        if (SendSessionJob* job = m_jobs.value(id)) told.push_back(job->cancelAndTellReceiver());
    }
    // The requests run side by side; each is bounded by the short client.
    for (QCoro::Task<>& request : told) co_await std::move(request);
}

QCoro::Task<> NetworkSendSessions::sendPairRequest(Device device, bool askFirst) {
    // Qualified, because the plain name would find this member function instead of the free one.
    auto asking = quendrel::sendPairRequest(
        PairingServices{
            .favorites = m_services.favorites,
            .logs = m_services.logs,
            .security = m_services.security,
            .thisDevice = m_services.thisDevice,
            .presentation = m_services.presentation.get(),
        },
        std::move(device), askFirst);
    co_await std::move(asking);
}

}  // namespace quendrel
