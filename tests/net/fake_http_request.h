#pragma once

#include <coroutine>
#include <deque>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "net/http/http_request.h"

namespace quendrel::testing {

// A request as a handler sees it, without a connection, for what no test
// may send over the network (a caller on another computer).
class FakeHttpRequest : public HttpRequest {
public:
    QByteArray body;

    QCoro::Task<QByteArray> readBody(qint64 maxBytes) override {
        if (body.size() > maxBytes) throw RequestBodyError("The body is too long");
        m_read = true;
        co_return body;
    }

    QCoro::Task<std::optional<QByteArray>> readChunk() override {
        if (m_read) co_return std::nullopt;
        m_read = true;
        co_return body;
    }

private:
    bool m_read = false;
};

// An upload whose body the test hands over piece by piece: a read waits, as behind a slow
// sender, for the next piece, the end of the body, the sender breaking off, or the handler
// giving the body up. A waiting read resumes from the event loop.
class PacedHttpRequest : public HttpRequest {
public:
    void give(QByteArray piece) {
        m_pieces.push_back(std::move(piece));
        wake();
    }
    void finish() {
        m_finished = true;
        wake();
    }
    void breakOff() {
        m_broken = true;
        wake();
    }
    // A read waits for the test.
    bool waiting() const { return bool(m_waiter); }
    std::optional<QString> abandonedFor() const { return m_abandoned; }

    QCoro::Task<QByteArray> readBody(qint64) override {
        throw RequestBodyError("An upload is read piece by piece");
        co_return QByteArray();
    }

    QCoro::Task<std::optional<QByteArray>> readChunk() override {
        while (m_pieces.empty() && !m_finished && !m_broken && !m_abandoned) {
            Arrival arrival{this};
            co_await arrival;
        }
        if (m_abandoned) throw RequestBodyError(m_abandoned->toStdString());
        if (m_broken) throw RequestBodyError("The sender broke off");
        if (m_pieces.empty()) co_return std::nullopt;
        QByteArray piece = std::move(m_pieces.front());
        m_pieces.pop_front();
        co_return piece;
    }

    void abandonBody(const QString& reason) override {
        m_abandoned = reason;
        wake();
    }

private:
    struct Arrival {
        PacedHttpRequest* request;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> reader) { request->m_waiter = reader; }
        void await_resume() const noexcept {}
    };

    void wake() {
        const std::coroutine_handle<> reader = std::exchange(m_waiter, {});
        if (reader) QTimer::singleShot(0, &m_context, [reader] { reader.resume(); });
    }

    QObject m_context;  // drops a pending wake-up with the request
    std::deque<QByteArray> m_pieces;
    bool m_finished = false;
    bool m_broken = false;
    std::optional<QString> m_abandoned;
    std::coroutine_handle<> m_waiter;
};

}  // namespace quendrel::testing
