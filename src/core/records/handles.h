#pragma once

// Live objects that records refer to. They compare by identity and have no
// JSON form.

#include <memory>
#include <optional>

#include <QObject>

#include "core/util/one_shot.h"

namespace quendrel {

// Cancels the outgoing request that runs now. The HTTP client watches it.
class CancelToken : public QObject {
    Q_OBJECT
public:
    static constexpr const char* handleName = "CancelToken";

    bool isCancelled() const { return m_cancelled; }
    void cancel() {
        if (m_cancelled) return;
        m_cancelled = true;
        emit cancelled();
    }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

// Carries one yes/no answer (the user's answer to a pairing request) from
// the screen that asks to the handler that waits.
class AnswerChannel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* handleName = "AnswerChannel";

    std::optional<bool> answer() const { return m_answer; }
    // Only the first answer counts.
    void send(bool value) {
        if (m_answer) return;
        m_answer = value;
        m_answered.settle(value);
        emit answered(value);
    }

    // The handler's wait, taken once. It goes on from the event loop, never inside the call
    // that answered, so the screen that answers is not re-entered by the rest of the request.
    OneShot<bool>::Awaiter awaitAnswer() const { return m_answered.awaiter(); }

signals:
    void answered(bool value);

private:
    std::optional<bool> m_answer;
    OneShot<bool> m_answered;
};

// The listening HTTPS server, owned by the network layer.
class ServerHandle : public QObject {
    Q_OBJECT
public:
    static constexpr const char* handleName = "HttpServer";
    using QObject::QObject;
};

}  // namespace quendrel
