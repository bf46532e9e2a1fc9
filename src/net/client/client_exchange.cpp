/*
 * Carries one HTTPS request from connection to answer, then deletes itself. It takes a parked
 * socket or opens a new one, judges the peer's certificate before sending, pumps the body out in
 * pieces and feeds what comes back to the reader. The socket's signals move it through the phases
 * connecting, sending, awaitingAnswer and done, and their handlers check the phase first, since a
 * step can end the exchange from within. Success and failure both close through end, which parks
 * or aborts the socket.
 */
#include "net/client/client_exchange.h"

#include <algorithm>
#include <climits>

#include "core/security/security_context.h"

namespace quendrel {

namespace {

QString describeMs(std::chrono::milliseconds limit) {
    return QString::number(limit.count()) + QStringLiteral(" ms");
}

}  // namespace

// The awaiter is taken before begin, which can already settle the answer, for instance when the
// token is cancelled beforehand. The exchange has no parent and frees itself in end, so the caller
// holds only the awaiter.
ClientExchange::Awaiter ClientExchange::start(const ClientSettings& settings,
                                              PreparedRequest request) {
    auto* exchange = new ClientExchange(settings, std::move(request));
    Awaiter awaiter(exchange->m_answer.awaiter(), exchange->m_mayRetry);
    exchange->begin();
    return awaiter;
}

// The reader is built from m_request and not from the parameter, which has been moved from by
// then; m_request and m_settings must therefore stay declared before m_reader.
ClientExchange::ClientExchange(const ClientSettings& settings, PreparedRequest request)
    : m_settings(settings),
      m_request(std::move(request)),
      m_reader(m_request.headRequest, m_settings.maxAnswerBytes) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ClientExchange::onDeadline);
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, &ClientExchange::onStalled);
}

void ClientExchange::begin() {
    // Starts the stall clock, so that a silent connection attempt counts as quiet time too.
    noteMoved();
    if (m_request.cancelToken) {
        if (m_request.cancelToken->isCancelled()) {
            fail(RequestError(RequestError::Kind::cancelled,
                              QStringLiteral("The request was cancelled")));
            return;
        }
        connect(m_request.cancelToken.get(), &CancelToken::cancelled, this, [this] {
            fail(RequestError(RequestError::Kind::cancelled,
                              QStringLiteral("The request was cancelled")));
        });
    }

    if (m_request.connection) {
        QString fingerprint;
        if (QSslSocket* open =
                m_request.connection->take(m_request.host, m_request.port, &fingerprint)) {
            // The socket comes from take without a parent; from here it belongs to the exchange,
            // until end parks it again or aborts it.
            open->setParent(this);
            m_reused = true;
            watch(open);
            // No handshake runs on a reused socket, so the fingerprint stored when it was parked
            // is the one startSending judges.
            m_peerFingerprint = fingerprint;
            startSending();
            return;
        }
        m_request.connection->countOpened();
    }

    auto* socket = new QSslSocket(this);
    socket->setSslConfiguration(m_settings.tls);
    watch(socket);
    connect(socket, &QSslSocket::encrypted, this, &ClientExchange::onEncrypted);
    // This limit covers the TCP and TLS handshakes together. startSending arms it afresh: with a
    // timeout of 30000 ms, a handshake of 20000 ms still leaves the full 30000 for sending.
    arm(m_settings.timeout);
    socket->connectToHostEncrypted(m_request.host, m_request.port);
}

void ClientExchange::watch(QSslSocket* socket) {
    m_socket = socket;
    connect(m_socket, &QIODevice::readyRead, this, &ClientExchange::onReadyRead);
    connect(m_socket, &QIODevice::bytesWritten, this, &ClientExchange::onWritten);
    // Plain bytes pass into the TLS buffer first and reach the network later. Without this second
    // signal the encrypted buffer could drain unnoticed, and the pump would not run again.
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, &ClientExchange::onWritten);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &ClientExchange::onSocketError);
    connect(m_socket, &QAbstractSocket::disconnected, this, &ClientExchange::onDisconnected);
}

void ClientExchange::onEncrypted() {
    if (m_phase != Phase::connecting) return;
    noteMoved();
    m_peerFingerprint = presentedFingerprint(m_socket->peerCertificate()).value_or(QString());
    startSending();
}

void ClientExchange::startSending() {
    // Decided before a single byte of the request goes out, so a peer that
    // is not the one expected learns nothing of it; a shared connection is
    // judged again for every request.
    if (!m_request.peer.accepts(m_peerFingerprint)) {
        fail(RequestError(RequestError::Kind::connection,
                          QStringLiteral("The certificate of ") + m_request.host +
                              QStringLiteral(" is not the expected one")));
        return;
    }
    m_phase = Phase::sending;
    arm(m_settings.timeout);
    write(m_request.bytes);
    m_request.bytes.clear();
    if (!m_request.stream) {
        // Without a stream the body counts as queued in full along with the head, so pumpOnce goes
        // straight on to finishSendingIfDone.
        m_queuedBody = m_request.bodyLength;
        m_socket->flush();
    }
    pump();
    // An answer that came with the end of the handshake signalled nothing.
    if (m_phase != Phase::done && m_socket->bytesAvailable() > 0) onReadyRead();
}

void ClientExchange::write(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    m_socket->write(bytes);
    m_writtenBytes += bytes.size();
}

qint64 ClientExchange::pendingBytes() const {
    // The TLS layer moves plain bytes into its own encrypted buffer at once,
    // so both buffers count.
    return m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite();
}

void ClientExchange::onWritten() {
    if (m_phase == Phase::done) return;
    noteMoved();
    if (m_phase != Phase::sending) return;
    reportProgress();
    // The progress callback may have thrown or cancelled the request, which ends the exchange.
    if (m_phase != Phase::sending) return;
    pump();
}

void ClientExchange::reportProgress() {
    const qint64 total = m_request.bodyLength;
    if (total <= 0 || !m_request.onProgress) return;
    // Sent is what was written, less what is still buffered, less the head: 5200 written, 1000
    // pending and a head of 200 give 4000. While the head is still leaving the result is negative,
    // hence the clamp.
    const qint64 sent =
        std::clamp(m_writtenBytes - pendingBytes() - m_request.headSize, qint64(0), total);
    // Only growth is told, so the callback sees rising figures and the extra call in
    // finishSendingIfDone does not repeat one.
    if (sent <= m_reportedSent) return;
    m_reportedSent = sent;
    // Called from the socket's signals, where nothing may be thrown.
    try {
        m_request.onProgress(sent, total);
    } catch (const std::exception& e) {
        fail(RequestError(RequestError::Kind::other, QString::fromUtf8(e.what())));
    } catch (...) {
        fail(RequestError(RequestError::Kind::other, QStringLiteral("Reporting progress failed")));
    }
}

// Iterative, so that a stream whose pieces are ready at once does not nest.
void ClientExchange::pump() {
    // takeChunk calls pump from inside pumpOnce: that call ends here with a mark, and the outer
    // loop runs the next round.
    if (m_pumping) {
        m_pumpAgain = true;
        return;
    }
    m_pumping = true;
    do {
        m_pumpAgain = false;
        pumpOnce();
    } while (m_pumpAgain && m_phase == Phase::sending);
    m_pumping = false;
}

// One round writes the piece read before, then reads another or finishes. With room in the
// buffers, a 100-byte body in pieces of 60 and 40 takes three rounds: the first reads 60, the
// second writes it and reads 40, the third writes that and finishes.
void ClientExchange::pumpOnce() {
    if (m_phase != Phase::sending) return;
    const qint64 length = m_request.bodyLength;
    if (m_readyChunk) {
        const QByteArray chunk = std::move(*m_readyChunk);
        // An optional that was moved from still holds a value; without the reset the next round
        // would take it for a new piece.
        m_readyChunk.reset();
        // Checked before writing, so the peer gets no more than the stated length: with 90 of 100
        // bytes queued, a piece of 20 fails unwritten.
        if (m_queuedBody + chunk.size() > length) {
            fail(RequestError(RequestError::Kind::other,
                              QStringLiteral("The body is longer than its stated length of ") +
                                  QString::number(length) + QStringLiteral(" bytes"),
                              RequestError::Detail::bodyChanged));
            return;
        }
        m_queuedBody += chunk.size();
        write(chunk);
        // The whole request is queued: out with it now rather than from the next loop turn,
        // since nothing but its answer comes next.
        if (m_queuedBody == length) m_socket->flush();
    }
    if (m_streamError) {
        QString message = QStringLiteral("Reading the body failed");
        try {
            // Rethrown only to get at its text; anything not derived from std::exception keeps the
            // general message.
            std::rethrow_exception(m_streamError);
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        } catch (...) {
        }
        fail(
            RequestError(RequestError::Kind::other, message, RequestError::Detail::bodyUnreadable));
        return;
    }
    if (m_request.stream && m_queuedBody < length) {
        if (m_streamEnded) {
            fail(RequestError(RequestError::Kind::other,
                              QStringLiteral("The body ended after ") +
                                  QString::number(m_queuedBody) + QStringLiteral(" of ") +
                                  QString::number(length) + QStringLiteral(" bytes"),
                              RequestError::Detail::bodyChanged));
            return;
        }
        // With writeBound bytes or more pending nothing is read, which limits the memory held for
        // a slow peer. finishSendingIfDone then returns at once, and onWritten pumps again when
        // bytes have left.
        if (pendingBytes() < writeBound) {
            takeChunk();
            return;
        }
    }
    finishSendingIfDone();
}

// Reads the next piece at once; the pump's next round writes it.
void ClientExchange::takeChunk() {
    try {
        std::optional<QByteArray> chunk = m_request.stream->nextChunk();
        if (!chunk) {
            m_streamEnded = true;
        } else {
            m_readyChunk = std::move(chunk);
        }
    } catch (...) {
        m_streamError = std::current_exception();
    }
    // A piece, the end or an error has only been stored so far; this nested call asks the outer
    // loop for the round that acts on it.
    pump();
}

void ClientExchange::finishSendingIfDone() {
    // Queued is not yet sent: both buffers must be empty before the phase changes.
    if (m_phase != Phase::sending || m_queuedBody < m_request.bodyLength || pendingBytes() > 0)
        return;
    // The socket's written signal may come only once the answer is awaited: the whole body is
    // told as sent here.
    reportProgress();
    if (m_phase != Phase::sending) return;
    m_phase = Phase::awaitingAnswer;
    m_requestLeft = true;
    // The sending deadline no longer applies. Without an answerLimit the wait is bounded only by
    // the stall limit, if there is one.
    if (m_settings.answerLimit) {
        arm(*m_settings.answerLimit);
    } else {
        m_timer.stop();
    }
}

void ClientExchange::onReadyRead() {
    // The sending phase is let through: a peer may answer before the body is out, and a complete
    // answer then ends the exchange with the rest unsent.
    if (m_phase == Phase::done || m_phase == Phase::connecting) return;
    noteMoved();
    try {
        feed(m_socket->readAll());
    } catch (const RequestError& e) {
        fail(e);
        return;
    }
    if (m_reader.isComplete()) answerArrived();
}

// Reads what is still buffered before telling the reader of the close. If finishAtClose does not
// throw, the answer stands as complete; a connection error without a detail is passed on as
// closedByPeer.
void ClientExchange::onClosed() {
    try {
        feed(m_socket->readAll());
        m_reader.finishAtClose();
    } catch (const RequestError& e) {
        if (e.kind() == RequestError::Kind::connection &&
            e.detail() == RequestError::Detail::none) {
            fail(RequestError(e.kind(), QString::fromUtf8(e.what()),
                              RequestError::Detail::closedByPeer));
        } else {
            fail(e);
        }
        return;
    }
    answerArrived();
}

void ClientExchange::feed(const QByteArray& bytes) {
    // Set before parsing, so that even a malformed answer rules out a retry.
    if (!bytes.isEmpty()) m_answerStarted = true;
    m_reader.feed(bytes);
}

void ClientExchange::answerArrived() {
    ClientResponse response = m_reader.take();
    // Set for error statuses as well, so a connection that answered 404 can still be parked.
    m_answerRead = true;
    response.peerFingerprint = m_peerFingerprint;
    if (response.status >= 200 && response.status <= 299) {
        succeed(std::move(response));
    } else {
        fail(RequestError(std::move(response)));
    }
}

void ClientExchange::onSocketError(QAbstractSocket::SocketError error) {
    if (m_phase == Phase::done) return;
    if (error == QAbstractSocket::RemoteHostClosedError && m_phase != Phase::connecting) {
        onClosed();
        return;
    }
    // A peer that answers early and then resets the connection has still
    // answered.
    if (m_phase != Phase::connecting) {
        // A parsing error is dropped here, and the socket error below is reported instead.
        try {
            feed(m_socket->readAll());
        } catch (const RequestError&) {
        }
        if (m_reader.isComplete()) {
            answerArrived();
            return;
        }
    }
    // Refused: the peer's system answered that nothing listens there any more.
    const RequestError::Detail detail = error == QAbstractSocket::ConnectionRefusedError
                                            ? RequestError::Detail::closedByPeer
                                            : RequestError::Detail::none;
    // The address only: a query may carry a token.
    fail(RequestError(RequestError::Kind::connection,
                      m_request.host + u':' + QString::number(m_request.port) +
                          QStringLiteral(": ") + m_socket->errorString(),
                      detail));
}

void ClientExchange::onDisconnected() {
    // A close that follows a socket error does not get this far, as onSocketError has already
    // ended the exchange.
    if (m_phase == Phase::done) return;
    if (m_phase == Phase::connecting) {
        fail(RequestError(RequestError::Kind::connection,
                          m_request.host + u':' + QString::number(m_request.port) +
                              QStringLiteral(": the connection closed during the handshake")));
        return;
    }
    onClosed();
}

void ClientExchange::arm(std::chrono::milliseconds limit) {
    m_deadline = QDeadlineTimer(limit);
    rearm();
}

// A timer takes at most INT_MAX ms (under 25 days), so a longer limit is
// waited for in steps.
void ClientExchange::rearm() {
    // A limit of 30 days is 2592000000 ms, above INT_MAX at 2147483647: the timer fires after
    // about 24.9 days, and onDeadline sets it again for the remaining 5.1.
    const qint64 left = std::clamp<qint64>(m_deadline.remainingTime(), 0, INT_MAX);
    m_timer.start(int(left));
}

void ClientExchange::onDeadline() {
    if (m_phase == Phase::done) return;
    if (!m_deadline.hasExpired()) {
        rearm();
        return;
    }
    const QString address = m_request.host + u':' + QString::number(m_request.port);
    switch (m_phase) {
        case Phase::connecting:
            fail(RequestError(RequestError::Kind::timeout,
                              QStringLiteral("Connecting to ") + address +
                                  QStringLiteral(" took longer than ") +
                                  describeMs(m_settings.timeout)));
            break;
        case Phase::sending:
            fail(RequestError(RequestError::Kind::timeout,
                              QStringLiteral("Sending the request to ") + address +
                                  QStringLiteral(" took longer than ") +
                                  describeMs(m_settings.timeout)));
            break;
        case Phase::awaitingAnswer:
            fail(RequestError(
                RequestError::Kind::timeout,
                address + QStringLiteral(" gave no answer within ") +
                    describeMs(m_settings.answerLimit.value_or(std::chrono::milliseconds(0)))));
            break;
        case Phase::done:
            break;
    }
}

// Bytes move many times a second: the time is noted, and the timer set again only when it
// fires early.
void ClientExchange::noteMoved() {
    if (!m_request.stallLimit) return;
    m_lastMoved.start();
    if (!m_stallTimer.isActive()) m_stallTimer.start(stallLimitMs());
}

int ClientExchange::stallLimitMs() const {
    // Needs a stall limit: noteMoved checks for one before it starts the timer, so onStalled has
    // one too.
    return int(std::clamp<qint64>(m_request.stallLimit->count(), 0, INT_MAX));
}

void ClientExchange::onStalled() {
    if (m_phase == Phase::done) return;
    const qint64 quiet = m_lastMoved.elapsed();
    // The timer runs from an earlier movement than the last: with a limit of 10000 ms and bytes
    // seen 3000 ms ago, it is set for another 7000.
    if (quiet < stallLimitMs()) {
        m_stallTimer.start(int(stallLimitMs() - quiet));
        return;
    }
    fail(RequestError(RequestError::Kind::timeout,
                      m_request.host + u':' + QString::number(m_request.port) +
                          QStringLiteral(": no byte moved either way for ") +
                          describeMs(*m_request.stallLimit),
                      RequestError::Detail::stalled));
}

// A retry is allowed only after a connection error on a reused socket, before the request has
// wholly left and before any answer byte came. The flag is set before the answer fails, so it is
// ready when the caller learns of the failure.
void ClientExchange::fail(RequestError error) {
    if (m_phase == Phase::done) return;
    *m_mayRetry = m_reused && !m_requestLeft && !m_answerStarted &&
                  error.kind() == RequestError::Kind::connection;
    m_answer.fail(std::make_exception_ptr(std::move(error)));
    end();
}

void ClientExchange::succeed(ClientResponse response) {
    if (m_phase == Phase::done) return;
    m_answer.settle(std::move(response));
    end();
}

void ClientExchange::end() {
    // Comes first, so that whatever the steps below set off finds the exchange finished.
    m_phase = Phase::done;
    m_timer.stop();
    m_stallTimer.stop();
    if (m_request.cancelToken) disconnect(m_request.cancelToken.get(), nullptr, this, nullptr);
    if (m_socket) {
        // Cut before abort, whose disconnected signal would otherwise come back into this object.
        disconnect(m_socket, nullptr, this, nullptr);
        // Parked only with nothing left over in either direction: unread bytes or an unsent rest
        // of the body would run into the next request.
        const bool reusable = m_request.connection && m_answerRead &&
                              m_reader.leftConnectionOpen() && m_phase == Phase::done &&
                              m_socket->state() == QAbstractSocket::ConnectedState &&
                              m_socket->bytesAvailable() == 0 && pendingBytes() == 0 &&
                              m_queuedBody == m_request.bodyLength;
        if (reusable) {
            m_request.connection->park(m_socket, m_request.host, m_request.port, m_peerFingerprint);
            // park has made the connection the socket's parent, so deleting the exchange leaves it
            // open.
            m_socket = nullptr;
        } else {
            m_socket->abort();
        }
    }
    // Deferred, because callers such as pump still read members on the way out.
    deleteLater();
}

}  // namespace quendrel
