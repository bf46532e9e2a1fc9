#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/util/one_shot.h"
#include "net/client/client_request.h"
#include "net/client/client_response.h"
#include "net/client/client_settings.h"
#include "net/client/request_error.h"
#include "net/client/response_reader.h"

namespace quendrel {

// A request made ready for the wire.
struct PreparedRequest {
    QString host;
    quint16 port = 0;
    // The head and, for a JSON message, its body.
    QByteArray bytes;
    qint64 headSize = 0;
    qint64 bodyLength = 0;
    // Set for a byte stream, which follows `bytes` piece by piece.
    std::shared_ptr<ByteStreamBody> stream;
    PeerCheck peer = PeerCheck::acceptAny();
    std::shared_ptr<CancelToken> cancelToken;
    SendProgress onProgress;
    bool headRequest = false;
    std::shared_ptr<ClientConnection> connection;
    std::optional<std::chrono::milliseconds> stallLimit;
};

// One request: connect (or take the shared connection an earlier request
// left open), check the peer's certificate, write the request, read the
// answer. It owns its socket while it runs and deletes itself once it has
// ended, leaving the socket to the shared connection when the answer allows;
// whoever awaits it is told once.
class ClientExchange : public QObject {
    Q_OBJECT
public:
    // Kept apart from the QObject, so the awaiting coroutine gets its result whatever happens
    // to the exchange; it goes on from the event loop, never inside the socket's signal that
    // ended the exchange.
    class Awaiter {
    public:
        Awaiter(OneShot<ClientResponse>::Awaiter answer, std::shared_ptr<const bool> mayRetry)
            : m_answer(std::move(answer)), m_mayRetry(std::move(mayRetry)) {}
        bool await_ready() const noexcept { return m_answer.await_ready(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept {
            m_answer.await_suspend(waiter);
        }
        ClientResponse await_resume() { return m_answer.await_resume(); }
        // It failed on a connection an earlier request had left open, before the whole
        // request had left for the peer and before a byte of its answer came: the peer cannot
        // have taken it, and it may go once more on a new connection. One that left whole may
        // have been acted on, and is not sent twice.
        bool mayRetry() const { return *m_mayRetry; }

    private:
        OneShot<ClientResponse>::Awaiter m_answer;
        std::shared_ptr<const bool> m_mayRetry;
    };

    // Starts the request; awaiting the result gives the 2xx answer or throws
    // RequestError.
    static Awaiter start(const ClientSettings& settings, PreparedRequest request);

    // Below this many bytes waiting in the socket the next piece of a stream
    // is read; the stream's memory stays near this whatever its size.
    static constexpr qint64 writeBound = 1024 * 1024;

private:
    enum class Phase { connecting, sending, awaitingAnswer, done };

    ClientExchange(const ClientSettings& settings, PreparedRequest request);
    void begin();

    void watch(QSslSocket* socket);
    void onEncrypted();
    void startSending();
    void onReadyRead();
    void onWritten();
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void onClosed();
    void onDeadline();
    void noteMoved();
    int stallLimitMs() const;
    void onStalled();

    void pump();
    void pumpOnce();
    void takeChunk();
    void write(const QByteArray& bytes);
    qint64 pendingBytes() const;
    void reportProgress();
    void finishSendingIfDone();
    void answerArrived();
    void feed(const QByteArray& bytes);

    void arm(std::chrono::milliseconds limit);
    void rearm();

    void fail(RequestError error);
    void succeed(ClientResponse response);
    void end();

    ClientSettings m_settings;
    PreparedRequest m_request;
    OneShot<ClientResponse> m_answer;
    std::shared_ptr<bool> m_mayRetry = std::make_shared<bool>(false);
    Phase m_phase = Phase::connecting;
    QSslSocket* m_socket = nullptr;
    QTimer m_timer;
    QTimer m_stallTimer;  // runs while the request has a stall limit
    QElapsedTimer m_lastMoved;
    QDeadlineTimer m_deadline;
    ResponseReader m_reader;
    QString m_peerFingerprint;
    bool m_answerRead = false;
    bool m_reused = false;         // on a connection an earlier request left open
    bool m_answerStarted = false;  // a byte of the answer has come
    bool m_requestLeft = false;    // all of the request was taken by the socket's system

    qint64 m_writtenBytes = 0;  // handed to the socket: head, body so far
    qint64 m_queuedBody = 0;
    qint64 m_reportedSent = 0;
    bool m_streamEnded = false;
    std::optional<QByteArray> m_readyChunk;
    std::exception_ptr m_streamError;
    bool m_pumping = false;
    bool m_pumpAgain = false;
};

}  // namespace quendrel
