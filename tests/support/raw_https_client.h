#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include "core/records/stored_security_context.h"
#include "core/security/security_context.h"

namespace quendrel::testing {

// One answer as it came over the wire.
struct RawAnswer {
    int status = 0;
    QByteArray reason;
    // Names in lower case, in the order sent.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray& name) const {
        for (const auto& [key, value] : headers)
            if (key == name.toLower()) return value;
        return std::nullopt;
    }
};

// Runs the event loop until `done` holds or `timeoutMs` pass; socket events
// wake it at once.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.start(20);
    while (!done()) {
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A TLS client that writes raw HTTP bytes and reads raw answers, for tests
// that drive a server on 127.0.0.1 byte by byte. It trusts any server
// certificate and presents `identity` as its own when given one.
class RawHttpsClient {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit RawHttpsClient(std::optional<StoredSecurityContext> identity = std::nullopt) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setProtocol(QSsl::TlsV1_2OrLater);
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        config.setCaCertificates({});
        if (identity) {
            config.setLocalCertificate(toQSslCertificate(*identity));
            config.setPrivateKey(toQSslKey(*identity));
        }
        m_socket.setSslConfiguration(config);
        QObject::connect(&m_socket, &QSslSocket::readyRead,
                         [this] { m_received += m_socket.readAll(); });
        QObject::connect(&m_socket, &QSslSocket::disconnected, [this] { m_closed = true; });
        QObject::connect(&m_socket, &QSslSocket::bytesWritten, [this](qint64) { feed(); });
    }
    ~RawHttpsClient() {
        m_socket.disconnect();
        m_socket.abort();
    }
    RawHttpsClient(const RawHttpsClient&) = delete;
    RawHttpsClient& operator=(const RawHttpsClient&) = delete;

    // Connects and finishes the handshake.
    bool connectTo(quint16 port, int timeoutMs = 10000) {
        m_closed = false;
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        return runUntil([this] { return m_socket.isEncrypted() || m_closed; }, timeoutMs) &&
               m_socket.isEncrypted();
    }

    void send(const QByteArray& bytes) { m_socket.write(bytes); }

    // Writes `total` more bytes, made piece by piece by `fill(offset, data,
    // size)` as the socket takes them, so that a long body never sits in
    // memory whole. Runs with the event loop.
    void stream(qint64 total, std::function<void(qint64, char*, qsizetype)> fill) {
        m_streamTotal = total;
        m_streamed = 0;
        m_fill = std::move(fill);
        feed();
    }
    qint64 streamed() const { return m_streamed; }
    bool streamDone() const { return m_streamed >= m_streamTotal; }

    // The next answer; none when none came in time or the connection ended
    // first. The answer to HEAD (`toHead`) and interim answers carry no body.
    std::optional<RawAnswer> readAnswer(bool toHead = false, int timeoutMs = 10000) {
        std::optional<RawAnswer> answer;
        runUntil(
            [&] {
                answer = takeAnswer(toHead);
                return answer.has_value() || m_closed;
            },
            timeoutMs);
        if (!answer) answer = takeAnswer(toHead);
        return answer;
    }

    // Whether the server ended the connection within the time.
    bool waitForClosed(int timeoutMs = 10000) {
        return runUntil([this] { return m_closed; }, timeoutMs);
    }
    bool isClosed() const { return m_closed; }
    // Bytes received that no answer took yet.
    const QByteArray& unread() const { return m_received; }
    QSslSocket& socket() { return m_socket; }

    static QByteArray request(const QByteArray& method, const QByteArray& target,
                              const QByteArray& body = {}, const Headers& headers = {}) {
        QByteArray bytes = method + ' ' + target + " HTTP/1.1\r\nhost: 127.0.0.1\r\n";
        for (const auto& [name, value] : headers) bytes += name + ": " + value + "\r\n";
        if (!body.isEmpty()) bytes += "content-length: " + QByteArray::number(body.size()) + "\r\n";
        return bytes + "\r\n" + body;
    }

private:
    void feed() {
        constexpr qint64 block = 256 * 1024;
        while (m_fill && m_streamed < m_streamTotal && m_socket.bytesToWrite() < 4 * block &&
               m_socket.state() == QAbstractSocket::ConnectedState) {
            QByteArray piece(qsizetype(std::min(block, m_streamTotal - m_streamed)),
                             Qt::Uninitialized);
            m_fill(m_streamed, piece.data(), piece.size());
            m_socket.write(piece);
            m_streamed += piece.size();
        }
    }

    std::optional<RawAnswer> takeAnswer(bool toHead) {
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end < 0) return std::nullopt;
        const QList<QByteArray> lines = m_received.left(end).split('\n');
        RawAnswer answer;
        const QByteArray statusLine = lines.first().trimmed();
        const qsizetype firstBlank = statusLine.indexOf(' ');
        if (firstBlank < 0) return std::nullopt;
        const qsizetype secondBlank = statusLine.indexOf(' ', firstBlank + 1);
        answer.status = statusLine.mid(firstBlank + 1, secondBlank - firstBlank - 1).toInt();
        answer.reason = secondBlank < 0 ? QByteArray() : statusLine.mid(secondBlank + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0) continue;
            answer.headers.append(
                {lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
        }
        qsizetype length = 0;
        if (!toHead && answer.status >= 200) {
            if (const auto value = answer.header("content-length")) {
                length = value->toLongLong();
            } else if (m_closed) {
                length = m_received.size() - end - 4;
            } else {
                return std::nullopt;
            }
        }
        if (m_received.size() < end + 4 + length) return std::nullopt;
        answer.body = m_received.mid(end + 4, length);
        m_received.remove(0, end + 4 + length);
        return answer;
    }

    QByteArray m_received;
    bool m_closed = false;
    qint64 m_streamTotal = 0;
    qint64 m_streamed = 0;
    std::function<void(qint64, char*, qsizetype)> m_fill;
    // Last, so that it goes first: its signals reach the members above.
    QSslSocket m_socket;
};

}  // namespace quendrel::testing
