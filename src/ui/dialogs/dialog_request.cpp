#include "dialogs/dialog_request.h"

#include <QTimer>

namespace quendrel {

DialogRequest::DialogRequest(QObject* parent) : QObject(parent) {}

DialogRequest::~DialogRequest() {
    // A request that dies unanswered (its host went away) counts as dismissed, so that nobody
    // waits for it forever. No signals here: the object is half gone.
    if (!m_state->finished) {
        m_state->finished = true;
        if (auto waiter = std::exchange(m_state->waiter, {})) {
            QTimer::singleShot(0, [waiter]() { waiter.resume(); });
        }
    }
}

void DialogRequest::accept(const QVariant& value) {
    finish(value);
}

void DialogRequest::dismiss() {
    finish(std::nullopt);
}

void DialogRequest::finish(std::optional<QVariant> answer) {
    if (m_state->finished) return;
    m_state->finished = true;
    m_state->answer = std::move(answer);
    // The waiting code goes on from the event loop, not from inside the QML handler that
    // answered: it may well open the next dialog.
    if (auto waiter = std::exchange(m_state->waiter, {})) {
        QTimer::singleShot(0, [waiter]() { waiter.resume(); });
    }
    emit finishedChanged();
    if (m_state->answer) {
        emit accepted(*m_state->answer);
    } else {
        emit dismissed();
    }
}

}  // namespace quendrel
