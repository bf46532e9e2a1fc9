/*
 * Holds the running server's state as an optional value and carries changes and the person's
 * answers to where they belong. Starting yields no state in this base, stopping clears the held
 * value, and a restart awaits the stop before it starts again from the settings. Pairing answers
 * go through the channel kept in the state. Closing or cancelling a receive session goes to the
 * registered exit, or drops the held session when none is set.
 */
#include "core/state/server_notifier.h"

#include "core/log/logger.h"
#include "core/state/progress_notifier.h"
#include "core/state/settings_notifier.h"

namespace quendrel {

ServerNotifier::ServerNotifier(SettingsNotifier& settings, ProgressNotifier& progress,
                               QObject* parent)
    : Holder<std::optional<ServerState>>(std::nullopt, parent),
      m_settings(settings),
      m_progress(progress) {}

QCoro::Task<std::optional<ServerState>> ServerNotifier::startServer(QString alias, int port) {
    (void)alias;
    (void)port;
    co_return std::nullopt;
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::startServerFromSettings() {
    const SettingsState& settings = m_settings.value();
    co_return co_await startServer(settings.deviceName, settings.port);
}

QCoro::Task<> ServerNotifier::stopServer() {
    replace(std::nullopt);
    co_return;
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::restartServer() {
    // The stop is awaited before the settings are read, so a name or port changed in the meantime
    // is used by the new start.
    co_await stopServer();
    co_return co_await startServerFromSettings();
}

void ServerNotifier::respondToPairRequest(bool accepted) {
    const std::optional<ServerState>& state = value();
    if (!state || !state->pairResponseHandler) return;
    // The channel keeps only its first value.
    state->pairResponseHandler->send(accepted);
}

std::function<void(bool accepted)> ServerNotifier::pairRequestResponder() const {
    const std::optional<ServerState>& state = value();
    // The shared pointer keeps this request's channel alive after the state lets go of it, and the
    // returned function never reads the state again.
    std::shared_ptr<AnswerChannel> channel = state ? state->pairResponseHandler : nullptr;
    return [channel = std::move(channel)](bool accepted) {
        if (channel) channel->send(accepted);
    };
}

void ServerNotifier::closeReceiveSession() {
    if (m_receiveExit) {
        m_receiveExit->closeOpenSession();
        return;
    }
    dropHeldSession();
}

void ServerNotifier::cancelReceiveSession() {
    if (m_receiveExit) {
        m_receiveExit->cancelOpenSession();
        return;
    }
    dropHeldSession();
}

void ServerNotifier::dropHeldSession() {
    const std::optional<ServerState>& state = value();
    if (!state || !state->session) return;
    // Copied first: setState replaces the value that `state` refers to, and the id is still needed
    // to remove the progress.
    const QString sessionId = state->session->sessionId;
    setState([](const std::optional<ServerState>& current) {
        std::optional<ServerState> next = current;
        if (next) next->session.reset();
        return next;
    });
    m_progress.removeSessionProgress(sessionId);
}

std::optional<ServerState> ServerNotifier::setState(const Update& update) {
    replace(update(value()));
    return value();
}

void ServerNotifier::changeSession(const QString& sessionId,
                                   const std::function<void(ReceiveSessionState&)>& change) {
    edit([&](std::optional<ServerState>& state) {
        // Comparing the id keeps a late change meant for an ended session away from its successor.
        if (!state || !state->session || state->session->sessionId != sessionId) return false;
        change(*state->session);
        return true;
    });
}

const ReceiveSessionState* ServerNotifier::openSession() const {
    const std::optional<ServerState>& state = value();
    // The pointer leads into the held value, so don't keep it across a change of the state.
    return state && state->session ? &*state->session : nullptr;
}

}  // namespace quendrel
