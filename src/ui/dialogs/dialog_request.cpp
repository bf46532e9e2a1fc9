#include "ui/dialogs/dialog_request.h"

namespace quendrel {

DialogRequest::DialogRequest(QObject* parent) : QObject(parent) {}

DialogRequest::~DialogRequest() {
    // A request that dies unanswered (its host went away) counts as dismissed, so that nobody
    // waits for it forever. No signals here: the object is half gone.
    m_answered.settle(std::nullopt);
}

void DialogRequest::accept(const QVariant& value) {
    finish(value);
}

void DialogRequest::dismiss() {
    finish(std::nullopt);
}

void DialogRequest::finish(std::optional<QVariant> answer) {
    if (m_finished) return;
    m_finished = true;
    m_answer = std::move(answer);
    // The waiting code goes on from the event loop, not from inside the QML handler that
    // answered: it may well open the next dialog.
    m_answered.settle(m_answer);
    emit finishedChanged();
    if (m_answer) {
        emit accepted(*m_answer);
    } else {
        emit dismissed();
    }
}

}  // namespace quendrel
