#pragma once

#include <memory>
#include <vector>

#include <QCryptographicHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

#include "core/records/stored_security_context.h"
#include "core/security/security_context.h"

namespace quendrel::testing {

// An HTTPS server on 127.0.0.1 that answers every request with the same
// scripted raw HTTP text, or holds its answer, or stops reading, so that a
// client can be watched from the other end. It asks for the client's
// certificate and records, per connection, everything that arrived.
class RawHttpsServer {
public:
    enum class Mode {
        answer,           // once the whole request has arrived
        answerAfterHead,  // as soon as the head has arrived; the body is read on
        hold,             // read the request, answer only on release()
        stopReading,      // read nothing once the handshake is done
        closeUnanswered,  // read the whole request, then close without a word
    };

    struct Connection {
        QPointer<QSslSocket> socket;
        QString clientFingerprint;
        qint64 receivedBytes = 0;  // plain request bytes
        QByteArray head;
        bool headDone = false;
        qint64 contentLength = 0;
        qint64 bodyBytes = 0;
        QByteArray bodyStart;  // the first bytes of the body, for small bodies
        QCryptographicHash bodyHash{QCryptographicHash::Sha256};
        bool requestComplete = false;
        bool answered = false;
        int completeRequests = 0;  // on this connection, kept open or not
    };

    // The first kibibytes of a body are kept whole; the rest only counted and hashed.
    static constexpr qsizetype keptBodyBytes = 64 * 1024;

    explicit RawHttpsServer(const StoredSecurityContext& identity) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(toQSslCertificate(identity));
        config.setPrivateKey(toQSslKey(identity));
        config.setProtocol(QSsl::TlsV1_2OrLater);
        config.setPeerVerifyMode(QSslSocket::QueryPeer);
        m_server.setSslConfiguration(config);
        QObject::connect(&m_server, &QSslServer::startedEncryptionHandshake, &m_context,
                         [this](QSslSocket* socket) { onHandshakeStarted(socket); });
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_context,
                         [this] { acceptPending(); });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }

    void setMode(Mode mode) { m_mode = mode; }
    void setAnswer(QByteArray rawAnswer) { m_answer = std::move(rawAnswer); }
    // An answered request leaves its connection open for the next request, whose head and
    // body then replace the last one's in the connection's record.
    void setKeepOpen(bool keepOpen) { m_keepOpen = keepOpen; }

    // Answers every held request that has arrived whole.
    void release() {
        m_mode = Mode::answer;
        for (auto& connection : m_connections)
            if (connection->requestComplete) answer(*connection);
    }

    // Handshakes begun, and connections (or handshakes) since ended: once the
    // two are equal the server has seen all that any client sent.
    int handshakesStarted() const { return m_started; }
    int connectionsEnded() const { return m_ended; }

    const std::vector<std::unique_ptr<Connection>>& connections() const { return m_connections; }
    qint64 receivedBytes() const {
        qint64 total = 0;
        for (const auto& connection : m_connections) total += connection->receivedBytes;
        return total;
    }
    int completeRequests() const {
        int count = 0;
        for (const auto& connection : m_connections) count += connection->completeRequests;
        return count;
    }

    static QByteArray answerText(int status, const QByteArray& contentType,
                                 const QByteArray& body) {
        QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
        if (!contentType.isEmpty()) text += "Content-Type: " + contentType + "\r\n";
        text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        text += "Connection: close\r\n\r\n";
        return text + body;
    }

private:
    void onHandshakeStarted(QSslSocket* socket) {
        ++m_started;
        // Small, so that a server that stops reading slows its sender
        // through TCP soon.
        socket->setReadBufferSize(64 * 1024);
        auto ended = std::make_shared<bool>(false);
        const auto markEnded = [this, ended] {
            if (*ended) return;
            *ended = true;
            ++m_ended;
        };
        QObject::connect(socket, &QAbstractSocket::disconnected, &m_context, markEnded);
        QObject::connect(socket, &QObject::destroyed, &m_context, markEnded);
    }

    void acceptPending() {
        while (m_server.hasPendingConnections()) {
            auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
            if (!socket) continue;
            auto connection = std::make_unique<Connection>();
            connection->socket = socket;
            const QSslCertificate client = socket->peerCertificate();
            if (!client.isNull())
                connection->clientFingerprint =
                    certificateFingerprint(QString::fromLatin1(client.toDer().toBase64()));
            Connection* raw = connection.get();
            m_connections.push_back(std::move(connection));
            if (m_mode == Mode::stopReading) continue;
            QObject::connect(socket, &QIODevice::readyRead, &m_context,
                             [this, raw] { read(*raw); });
            read(*raw);
        }
    }

    void read(Connection& connection) {
        if (!connection.socket) return;
        const QByteArray data = connection.socket->readAll();
        connection.receivedBytes += data.size();
        QByteArray body = data;
        if (!connection.headDone) {
            connection.head += data;
            const qsizetype end = connection.head.indexOf("\r\n\r\n");
            if (end < 0) return;
            body = connection.head.mid(end + 4);
            connection.head.truncate(end + 4);
            connection.headDone = true;
            connection.contentLength = headerNumber(connection.head, "content-length");
            if (m_mode == Mode::answerAfterHead) answer(connection);
        }
        connection.bodyBytes += body.size();
        connection.bodyHash.addData(body);
        if (connection.bodyStart.size() < keptBodyBytes)
            connection.bodyStart += body.left(keptBodyBytes - connection.bodyStart.size());
        if (!connection.requestComplete && connection.bodyBytes >= connection.contentLength) {
            connection.requestComplete = true;
            ++connection.completeRequests;
            if (connection.answered || m_mode == Mode::closeUnanswered) {
                connection.socket->disconnectFromHost();
            } else if (m_mode == Mode::answer) {
                answer(connection);
            }
        }
    }

    void answer(Connection& connection) {
        if (connection.answered || !connection.socket) return;
        connection.answered = true;
        connection.socket->write(m_answer);
        // After an early answer the rest of the body is still read, so that
        // the answer is not lost to a reset.
        if (!connection.requestComplete) return;
        if (m_keepOpen) {
            startNextRequest(connection);
        } else {
            connection.socket->disconnectFromHost();
        }
    }

    static void startNextRequest(Connection& connection) {
        connection.head.clear();
        connection.headDone = false;
        connection.contentLength = 0;
        connection.bodyBytes = 0;
        connection.bodyStart.clear();
        connection.bodyHash.reset();
        connection.requestComplete = false;
        connection.answered = false;
    }

    static qint64 headerNumber(const QByteArray& head, const QByteArray& name) {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name)
                return line.mid(colon + 1).trimmed().toLongLong();
        }
        return 0;
    }

    QSslServer m_server;
    Mode m_mode = Mode::answer;
    bool m_keepOpen = false;
    QByteArray m_answer = answerText(200, "application/json", "{}");
    std::vector<std::unique_ptr<Connection>> m_connections;
    int m_started = 0;
    int m_ended = 0;
    // Declared last, so its connections go first when the server is destroyed.
    QObject m_context;
};

}  // namespace quendrel::testing
