#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "core/util/one_shot.h"

namespace quendrel {

// Where a request's body comes from: asked for more whenever the handler
// has taken everything that arrived.
class BodySource {
public:
    virtual void demandBody() = 0;

protected:
    ~BodySource() = default;
};

// The body of one request between the connection that reads it and the
// handler that takes it. Shared by both, so that a handler waiting for the
// next piece is woken, with an error, even when the connection is gone.
// Wake-ups always come from the event loop, never from inside the
// connection's own code. One reader at a time.
class IncomingBody {
public:
    explicit IncomingBody(BodySource* source) : m_source(source) {}

    // --- the connection's side

    // Bytes read but not taken yet; the connection adds to it.
    QByteArray& pending() { return m_pending; }
    // The pending bytes grew: wakes a waiting reader.
    void arrived();
    void complete();
    bool isComplete() const { return m_complete; }
    // The body cannot be read to its end: once the pending bytes are taken,
    // reads throw RequestBodyError with `reason`. The connection no longer
    // serves the body after this.
    void fail(const QString& reason);
    // The caller's connection has closed before the answer: whoever waits
    // for that is told, from the event loop.
    void callerGone();

    // --- the reader's side

    // The reader wants no more of the body: what is pending is dropped and
    // reads throw RequestBodyError with `reason`.
    void abandon(const QString& reason);

    // The next piece (none once the body is complete) when there is one to
    // give, else none: then await arrival() and ask again. Throws
    // RequestBodyError once the body failed.
    std::optional<std::optional<QByteArray>> take();

    using Arrival = OneShot<>::Awaiter;
    Arrival arrival();

    qsizetype pendingBytes() const { return m_pending.size(); }

    // Runs `callback` once, from the event loop, when the caller has gone
    // (at once when it has gone already).
    void whenCallerGone(std::function<void()> callback);

private:
    std::optional<std::optional<QByteArray>> ready();
    void wake();

    BodySource* m_source;
    QByteArray m_pending;
    bool m_complete = false;
    std::optional<QString> m_error;
    bool m_abandoned = false;
    // The reader's wait for the next change, while it waits.
    std::optional<OneShot<>> m_arrival;
    bool m_callerGone = false;
    std::vector<std::function<void()>> m_whenCallerGone;
};

}  // namespace quendrel
